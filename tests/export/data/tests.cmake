# The data export on a real engine session, read back from the written workbook and sound file.
list(APPEND QD_EXPORT_TEST_SOURCES
  ${PROJECT_SOURCE_DIR}/tests/engine/control/facade/fakes/EngineFakes.cpp
  ${QD_EXPORT_TEST_DIR}/ExportDataProcessorTest.cpp
)
if(NOT TARGET PkgConfig::SNDFILE_EXPORT)
  pkg_check_modules(SNDFILE_EXPORT REQUIRED IMPORTED_TARGET GLOBAL sndfile)
endif()
list(APPEND QD_EXPORT_TEST_DEPS PkgConfig::SNDFILE_EXPORT)
