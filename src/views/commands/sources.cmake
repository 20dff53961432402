# The document commands: the command interface of a document, what it needs from
# the document view controller, the dialogs installed from above, and saving and closing a
# document.
list(APPEND QD_VIEWS_SOURCES
  ${QD_VIEWS_PART_DIR}/TQViewBase.cpp
  ${QD_VIEWS_PART_DIR}/DocumentDialogs.cpp
  ${QD_VIEWS_PART_DIR}/DocumentSaveController.cpp
)
