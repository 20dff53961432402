# Spectra of single frames and running averages over slices; joins of the edit list to blank at;
# the spectrum model of a frame or an average, and the read caches in front of a sample source.
list(APPEND QD_ENGINE_SOURCES
  ${QD_ENGINE_PART_DIR}/FrameAnalysisCache.cpp
  ${QD_ENGINE_PART_DIR}/FreqViewModelSpectrum.cpp
  ${QD_ENGINE_PART_DIR}/PlaybackReadCache.cpp
)
