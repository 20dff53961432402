list(APPEND QD_ENGINE_TEST_SOURCES
  ${QD_ENGINE_TEST_DIR}/EditListTest.cpp
  ${QD_ENGINE_TEST_DIR}/RecordFileTest.cpp
  ${QD_ENGINE_TEST_DIR}/SoundFileOpenTest.cpp
  ${QD_ENGINE_TEST_DIR}/FileInfoTextTest.cpp
  ${QD_ENGINE_TEST_DIR}/WritePolicyTest.cpp
  ${QD_ENGINE_TEST_DIR}/SaveTest.cpp
  ${QD_ENGINE_TEST_DIR}/RestoreTest.cpp
  ${QD_ENGINE_TEST_DIR}/SoundClipboardTest.cpp
)
