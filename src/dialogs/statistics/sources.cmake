# The "Statistics" dock: the panel that edits the read-outs' settings and shows their document.
list(APPEND QD_DIALOGS_SOURCES
  ${QD_DIALOGS_PART_DIR}/AnalysisViewDialog.cpp
)
