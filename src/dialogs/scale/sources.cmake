# The frequency-scale widget controller: note combos and frequency edits bound to a frequency scale.
list(APPEND QD_DIALOGS_SOURCES
  ${QD_DIALOGS_PART_DIR}/ScaleWidgetController.cpp
)
