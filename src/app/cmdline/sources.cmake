# The command line, crash handling with the relaunch after a crash, and the sample files that
# "/install" writes.
list(APPEND QD_APP_SOURCES
  ${QD_APP_PART_DIR}/CommandLine.cpp
  ${QD_APP_PART_DIR}/CrashHandling.cpp
  ${QD_APP_PART_DIR}/SafeMode.cpp
  ${QD_APP_PART_DIR}/SampleFiles.cpp
  ${QD_APP_PART_DIR}/UnansweredDialogCloser.cpp
  ${QD_APP_PART_DIR}/WebLinkSetting.cpp
)
set_source_files_properties(${QD_APP_PART_DIR}/CommandLine.cpp PROPERTIES
  COMPILE_DEFINITIONS QD_PRODUCT_VERSION="${PROJECT_VERSION}")
