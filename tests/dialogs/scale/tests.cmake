# The frequency-scale widget controller over real combos, edits and a frequency scale.
list(APPEND QD_DIALOGS_TEST_SOURCES
  ${QD_DIALOGS_TEST_DIR}/ScaleWidgetControllerTest.cpp
)
