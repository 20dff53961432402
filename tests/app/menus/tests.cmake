# The main window's menus, action texts and status tips, shortcuts and device-notification bursts.
list(APPEND QD_APP_TEST_SOURCES
  ${QD_APP_TEST_DIR}/MenuSetTest.cpp
  ${QD_APP_TEST_DIR}/MenuStructureTest.cpp
  ${QD_APP_TEST_DIR}/HotkeyApplierTest.cpp
  ${QD_APP_TEST_DIR}/MainWindowDialogsTest.cpp
  ${QD_APP_TEST_DIR}/EditCommandsTest.cpp
  ${QD_APP_TEST_DIR}/AverageCommandsTest.cpp
  ${QD_APP_TEST_DIR}/NavigationCommandsTest.cpp
  ${QD_APP_TEST_DIR}/FileWindowCommandsTest.cpp
  ${QD_APP_TEST_DIR}/MenuEndToEndTest.cpp
  ${QD_APP_TEST_DIR}/NotificationsTest.cpp
  ${QD_APP_TEST_DIR}/MarkerZoomCommandTest.cpp
  ${QD_APP_TEST_DIR}/MarkerStepCommandTest.cpp
  ${QD_APP_TEST_DIR}/ToolCommandsTest.cpp
  ${QD_APP_TEST_DIR}/UpdateCheckCommandTest.cpp
  ${QD_APP_TEST_DIR}/SoundFontFetchTest.cpp
  ${QD_APP_TEST_DIR}/OpenWebLinkCommandTest.cpp
  # The local web server and generated media of the network tests.
  ${PROJECT_SOURCE_DIR}/tests/net/NetTestSupport.cpp
  # The system bus and udev stand-ins of the system library's tests.
  ${PROJECT_SOURCE_DIR}/tests/system/fakes/PrivateSystemBus.cpp
  ${PROJECT_SOURCE_DIR}/tests/system/fakes/FakeDeviceSource.cpp
)
list(APPEND QD_APP_TEST_DEPS Qt6::DBus)
