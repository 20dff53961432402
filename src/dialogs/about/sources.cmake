# The About box: background picture and the self-scrolling credits page.
list(APPEND QD_DIALOGS_SOURCES
  ${QD_DIALOGS_PART_DIR}/AboutDlg.h
  ${QD_DIALOGS_PART_DIR}/AboutDlg.cpp
)
string(TIMESTAMP QD_BUILD_DATE "%Y-%m-%d" UTC)
set_source_files_properties(${QD_DIALOGS_PART_DIR}/AboutDlg.cpp PROPERTIES
  COMPILE_DEFINITIONS "QD_VERSION_STRING=\"${PROJECT_VERSION}\";QD_BUILD_DATE=\"${QD_BUILD_DATE}\""
  SKIP_UNITY_BUILD_INCLUSION ON)
