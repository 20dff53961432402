# Formant models and fit, formant estimator, formant path.
list(APPEND QD_ENGINE_TEST_SOURCES
  ${QD_ENGINE_TEST_DIR}/FormantEstimatorTest.cpp
  ${QD_ENGINE_TEST_DIR}/FormantModelsTest.cpp
  ${QD_ENGINE_TEST_DIR}/FormantPathTest.cpp
)
