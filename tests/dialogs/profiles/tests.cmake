# The settings-profile manager and the save-profile dialog over a fake host whose live settings
# are written into and read from real profiles.
list(APPEND QD_DIALOGS_TEST_SOURCES
  ${QD_DIALOGS_TEST_DIR}/fakes/FakeProfileDialogHost.cpp
  ${QD_DIALOGS_TEST_DIR}/ProfileManagerDlgTest.cpp
  ${QD_DIALOGS_TEST_DIR}/SaveProfileDialogTest.cpp
)
find_package(Qt6 REQUIRED COMPONENTS Test)
list(APPEND QD_DIALOGS_TEST_DEPS Qt6::Test)
