# The "mainwindow" settings group over a real main window, and the documents opened at start-up
# over a real marker database, table of running instances and engine sessions.
find_package(Qt6 REQUIRED COMPONENTS Test)
list(APPEND QD_APP_TEST_SOURCES
  ${QD_APP_TEST_DIR}/SessionRestoreTest.cpp
  ${QD_APP_TEST_DIR}/WindowStateTest.cpp
  ${QD_APP_TEST_DIR}/PaneArrangementRestoreTest.cpp
)
list(APPEND QD_APP_TEST_DEPS Qt6::Test)
