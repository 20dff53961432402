# The application core: settings files, language, style, command layer, main window documents,
# and the program itself run as a child process.
list(APPEND QD_APP_TEST_SOURCES
  ${QD_APP_TEST_DIR}/CommandLayerTest.cpp
  ${PROJECT_SOURCE_DIR}/tests/views/commands/fakes/FakeViewCommandContext.cpp
  ${QD_APP_TEST_DIR}/AppServicesTest.cpp
  ${QD_APP_TEST_DIR}/DocumentsTest.cpp
  ${QD_APP_TEST_DIR}/LanguageAndStyleTest.cpp
  ${QD_APP_TEST_DIR}/SettingsFilesTest.cpp
  ${QD_APP_TEST_DIR}/SettingsProfileBindingTest.cpp
  ${QD_APP_TEST_DIR}/SessionProfileProxiesTest.cpp
  ${QD_APP_TEST_DIR}/ProgramProcessTest.cpp
  ${QD_APP_TEST_DIR}/ProgramEndProcessTest.cpp
  ${QD_APP_TEST_DIR}/ProgramHome.cpp
  ${QD_APP_TEST_DIR}/X11WindowProbe.cpp
  ${QD_APP_TEST_DIR}/OptionsListenersTest.cpp
)
# The program-level test finds, grabs and closes the program's window on the X display.
list(APPEND QD_APP_TEST_DEPS xcb)
set_source_files_properties(${QD_APP_TEST_DIR}/X11WindowProbe.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
