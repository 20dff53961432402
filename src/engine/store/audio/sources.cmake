# Audio formats, the listener list, the data-source interface, the fade curve of playback.
list(APPEND QD_ENGINE_SOURCES
  ${QD_ENGINE_PART_DIR}/AudioFormat.cpp
  ${QD_ENGINE_PART_DIR}/FadeCurve.cpp
  ${QD_ENGINE_PART_DIR}/WaveViewModelDataSource.cpp
)
if(NOT TARGET PkgConfig::SNDFILE)
  pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET GLOBAL sndfile)
endif()
list(APPEND QD_ENGINE_PUBLIC_DEPS PkgConfig::SNDFILE)
