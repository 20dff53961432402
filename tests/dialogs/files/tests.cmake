# The file and edit dialogs, each run standalone over real sessions of an engine without devices.
list(APPEND QD_DIALOGS_TEST_SOURCES
  ${QD_DIALOGS_TEST_DIR}/FileProgressDialogTest.cpp
  ${QD_DIALOGS_TEST_DIR}/EditDialogsTest.cpp
  ${QD_DIALOGS_TEST_DIR}/FileFormatDialogTest.cpp
  ${QD_DIALOGS_TEST_DIR}/ExportMidiFileDialogTest.cpp
)
