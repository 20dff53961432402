# Audio devices and their options (PortAudio and RtAudio devices), PortAudio recorder and player.
if(NOT TARGET PkgConfig::PORTAUDIO)
  pkg_check_modules(PORTAUDIO REQUIRED IMPORTED_TARGET GLOBAL portaudio-2.0)
endif()
if(NOT TARGET PkgConfig::RTAUDIO)
  pkg_check_modules(RTAUDIO REQUIRED IMPORTED_TARGET GLOBAL rtaudio)
endif()
if(NOT TARGET PkgConfig::ALSA)
  pkg_check_modules(ALSA REQUIRED IMPORTED_TARGET GLOBAL alsa)
endif()
list(APPEND QD_ENGINE_SOURCES
  ${QD_ENGINE_PART_DIR}/AudioDeviceListFingerprint.cpp
  ${QD_ENGINE_PART_DIR}/DeviceEnumeration.cpp
  ${QD_ENGINE_PART_DIR}/DeviceMixer.cpp
  ${QD_ENGINE_PART_DIR}/DeviceOptionsManager.cpp
  ${QD_ENGINE_PART_DIR}/DeviceOptionsXml.cpp
  ${QD_ENGINE_PART_DIR}/DeviceStartFailure.cpp
  ${QD_ENGINE_PART_DIR}/PortAudioPlayer.cpp
  ${QD_ENGINE_PART_DIR}/PortAudioRecorder.cpp
  ${QD_ENGINE_PART_DIR}/PortMixerVolumeControl.cpp
  ${QD_ENGINE_PART_DIR}/PortAudioSystem.cpp
  ${QD_ENGINE_PART_DIR}/RtAudioEnumeration.cpp
  ${QD_ENGINE_PART_DIR}/RtAudioRecorder.cpp
  ${QD_ENGINE_PART_DIR}/RtAudioSystem.cpp
  ${QD_ENGINE_PART_DIR}/ToneGeneratorRecorder.cpp
)
# qd_machine: the shared installation-prefix folder.
list(APPEND QD_ENGINE_PUBLIC_DEPS qd_foundation qd_machine)
list(APPEND QD_ENGINE_PRIVATE_DEPS PkgConfig::PORTAUDIO PkgConfig::RTAUDIO PkgConfig::ALSA)
