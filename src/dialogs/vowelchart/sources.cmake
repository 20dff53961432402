# The "Vowel Chart" dock of the main window.
list(APPEND QD_DIALOGS_SOURCES
  ${QD_DIALOGS_PART_DIR}/IPAChartViewFrame.cpp
)
