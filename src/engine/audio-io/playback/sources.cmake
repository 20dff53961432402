# Players and their factory, playback sources, fades and the input level history; playback converts
# to the output's rate with libsamplerate where the output cannot play the file's.
if(NOT TARGET PkgConfig::SAMPLERATE)
  pkg_check_modules(SAMPLERATE REQUIRED IMPORTED_TARGET GLOBAL samplerate)
endif()
list(APPEND QD_ENGINE_SOURCES
  ${QD_ENGINE_PART_DIR}/FadeController.cpp
  ${QD_ENGINE_PART_DIR}/LevelHistory.cpp
  ${QD_ENGINE_PART_DIR}/PlayerBase.cpp
  ${QD_ENGINE_PART_DIR}/PlayerFactory.cpp
  ${QD_ENGINE_PART_DIR}/PlayerSource.cpp
  ${QD_ENGINE_PART_DIR}/ReadAheadPlaybackSource.cpp
  ${QD_ENGINE_PART_DIR}/SignalGenerator.cpp
  ${QD_ENGINE_PART_DIR}/SoundFilePlayer.cpp
  ${QD_ENGINE_PART_DIR}/SoundGeneratorPlayer2.cpp
  ${QD_ENGINE_PART_DIR}/WavePlayerAdapter.cpp
)
list(APPEND QD_ENGINE_PUBLIC_DEPS qd_kit)
list(APPEND QD_ENGINE_PRIVATE_DEPS PkgConfig::SAMPLERATE)
