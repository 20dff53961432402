# The application core: process start-up, application object, style, language, command layer,
# main window and its documents.
list(APPEND QD_APP_SOURCES
  ${QD_APP_PART_DIR}/AppIdentity.cpp
  ${QD_APP_PART_DIR}/AppServices.cpp
  ${QD_APP_PART_DIR}/BrisantoGraphApp.cpp
  ${QD_APP_PART_DIR}/DataFolderPrivacy.cpp
  ${QD_APP_PART_DIR}/BrisantoGraphAppSettings.cpp
  ${QD_APP_PART_DIR}/DocumentViews.cpp
  ${QD_APP_PART_DIR}/EngineSessionList.cpp
  ${QD_APP_PART_DIR}/ExitGuard.cpp
  ${QD_APP_PART_DIR}/LanguageManager.cpp
  ${QD_APP_PART_DIR}/MainWindow.cpp
  ${QD_APP_PART_DIR}/MainWindowBase.cpp
  ${QD_APP_PART_DIR}/MainWindowBaseView.cpp
  ${QD_APP_PART_DIR}/MainWindowWebLink.cpp
  ${QD_APP_PART_DIR}/MarkerFileOpener.cpp
  ${QD_APP_PART_DIR}/ProxyStyle.cpp
  ${QD_APP_PART_DIR}/SessionProfileProxies.cpp
  ${QD_APP_PART_DIR}/SettingsFiles.cpp
  ${QD_APP_PART_DIR}/SettingsProfileBinding.cpp
  ${QD_APP_PART_DIR}/StartUp.cpp
  ${QD_APP_PART_DIR}/AppEngineOptionsAccess.cpp
)
list(APPEND QD_APP_PUBLIC_DEPS qd_views qd_render qd_widgets qd_machine qd_machine_display qd_tonegen qd_export qd_net qd_net_ui Qt6::Widgets Qt6::Gui)
# Start-up hands the main window to the X display before its OpenGL check.
list(APPEND QD_APP_PRIVATE_DEPS xcb)
