# The statistics panel: its controls and settings, and its text for a real window.
list(APPEND QD_DIALOGS_TEST_SOURCES
  ${QD_DIALOGS_TEST_DIR}/AnalysisViewDialogTest.cpp
)
