# The main window's menus, action texts and status tips, shortcuts from the hotkey table, and the
# handling of device-notification bursts.
list(APPEND QD_APP_SOURCES
  ${QD_APP_PART_DIR}/MenuTables.cpp
  ${QD_APP_PART_DIR}/MenuSet.cpp
  ${QD_APP_PART_DIR}/HotkeyApplier.cpp
  ${QD_APP_PART_DIR}/DeviceChangeTimer.cpp
  ${QD_APP_PART_DIR}/MainWindowMenus.cpp
  ${QD_APP_PART_DIR}/MainWindowDialogs.cpp
  ${QD_APP_PART_DIR}/MainWindowList.cpp
  ${QD_APP_PART_DIR}/MainWindowEditCommands.cpp
  ${QD_APP_PART_DIR}/MainWindowAverageCommands.cpp
  ${QD_APP_PART_DIR}/MainWindowMarkerJumpCommands.cpp
  ${QD_APP_PART_DIR}/MainWindowNavigationCommands.cpp
  ${QD_APP_PART_DIR}/MainWindowWindowCommands.cpp
  ${QD_APP_PART_DIR}/MainWindowListeners.cpp
  ${QD_APP_PART_DIR}/MainWindowNotifications.cpp
  ${QD_APP_PART_DIR}/MainWindowToolCommands.cpp
  ${QD_APP_PART_DIR}/MainWindowHelpCommands.cpp
)
list(APPEND QD_APP_PUBLIC_DEPS qd_dialogs qd_system_check qd_net_ui Qt6::Widgets)
