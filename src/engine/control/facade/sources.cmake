# The engine: facade and implementation, its states and timer, and the interfaces through which
# it reaches the application, the main window and the document views.
list(APPEND QD_ENGINE_SOURCES
  ${QD_ENGINE_PART_DIR}/AppEngine.cpp
  ${QD_ENGINE_PART_DIR}/AppEngineImplementation.cpp
  ${QD_ENGINE_PART_DIR}/AppEngineNavigation.cpp
  ${QD_ENGINE_PART_DIR}/AppEngineMarkerNavigation.cpp
  ${QD_ENGINE_PART_DIR}/AppEngineMarkers.cpp
  ${QD_ENGINE_PART_DIR}/AppEngineStates.cpp
  ${QD_ENGINE_PART_DIR}/MainAppWindow.cpp
  ${QD_ENGINE_PART_DIR}/RecorderFactory.cpp
  ${QD_ENGINE_PART_DIR}/DeviceScanWorker.cpp
  ${QD_ENGINE_PART_DIR}/SleepBlocker.cpp
  ${QD_ENGINE_PART_DIR}/Timer.cpp
  ${QD_ENGINE_PART_DIR}/AppEngineRulers.cpp
  ${QD_ENGINE_PART_DIR}/AppEngineToneGenerator.cpp
  ${QD_ENGINE_PART_DIR}/AppEngineCopyPaste.cpp
  ${QD_ENGINE_PART_DIR}/DesktopClipboard.cpp
  ${QD_ENGINE_PART_DIR}/EngineListeners.cpp
)
# The sound clipboard's entries go to the desktop's clipboard through the GUI application.
list(APPEND QD_ENGINE_PUBLIC_DEPS Qt6::Gui qd_options_gui)
# The sleep blocker asks the desktop's screen saver over D-Bus.
find_package(Qt6 REQUIRED COMPONENTS DBus)
list(APPEND QD_ENGINE_PUBLIC_DEPS Qt6::DBus)
