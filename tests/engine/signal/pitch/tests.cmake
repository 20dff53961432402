list(APPEND QD_ENGINE_TEST_SOURCES
  ${QD_ENGINE_TEST_DIR}/PitchCacheTest.cpp
  ${QD_ENGINE_TEST_DIR}/PitchCurveTest.cpp
)
