# Playback sources, fades and the input level history.
list(APPEND QD_ENGINE_SOURCES
  ${QD_ENGINE_PART_DIR}/FadeController.cpp
  ${QD_ENGINE_PART_DIR}/FadeCurve.cpp
  ${QD_ENGINE_PART_DIR}/LevelHistory.cpp
  ${QD_ENGINE_PART_DIR}/PlayerSource.cpp
  ${QD_ENGINE_PART_DIR}/ReadAheadPlaybackSource.cpp
  ${QD_ENGINE_PART_DIR}/SignalGenerator.cpp
  ${QD_ENGINE_PART_DIR}/SoundFilePlayer.cpp
  ${QD_ENGINE_PART_DIR}/SoundGeneratorPlayer2.cpp
  ${QD_ENGINE_PART_DIR}/WavePlayerAdapter.cpp
)
list(APPEND QD_ENGINE_PUBLIC_DEPS qd_kit)
