# The statistics read-outs: the panel's options, the read-outs of pitch, vibrato, peaks and EGG,
# the document they build and the adapter that decides when it is built (no widgets).
set(CMAKE_AUTOMOC ON)
list(APPEND QD_ENGINE_SOURCES
  ${QD_ENGINE_PART_DIR}/AnalysisTypes.cpp
  ${QD_ENGINE_PART_DIR}/AnalysisViewAdapter.cpp
  ${QD_ENGINE_PART_DIR}/AnalysisViewContext.cpp
  ${QD_ENGINE_PART_DIR}/AnalysisViewData.cpp
  ${QD_ENGINE_PART_DIR}/AnalysisViewHost.cpp
  ${QD_ENGINE_PART_DIR}/EggAnalysis.cpp
  ${QD_ENGINE_PART_DIR}/EngineAnalysisSources.cpp
  ${QD_ENGINE_PART_DIR}/PeakReadouts.cpp
  ${QD_ENGINE_PART_DIR}/PitchReadouts.cpp
)
# QColor: the peak read-outs carry the colour of their curve.
list(APPEND QD_ENGINE_PUBLIC_DEPS Qt6::Gui qd_options_gui)
