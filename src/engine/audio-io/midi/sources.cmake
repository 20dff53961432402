# MIDI: tone selection and dispatch, MIDI input and output ports (RtMidi on ALSA, JACK clients of
# our own on JACK), the software synthesiser (FluidSynth) and its sound font; Standard MIDI Files
# (our own small reader and writer) and overtone sliders to and from them.
foreach(module rtmidi fluidsynth jack)
  string(TOUPPER ${module} upper)
  if(NOT TARGET PkgConfig::${upper})
    pkg_check_modules(${upper} REQUIRED IMPORTED_TARGET GLOBAL ${module})
  endif()
endforeach()
list(APPEND QD_ENGINE_SOURCES
  ${QD_ENGINE_PART_DIR}/FSMidiOutDevice.cpp
  ${QD_ENGINE_PART_DIR}/JackMidiPort.cpp
  ${QD_ENGINE_PART_DIR}/MidiFile.cpp
  ${QD_ENGINE_PART_DIR}/MidiInput.cpp
  ${QD_ENGINE_PART_DIR}/MidiOutDevice.cpp
  ${QD_ENGINE_PART_DIR}/MidiTonePlayers.cpp
  ${QD_ENGINE_PART_DIR}/RtMidiOutDevice.cpp
  ${QD_ENGINE_PART_DIR}/RtMidiPorts.cpp
  ${QD_ENGINE_PART_DIR}/SliderMidiFile.cpp
  ${QD_ENGINE_PART_DIR}/SliderTonePlayback.cpp
  ${QD_ENGINE_PART_DIR}/SoundFontLookup.cpp
  ${QD_ENGINE_PART_DIR}/ToneDispatcher.cpp
)
list(APPEND QD_ENGINE_PRIVATE_DEPS PkgConfig::RTMIDI PkgConfig::FLUIDSYNTH PkgConfig::JACK)
