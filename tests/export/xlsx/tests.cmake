# Spreadsheet layer and table writers, read back from the written workbooks.
if(NOT TARGET PkgConfig::MINIZIP)
  pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET GLOBAL minizip)
endif()
if(NOT TARGET PkgConfig::XLSXWRITER)
  pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET GLOBAL xlsxwriter)
endif()
list(APPEND QD_EXPORT_TEST_SOURCES
  ${QD_EXPORT_TEST_DIR}/WorkbookReader.cpp
  ${QD_EXPORT_TEST_DIR}/XlsxTablesTest.cpp
)
list(APPEND QD_EXPORT_TEST_DEPS PkgConfig::MINIZIP PkgConfig::XLSXWRITER)
