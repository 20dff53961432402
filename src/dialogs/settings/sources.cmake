# The settings window: its page base, page list and sheet, and the pages built so far, with the
# interface through which they reach the main window.
list(APPEND QD_DIALOGS_SOURCES
  ${QD_DIALOGS_PART_DIR}/SettingsPageHost.cpp
  ${QD_DIALOGS_PART_DIR}/OptionsPage.cpp
  ${QD_DIALOGS_PART_DIR}/OptionsSelectorWnd.cpp
  ${QD_DIALOGS_PART_DIR}/OptionsSheet.cpp
  ${QD_DIALOGS_PART_DIR}/NavigationOptionsDialog.cpp
  ${QD_DIALOGS_PART_DIR}/VideoSettingsPage.cpp
  ${QD_DIALOGS_PART_DIR}/AnalyzerInputOptionsDialog.cpp
  ${QD_DIALOGS_PART_DIR}/AnalyzerOutputOptionsDialog.cpp
  ${QD_DIALOGS_PART_DIR}/SpectrogramPeaksSettings.cpp
  ${QD_DIALOGS_PART_DIR}/VibratoSettingsDialog.cpp
  ${QD_DIALOGS_PART_DIR}/EggSettingsDialog.cpp
  ${QD_DIALOGS_PART_DIR}/AnalyzerViewSettingsParent.cpp
  ${QD_DIALOGS_PART_DIR}/SliderOptionsDialog.cpp
  ${QD_DIALOGS_PART_DIR}/ScaleOptionsDialog.cpp
  ${QD_DIALOGS_PART_DIR}/RecordingSettingsDialog.cpp
  ${QD_DIALOGS_PART_DIR}/RecordingSettingsParent.cpp
  ${QD_DIALOGS_PART_DIR}/PlaybackSettingsDialog.cpp
  ${QD_DIALOGS_PART_DIR}/CustomizeOtherOptionsCtrl.cpp
  ${QD_DIALOGS_PART_DIR}/CustomizeOtherDialog.cpp
  ${QD_DIALOGS_PART_DIR}/CustomizeHotkeysCtrl.cpp
  ${QD_DIALOGS_PART_DIR}/CustomizeHotkeysDialog.cpp
  ${QD_DIALOGS_PART_DIR}/CustomizeFontsAndColorsCtrl.cpp
  ${QD_DIALOGS_PART_DIR}/CustomizeFontsAndColorsDialog.cpp
  ${QD_DIALOGS_PART_DIR}/CustomizeAmbitusDataCtrl.cpp
  ${QD_DIALOGS_PART_DIR}/CustomizeLinkedColorsCtrl.cpp
  ${QD_DIALOGS_PART_DIR}/CustomizeAmbitusViewDialog.cpp
  ${QD_DIALOGS_PART_DIR}/ColorSchemeDialog.cpp
  ${QD_DIALOGS_PART_DIR}/CustomizeToolbarsDialog.cpp
)
