# The data export: statistics, markers and the exported sound of a recording in a workbook.
if(NOT TARGET PkgConfig::SNDFILE_EXPORT)
  pkg_check_modules(SNDFILE_EXPORT REQUIRED IMPORTED_TARGET GLOBAL sndfile)
endif()
list(APPEND QD_EXPORT_SOURCES
  ${QD_EXPORT_PART_DIR}/ExportDataProcessor.cpp
)
list(APPEND QD_EXPORT_PRIVATE_DEPS PkgConfig::SNDFILE_EXPORT)
