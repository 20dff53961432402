# The "Vowel Chart" dock over a real engine and the factory vowel sets, with a fake main window.
list(APPEND QD_DIALOGS_TEST_SOURCES
  ${QD_DIALOGS_TEST_DIR}/VowelChartViewTest.cpp
  ${QD_DIALOGS_TEST_DIR}/VowelChartFrameTest.cpp
)
