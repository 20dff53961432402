# The "Files / Markers" panel over a fake host with real marker lists, and the set-selection
# window over a fake engine with a real time-range model.
list(APPEND QD_DIALOGS_TEST_SOURCES
  ${QD_DIALOGS_TEST_DIR}/fakes/FakeMarkerPanelHost.cpp
  ${QD_DIALOGS_TEST_DIR}/MarkerListTest.cpp
  ${QD_DIALOGS_TEST_DIR}/EditMarkerDialogTest.cpp
  ${QD_DIALOGS_TEST_DIR}/MarkerViewTest.cpp
  ${QD_DIALOGS_TEST_DIR}/MissingFileDialogsTest.cpp
  ${QD_DIALOGS_TEST_DIR}/SetSelectionDialogTest.cpp
)
find_package(Qt6 REQUIRED COMPONENTS Test)
list(APPEND QD_DIALOGS_TEST_DEPS Qt6::Test)
