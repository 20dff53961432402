# The document view controller: the split layout tree, the pane layout, the pane set, the
# pane-resize and mouse-routing states and the session callbacks of one document window.
list(APPEND QD_VIEWS_SOURCES
  ${QD_VIEWS_PART_DIR}/BrisantoGraphView.cpp
  ${QD_VIEWS_PART_DIR}/BrisantoGraphViewStates.cpp
  ${QD_VIEWS_PART_DIR}/DocumentCommandContext.cpp
  ${QD_VIEWS_PART_DIR}/DocumentLayout.cpp
  ${QD_VIEWS_PART_DIR}/EngineViewAdapter.cpp
  ${QD_VIEWS_PART_DIR}/FileSessionViewAdapter.cpp
  ${QD_VIEWS_PART_DIR}/FileSessionViewAdapterTranscribe.cpp
  ${QD_VIEWS_PART_DIR}/HitTestGrid.cpp
  ${QD_VIEWS_PART_DIR}/PitchCacheVibratoTrack.cpp
)
