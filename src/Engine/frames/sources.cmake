# Spectra of single frames and running averages over slices; joins of the edit list to blank at.
list(APPEND QD_ENGINE_SOURCES
  ${QD_ENGINE_PART_DIR}/FrameAnalysisCache.cpp
)
