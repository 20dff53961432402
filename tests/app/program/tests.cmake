# The program's user paths, each run inside the program as its main builds it, on the virtual
# display and the JACK dummy server of the engine's device tests.
find_package(Qt6 REQUIRED COMPONENTS Test)
list(APPEND QD_APP_TEST_SOURCES
  ${QD_APP_TEST_DIR}/ProgramTest.cpp
  ${QD_APP_TEST_DIR}/ProgramPathsTest.cpp
  ${QD_APP_TEST_DIR}/ProgramFirstStepsTest.cpp
  ${QD_APP_TEST_DIR}/PlaybackRatesTest.cpp
  ${QD_APP_TEST_DIR}/ProgramDatabaseTest.cpp
  ${QD_APP_TEST_DIR}/ProgramSecondLookTest.cpp
  ${QD_APP_TEST_DIR}/ProgramKeysTest.cpp
  ${QD_APP_TEST_DIR}/ProgramDeviceLossTest.cpp
  ${QD_APP_TEST_DIR}/ProgramDeviceStartTest.cpp
  ${QD_APP_TEST_DIR}/ToneGeneratorTakeTest.cpp
  ${QD_APP_TEST_DIR}/ProgramFailuresTest.cpp
  ${QD_APP_TEST_DIR}/EggTakeTest.cpp
  ${QD_APP_TEST_DIR}/PlayLineTest.cpp
  ${PROJECT_SOURCE_DIR}/tests/engine/audio-io/devices/JackInputFeed.cpp
)
list(APPEND QD_APP_TEST_DEPS Qt6::Test)
