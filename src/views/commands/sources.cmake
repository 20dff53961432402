# The document commands: the command interface of a document and its table, what it needs from
# the document view controller, and saving and closing a document.
list(APPEND QD_VIEWS_SOURCES
)
