# Screenshots of the main window with real document views: the export window, the capture and
# the screenshot key.
list(APPEND QD_APP_TEST_SOURCES
  ${QD_APP_TEST_DIR}/ScreenshotExportTest.cpp
)
