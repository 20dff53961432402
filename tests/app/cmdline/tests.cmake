# The command line, crash handling and relaunch, and the sample files. The crash tests run a small
# program of their own (app_crash_child) that arms the same handlers and crashes.
list(APPEND QD_APP_TEST_SOURCES
  ${QD_APP_TEST_DIR}/CommandLineTest.cpp
  ${QD_APP_TEST_DIR}/CrashHandlingTest.cpp
  ${QD_APP_TEST_DIR}/ProgramCommandLineTest.cpp
  ${QD_APP_TEST_DIR}/SampleFilesTest.cpp
  ${QD_APP_TEST_DIR}/UnansweredDialogCloserTest.cpp
)
if(TARGET qd_app)
  add_executable(app_crash_child ${QD_APP_TEST_DIR}/CrashChild.cpp)
  target_compile_options(app_crash_child PRIVATE ${QD_WARNINGS})
  target_link_libraries(app_crash_child PRIVATE qd_app)
  # The test binary is made after this file is read.
  cmake_language(DEFER CALL add_dependencies test_app app_crash_child)
endif()
