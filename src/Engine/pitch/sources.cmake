# The pitch track of a recording: per-slice curves and their vibrato analysis.
list(APPEND QD_ENGINE_SOURCES
  ${QD_ENGINE_PART_DIR}/PitchCurve.cpp
)
