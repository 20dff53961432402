# Screenshots: the window capture, the "Export Screenshot" window and the screenshot key.
list(APPEND QD_APP_SOURCES
  ${QD_APP_PART_DIR}/WindowCapture.cpp
  ${QD_APP_PART_DIR}/ExportImageDialog.cpp
  ${QD_APP_PART_DIR}/MainWindowScreenshots.cpp
)
