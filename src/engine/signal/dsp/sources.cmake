# Signal-analysis building blocks on the kit: FFT wrappers and kit start-up, window functions
# and their cache, frame ranges and range lists, the bin-to-row display map, the spectral filter;
# the interfaces through which the analysis reads sound and builds cache files, and the deadline
# that bounds its waits at the end of the program.
list(APPEND QD_ENGINE_SOURCES
  ${QD_ENGINE_PART_DIR}/BinToRowMap.cpp
  ${QD_ENGINE_PART_DIR}/FFT.cpp
  ${QD_ENGINE_PART_DIR}/FFTIpp.cpp
  ${QD_ENGINE_PART_DIR}/FrameRange.cpp
  ${QD_ENGINE_PART_DIR}/IppStub.cpp
  ${QD_ENGINE_PART_DIR}/ShutdownDeadline.cpp
  ${QD_ENGINE_PART_DIR}/SpectralFilter.cpp
  ${QD_ENGINE_PART_DIR}/WindowFunctions.cpp
)
list(APPEND QD_ENGINE_PUBLIC_DEPS qd_kit qd_foundation qd_options qd_machine)
