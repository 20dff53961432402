# The main window's docks, status bar, toolbars and toolbar controls.
list(APPEND QD_APP_SOURCES
  ${QD_APP_PART_DIR}/ActionIcons.cpp
  ${QD_APP_PART_DIR}/AppProfileDialogHost.cpp
  ${QD_APP_PART_DIR}/ActionMenus.cpp
  ${QD_APP_PART_DIR}/EngineMarkerPanelHost.cpp
  ${QD_APP_PART_DIR}/EngineVowelChartHost.cpp
  ${QD_APP_PART_DIR}/MainWindowPanels.cpp
  ${QD_APP_PART_DIR}/ProfileList.cpp
  ${QD_APP_PART_DIR}/SettingsCommands.cpp
  ${QD_APP_PART_DIR}/ToneGeneratorCommands.cpp
  ${QD_APP_PART_DIR}/ToolbarControls.cpp
  ${QD_APP_PART_DIR}/ViewCommands.cpp
  ${QD_APP_PART_DIR}/WindowCheckRules.cpp
  ${QD_APP_PART_DIR}/WindowDocks.cpp
  ${QD_APP_PART_DIR}/WindowStatusBar.cpp
  ${QD_APP_PART_DIR}/WindowToolBars.cpp
  ${QD_APP_PART_DIR}/WindowCommands.cpp
  ${QD_APP_PART_DIR}/ZoomActionProxy.cpp
)
list(APPEND QD_APP_PUBLIC_DEPS qd_dialogs qd_tonegen_window)
