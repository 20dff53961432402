list(APPEND QD_ENGINE_TEST_SOURCES
  ${QD_ENGINE_TEST_DIR}/CommandHistoryTest.cpp
  ${QD_ENGINE_TEST_DIR}/DataCommandTest.cpp
)
list(APPEND QD_ENGINE_TEST_SOURCES
  ${QD_ENGINE_TEST_DIR}/LengthAdjustmentTest.cpp
)
list(APPEND QD_ENGINE_TEST_SOURCES
  ${QD_ENGINE_TEST_DIR}/AudioFileCommandsTest.cpp
)
list(APPEND QD_ENGINE_TEST_SOURCES
  ${QD_ENGINE_TEST_DIR}/TransformCommandsTest.cpp
)
list(APPEND QD_ENGINE_TEST_SOURCES
  ${QD_ENGINE_TEST_DIR}/MarkerSliderCommandsTest.cpp
)
list(APPEND QD_ENGINE_TEST_SOURCES
  ${QD_ENGINE_TEST_DIR}/CommandSequenceTest.cpp
)
list(APPEND QD_ENGINE_TEST_SOURCES
  ${QD_ENGINE_TEST_DIR}/SessionEditorTest.cpp
)
list(APPEND QD_ENGINE_TEST_SOURCES
  ${QD_ENGINE_TEST_DIR}/FileSessionCommandTargetTest.cpp
)
list(APPEND QD_ENGINE_TEST_SOURCES
  ${QD_ENGINE_TEST_DIR}/SessionEditorMidiTest.cpp
  ${QD_ENGINE_TEST_DIR}/SessionEditorSlidersTest.cpp
)
