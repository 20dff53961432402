# The "Files / Markers" panel: the dock, its marker tree, the description editor, the
# missing-file questions, and the set-selection tool window.
list(APPEND QD_DIALOGS_SOURCES
  ${QD_DIALOGS_PART_DIR}/MarkerPanelHost.cpp
  ${QD_DIALOGS_PART_DIR}/MissingFileDialogs.cpp
  ${QD_DIALOGS_PART_DIR}/FileMarkerListCtrl.cpp
  ${QD_DIALOGS_PART_DIR}/EditMarkerDialog.cpp
  ${QD_DIALOGS_PART_DIR}/MarkerView.cpp
  ${QD_DIALOGS_PART_DIR}/SetSelectionDialog.cpp
)
