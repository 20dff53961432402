# The main window's docks, status bar, toolbars and toolbar controls, on a real main window.
list(APPEND QD_APP_TEST_SOURCES
  ${PROJECT_SOURCE_DIR}/tests/common/DesktopClipboardInstallation.cpp
  ${QD_APP_TEST_DIR}/ActionMenusTest.cpp
  ${QD_APP_TEST_DIR}/CheckRulesTest.cpp
  ${QD_APP_TEST_DIR}/DocksTest.cpp
  ${QD_APP_TEST_DIR}/ProfileCommandsTest.cpp
  ${QD_APP_TEST_DIR}/ProfileSelectorTest.cpp
  ${QD_APP_TEST_DIR}/SettingsCommandsTest.cpp
  ${QD_APP_TEST_DIR}/StatusBarTest.cpp
  ${QD_APP_TEST_DIR}/ToolbarControlsTest.cpp
  ${QD_APP_TEST_DIR}/ToneGeneratorCommandsTest.cpp
  ${QD_APP_TEST_DIR}/ToolBarsTest.cpp
  ${QD_APP_TEST_DIR}/UpdateRulesTest.cpp
  ${QD_APP_TEST_DIR}/ViewCommandsTest.cpp
  ${QD_APP_TEST_DIR}/VowelChartPressTest.cpp
  ${QD_APP_TEST_DIR}/ZoomActionProxyTest.cpp
  ${PROJECT_SOURCE_DIR}/tests/engine/audio-io/devices/JackOutputTap.cpp
)
find_package(Qt6 REQUIRED COMPONENTS Test)
# The vowel chart's press listens to the JACK dummy server's playback.
list(APPEND QD_APP_TEST_DEPS Qt6::Test PkgConfig::JACK)
