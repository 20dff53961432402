# Device enumeration (PortAudio and RtAudio) and options, PortAudio recorder and player (on a
# JACK dummy server).
list(APPEND QD_ENGINE_TEST_SOURCES
  ${QD_ENGINE_TEST_DIR}/DeviceTestSupport.cpp
  ${QD_ENGINE_TEST_DIR}/JackDummyServer.cpp
  ${QD_ENGINE_TEST_DIR}/DeviceEnumerationTest.cpp
  ${QD_ENGINE_TEST_DIR}/DeviceListFingerprintTest.cpp
  ${QD_ENGINE_TEST_DIR}/DeviceListRescanTest.cpp
  ${QD_ENGINE_TEST_DIR}/DeviceLossTest.cpp
  ${QD_ENGINE_TEST_DIR}/DeviceOptionsTest.cpp
  ${QD_ENGINE_TEST_DIR}/InputVolumeTest.cpp
  ${QD_ENGINE_TEST_DIR}/PortAudioPlayerTest.cpp
  ${QD_ENGINE_TEST_DIR}/PortAudioRecorderTest.cpp
  ${QD_ENGINE_TEST_DIR}/RtAudioDevicesTest.cpp
  ${QD_ENGINE_TEST_DIR}/RtAudioRecorderTest.cpp
  ${QD_ENGINE_TEST_DIR}/SoundFilePlayerTest.cpp
  ${QD_ENGINE_TEST_DIR}/ToneGeneratorRecorderTest.cpp
)
# The RtAudio tests use RtAudio's own types; the device tests ask PortAudio's JACK layer directly.
list(APPEND QD_ENGINE_TEST_DEPS PkgConfig::RTAUDIO PkgConfig::PORTAUDIO PkgConfig::JACK)
