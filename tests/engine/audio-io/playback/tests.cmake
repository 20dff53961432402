# Fades, playback sources and level history.
list(APPEND QD_ENGINE_TEST_SOURCES
  ${QD_ENGINE_TEST_DIR}/FadeControllerTest.cpp
  ${QD_ENGINE_TEST_DIR}/FadeCurveTest.cpp
  ${QD_ENGINE_TEST_DIR}/LevelHistoryTest.cpp
  ${QD_ENGINE_TEST_DIR}/ReadAheadPlaybackSourceTest.cpp
  ${QD_ENGINE_TEST_DIR}/SignalGeneratorTest.cpp
  ${QD_ENGINE_TEST_DIR}/SoundGeneratorPlaybackTest.cpp
  ${QD_ENGINE_TEST_DIR}/WavePlayerAdapterTest.cpp
)
