# Standard MIDI Files: our own small reader and writer, and overtone sliders to and from them.
list(APPEND QD_ENGINE_SOURCES
  ${QD_ENGINE_PART_DIR}/MidiFile.cpp
  ${QD_ENGINE_PART_DIR}/SliderMidiFile.cpp
)
