# The engine: timer, life cycle, session list, state machine (on a JACK dummy server) and the
# file sessions.
list(APPEND QD_ENGINE_TEST_SOURCES
  ${PROJECT_SOURCE_DIR}/tests/common/DesktopClipboardInstallation.cpp
  ${QD_ENGINE_TEST_DIR}/fakes/EngineFakes.cpp
  ${QD_ENGINE_TEST_DIR}/fakes/EngineRig.cpp
  ${QD_ENGINE_TEST_DIR}/EngineRecordingTest.cpp
  ${QD_ENGINE_TEST_DIR}/EngineTimerTest.cpp
  ${QD_ENGINE_TEST_DIR}/EngineLifeCycleTest.cpp
  ${QD_ENGINE_TEST_DIR}/EngineNavigationTest.cpp
  ${QD_ENGINE_TEST_DIR}/MarkerSteppingTest.cpp
  ${QD_ENGINE_TEST_DIR}/SettingsRecordsRoundTripTest.cpp
  ${QD_ENGINE_TEST_DIR}/FileSessionTest.cpp
  ${QD_ENGINE_TEST_DIR}/SessionMarkerStoreTest.cpp
  ${QD_ENGINE_TEST_DIR}/RoadOfARecordingTest.cpp
  ${QD_ENGINE_TEST_DIR}/SharedRulersTest.cpp
  ${QD_ENGINE_TEST_DIR}/ResonanceDisplayTest.cpp
  ${QD_ENGINE_TEST_DIR}/ToneGeneratorEngineTest.cpp
  ${QD_ENGINE_TEST_DIR}/CopyBetweenWindowsTest.cpp
  ${QD_ENGINE_TEST_DIR}/MarkerAverageSpectraTest.cpp
  ${QD_ENGINE_TEST_DIR}/SliderTonesInPlaybackTest.cpp
  ${QD_ENGINE_TEST_DIR}/WindowSlidersTest.cpp
  ${PROJECT_SOURCE_DIR}/tests/engine/audio-io/devices/JackOutputTap.cpp
)
