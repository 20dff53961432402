# The data export window over real sessions of an engine without devices, exporting through the
# real export processor.
list(APPEND QD_DIALOGS_TEST_SOURCES
  ${QD_DIALOGS_TEST_DIR}/ExportDataDialogTest.cpp
)
list(APPEND QD_DIALOGS_TEST_DEPS qd_export)
