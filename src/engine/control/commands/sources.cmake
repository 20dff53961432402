# Undoable commands: the command history, the edit-list commands and the sound, marker and slider
# editing commands built on them.
list(APPEND QD_ENGINE_SOURCES
  ${QD_ENGINE_PART_DIR}/CommandHistory.cpp
  ${QD_ENGINE_PART_DIR}/DataCommand.cpp
  ${QD_ENGINE_PART_DIR}/LengthAdjustment.cpp
  ${QD_ENGINE_PART_DIR}/AudioFileCommandBase.cpp
  ${QD_ENGINE_PART_DIR}/AudioFileCommands.cpp
  ${QD_ENGINE_PART_DIR}/TransformCommands.cpp
  ${QD_ENGINE_PART_DIR}/MarkerCommands.cpp
  ${QD_ENGINE_PART_DIR}/SliderCommands.cpp
  ${QD_ENGINE_PART_DIR}/SessionEditor.cpp
  ${QD_ENGINE_PART_DIR}/FileSessionCommandTarget.cpp
  ${QD_ENGINE_PART_DIR}/SessionEditorMidi.cpp
)
list(APPEND QD_ENGINE_PUBLIC_DEPS qd_options qd_options_gui)
list(APPEND QD_ENGINE_SOURCES
  ${QD_ENGINE_PART_DIR}/SessionEditorSliders.cpp
)
