# Sessions: one open file with its windows, the session-wide operations and a window's requests
# to the engine's workers.
list(APPEND QD_ENGINE_SOURCES
  ${QD_ENGINE_PART_DIR}/Animation.cpp
  ${QD_ENGINE_PART_DIR}/FileSession.cpp
  ${QD_ENGINE_PART_DIR}/FileSessionImplementation.cpp
  ${QD_ENGINE_PART_DIR}/FileSessionOperations.cpp
  ${QD_ENGINE_PART_DIR}/FileSessionViewData.cpp
  ${QD_ENGINE_PART_DIR}/SelectionLTASRequest.cpp
  ${QD_ENGINE_PART_DIR}/SettingsDocument.cpp
  ${QD_ENGINE_PART_DIR}/ViewUpdateHub.cpp
  ${QD_ENGINE_PART_DIR}/FileSessionBusyGuard.cpp
  ${QD_ENGINE_PART_DIR}/FileSessionMarkers.cpp
  ${QD_ENGINE_PART_DIR}/FileSessionFilterPreview.cpp
  ${QD_ENGINE_PART_DIR}/ExportSessionNames.cpp
)
list(APPEND QD_ENGINE_PUBLIC_DEPS qd_options qd_options_gui)
