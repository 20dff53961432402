list(APPEND QD_ENGINE_TEST_SOURCES
  ${QD_ENGINE_TEST_DIR}/SelectionLTASRequestTest.cpp
  ${QD_ENGINE_TEST_DIR}/SpeakerTestSoundTest.cpp
  ${QD_ENGINE_TEST_DIR}/FileSessionBusyGuardTest.cpp
  ${QD_ENGINE_TEST_DIR}/SettingsDocumentTest.cpp
  ${QD_ENGINE_TEST_DIR}/JumpToMarkerTest.cpp
  ${QD_ENGINE_TEST_DIR}/FilterPreviewTest.cpp
  ${QD_ENGINE_TEST_DIR}/LongFileOpenTest.cpp
  ${QD_ENGINE_TEST_DIR}/EditJoinsTest.cpp
  ${QD_ENGINE_TEST_DIR}/SaveCrashRestoreTest.cpp
)
# The speaker-test sound is made by the resources' build step; its test reads it there.
set_source_files_properties(${QD_ENGINE_TEST_DIR}/SpeakerTestSoundTest.cpp PROPERTIES
  SKIP_UNITY_BUILD_INCLUSION ON
  COMPILE_DEFINITIONS "QD_SPEAKER_TEST_FILE=\"${QD_SPEAKER_TEST}\"")
# The preview's playback test runs the JACK dummy server.
string(APPEND QD_ENGINE_SERIAL_TESTS ":FilterPreviewPlayback.*")
