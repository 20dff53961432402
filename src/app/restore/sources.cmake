# The window state of the "mainwindow" settings group and the documents opened at start-up:
# restore after a crash, command-line files and the last session.
list(APPEND QD_APP_SOURCES
  ${QD_APP_PART_DIR}/MainWindowRestore.cpp
  ${QD_APP_PART_DIR}/SessionRestore.cpp
  ${QD_APP_PART_DIR}/WindowState.cpp
)
list(APPEND QD_APP_PUBLIC_DEPS Qt6::Widgets)
