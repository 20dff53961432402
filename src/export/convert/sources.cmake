# Conversion of a recording to another sampling rate and channel count (libsamplerate).
if(NOT TARGET PkgConfig::SAMPLERATE)
  pkg_check_modules(SAMPLERATE REQUIRED IMPORTED_TARGET GLOBAL samplerate)
endif()
list(APPEND QD_EXPORT_SOURCES
  ${QD_EXPORT_PART_DIR}/FormatConverter.cpp
)
list(APPEND QD_EXPORT_PRIVATE_DEPS PkgConfig::SAMPLERATE)
