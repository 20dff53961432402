# The "Export Data to Spreadsheet" tool window: content, range, names, charts and sound of a data
# export, run at once or stored for the data hotkey.
list(APPEND QD_DIALOGS_SOURCES
  ${QD_DIALOGS_PART_DIR}/ExportDataDialog.cpp
)
list(APPEND QD_DIALOGS_PRIVATE_DEPS qd_export)
