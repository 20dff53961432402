# The command line, crash handling and relaunch, and the sample files.
list(APPEND QD_APP_TEST_SOURCES
  ${QD_APP_TEST_DIR}/CommandLineTest.cpp
)
