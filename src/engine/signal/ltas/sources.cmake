# Long-term average spectra of selections and markers on one worker thread.
list(APPEND QD_ENGINE_SOURCES
  ${QD_ENGINE_PART_DIR}/LTASManager.cpp
)
list(APPEND QD_ENGINE_PUBLIC_DEPS qd_kit qd_foundation qd_options)
