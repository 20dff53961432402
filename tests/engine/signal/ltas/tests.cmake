# Long-term average spectrum worker.
list(APPEND QD_ENGINE_TEST_SOURCES
  ${QD_ENGINE_TEST_DIR}/LTASManagerTest.cpp
)
