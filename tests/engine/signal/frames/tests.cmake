list(APPEND QD_ENGINE_TEST_SOURCES
  ${QD_ENGINE_TEST_DIR}/FrameAnalysisCacheTest.cpp
)
