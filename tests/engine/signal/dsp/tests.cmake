# FFT wrappers and kit start-up, window functions and their cache, frame ranges, display map.
list(APPEND QD_ENGINE_TEST_SOURCES
  ${QD_ENGINE_TEST_DIR}/BinToRowMapTest.cpp
  ${QD_ENGINE_TEST_DIR}/FFTTest.cpp
  ${QD_ENGINE_TEST_DIR}/FrameRangeTest.cpp
  ${QD_ENGINE_TEST_DIR}/WindowFunctionsTest.cpp
)
