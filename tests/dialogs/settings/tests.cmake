# The settings window: the page base, the page list, the sheet and its pages over a real engine
# without devices; the analysis page's apply during a recording on the JACK dummy server of the
# engine's device tests (their rig and server, built into this binary too).
find_package(Qt6 REQUIRED COMPONENTS Test)
list(APPEND QD_DIALOGS_TEST_SOURCES
  ${QD_DIALOGS_TEST_DIR}/OptionsPageTest.cpp
  ${QD_DIALOGS_TEST_DIR}/OptionsSelectorTest.cpp
  ${QD_DIALOGS_TEST_DIR}/OptionsSheetTest.cpp
  ${QD_DIALOGS_TEST_DIR}/NavigationOptionsTest.cpp
  ${QD_DIALOGS_TEST_DIR}/CustomizeOtherTest.cpp
  ${QD_DIALOGS_TEST_DIR}/CustomizeHotkeysTest.cpp
  ${QD_DIALOGS_TEST_DIR}/CustomizeFontsAndColorsTest.cpp
  ${QD_DIALOGS_TEST_DIR}/CustomizeAmbitusDataTest.cpp
  ${QD_DIALOGS_TEST_DIR}/ColorSchemeDialogTest.cpp
  ${QD_DIALOGS_TEST_DIR}/CustomizeToolbarsTest.cpp
  ${QD_DIALOGS_TEST_DIR}/AnalyzerInputOptionsTest.cpp
  ${QD_DIALOGS_TEST_DIR}/AnalyzerViewOptionsTest.cpp
  ${QD_DIALOGS_TEST_DIR}/AnalyzerViewTabsTest.cpp
  ${QD_DIALOGS_TEST_DIR}/SliderAndScalePagesTest.cpp
  ${QD_DIALOGS_TEST_DIR}/AnalyzerApplyWhileRecordingTest.cpp
  ${QD_DIALOGS_TEST_DIR}/RecordingPlaybackPagesTest.cpp
  ${PROJECT_SOURCE_DIR}/tests/engine/control/facade/fakes/EngineFakes.cpp
  ${PROJECT_SOURCE_DIR}/tests/engine/control/facade/fakes/EngineRig.cpp
  ${PROJECT_SOURCE_DIR}/tests/engine/audio-io/devices/DeviceTestSupport.cpp
  ${PROJECT_SOURCE_DIR}/tests/engine/audio-io/devices/JackDummyServer.cpp
)
list(APPEND QD_DIALOGS_TEST_DEPS Qt6::Test)
