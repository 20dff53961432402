# Standard MIDI Files of the overtone sliders: writer bytes, reader checks, round trips.
list(APPEND QD_ENGINE_TEST_SOURCES
  ${QD_ENGINE_TEST_DIR}/SliderMidiFileTest.cpp
)
