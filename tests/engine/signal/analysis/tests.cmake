list(APPEND QD_ENGINE_TEST_SOURCES
  ${QD_ENGINE_TEST_DIR}/AutoCorrelationTest.cpp
  ${QD_ENGINE_TEST_DIR}/FrequencyAnalyzerTest.cpp
  ${QD_ENGINE_TEST_DIR}/PitchFilterTest.cpp
  ${QD_ENGINE_TEST_DIR}/SpectralPeaksTest.cpp
  ${QD_ENGINE_TEST_DIR}/SpectrumUtilitiesTest.cpp
)
