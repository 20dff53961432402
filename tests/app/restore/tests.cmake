# The "mainwindow" settings group over a real main window, and the documents opened at start-up
# over a real marker database, table of running instances and engine sessions.
find_package(Qt6 REQUIRED COMPONENTS Test)
list(APPEND QD_APP_TEST_SOURCES
  ${QD_APP_TEST_DIR}/SessionRestoreTest.cpp
  ${QD_APP_TEST_DIR}/WindowStateTest.cpp
  ${QD_APP_TEST_DIR}/PaneArrangementRestoreTest.cpp
)
list(APPEND QD_APP_TEST_DEPS Qt6::Test)
# A recording killed with SIGKILL and restored at the next start, by the program itself on the
# JACK dummy server of the engine's device tests (the same source, built into this binary too).
list(APPEND QD_APP_TEST_SOURCES
  ${QD_APP_TEST_DIR}/RecordingRestoreProcessTest.cpp
  ${PROJECT_SOURCE_DIR}/tests/engine/audio-io/devices/JackDummyServer.cpp
)
list(APPEND QD_APP_TEST_DEPS PkgConfig::SQLITE3)
