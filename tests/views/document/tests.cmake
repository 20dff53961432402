# The document view controller: layout tree, pane layout, pane set, mouse states and callbacks.
list(APPEND QD_VIEWS_TEST_SOURCES
  ${QD_VIEWS_TEST_DIR}/BrisantoGraphViewTest.cpp
  ${QD_VIEWS_TEST_DIR}/DocumentLayoutTest.cpp
  ${QD_VIEWS_TEST_DIR}/DocumentViewPaintTest.cpp
  ${QD_VIEWS_TEST_DIR}/EngineViewAdapterTest.cpp
  ${QD_VIEWS_TEST_DIR}/HitTestGridTest.cpp
  ${QD_VIEWS_TEST_DIR}/LiveRecordingTest.cpp
  ${QD_VIEWS_TEST_DIR}/NavigationCommandsTest.cpp
  ${QD_VIEWS_TEST_DIR}/SessionCallbacksTest.cpp
  ${QD_VIEWS_TEST_DIR}/SessionFrequencyHooksTest.cpp
  ${QD_VIEWS_TEST_DIR}/SliderMidiCommandsTest.cpp
)

# The vibrato panes' grid rows on a document window.
list(APPEND QD_VIEWS_TEST_SOURCES ${QD_VIEWS_TEST_DIR}/VibratoGridRowsTest.cpp)
list(APPEND QD_VIEWS_TEST_SOURCES
  ${QD_VIEWS_TEST_DIR}/SliderCommandsTest.cpp
  ${QD_VIEWS_TEST_DIR}/MarkerJumpCommandsTest.cpp
  ${QD_VIEWS_TEST_DIR}/TranscribeToolTest.cpp
  ${QD_VIEWS_TEST_DIR}/FilterPreviewCommandsTest.cpp
  ${QD_VIEWS_TEST_DIR}/SharedRulerCommandsTest.cpp
)

# The slider and amplitude-scale context-menu commands.
list(APPEND QD_VIEWS_TEST_SOURCES ${QD_VIEWS_TEST_DIR}/ContextSliderCommandsTest.cpp)

# The views as the program wires them: wheel and keys, the ruler box, the strips, playback.
# Playback plays on the JACK dummy server of the engine's device tests (its source built in here).
list(APPEND QD_VIEWS_TEST_SOURCES
  ${QD_VIEWS_TEST_DIR}/WiredViewsTest.cpp
  ${PROJECT_SOURCE_DIR}/tests/engine/audio-io/devices/JackDummyServer.cpp
)

# "Show current note" through a real engine and a window's update hub (built on its own, so the
# unity batches of the files above stay as they are).
list(APPEND QD_VIEWS_TEST_SOURCES ${QD_VIEWS_TEST_DIR}/CurrentNoteTest.cpp)
set_source_files_properties(${QD_VIEWS_TEST_DIR}/CurrentNoteTest.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
