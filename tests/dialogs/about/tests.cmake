# The About box and its credits page.
list(APPEND QD_DIALOGS_TEST_SOURCES
  ${QD_DIALOGS_TEST_DIR}/AboutDlgTest.cpp
)
list(APPEND QD_DIALOGS_TEST_DEPS qd_resources)
