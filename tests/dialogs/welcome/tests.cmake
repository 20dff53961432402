# The welcome dialog over the profile dialogs' fake host.
list(APPEND QD_DIALOGS_TEST_SOURCES
  ${QD_DIALOGS_TEST_DIR}/WelcomeDialogTest.cpp
)
