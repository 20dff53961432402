# MIDI: the tone dispatcher and the tone record, MIDI input, output ports and the software
# synthesiser on a JACK dummy server, the sound-font check; Standard MIDI Files of the overtone
# sliders.
list(APPEND QD_ENGINE_TEST_SOURCES
  ${QD_ENGINE_TEST_DIR}/MidiPortsTest.cpp
  ${QD_ENGINE_TEST_DIR}/MidiTonePlayersTest.cpp
  ${QD_ENGINE_TEST_DIR}/SliderMidiFileTest.cpp
  ${QD_ENGINE_TEST_DIR}/SliderTonePlaybackTest.cpp
  ${QD_ENGINE_TEST_DIR}/SoundFontTest.cpp
  ${QD_ENGINE_TEST_DIR}/SynthesizerTest.cpp
  ${QD_ENGINE_TEST_DIR}/ToneDispatcherTest.cpp
)
# The port tests speak RtMidi directly.
find_package(PkgConfig REQUIRED)
if(NOT TARGET PkgConfig::RTMIDI)
  pkg_check_modules(RTMIDI REQUIRED IMPORTED_TARGET GLOBAL rtmidi)
endif()
list(APPEND QD_ENGINE_TEST_DEPS PkgConfig::RTMIDI)
