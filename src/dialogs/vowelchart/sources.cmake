# The "Vowel Chart" dock: the chart, its pointer and vowel editing, and the vowel-set profiles.
list(APPEND QD_DIALOGS_SOURCES
  ${QD_DIALOGS_PART_DIR}/IPAChartView.cpp
  ${QD_DIALOGS_PART_DIR}/IPAChartViewFrame.cpp
)
