# Standard MIDI Files: the reader's checks and the import of notes as sliders, on arbitrary bytes.
qd_add_fuzz(midi_file SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/MidiFileFuzz.cpp DEPS qd_engine)
