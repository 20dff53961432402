# Spreadsheet workbooks: the layer over libxlsxwriter and the table and chart writers.
if(NOT TARGET PkgConfig::XLSXWRITER)
  pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET GLOBAL xlsxwriter)
endif()
list(APPEND QD_EXPORT_SOURCES
  ${QD_EXPORT_PART_DIR}/XlsxWriter.cpp
  ${QD_EXPORT_PART_DIR}/ExportTable.cpp
)
list(APPEND QD_EXPORT_PRIVATE_DEPS PkgConfig::XLSXWRITER)
