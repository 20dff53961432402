# The pitch track of a recording: per-slice curves, vibrato analysis, the cached track with its
# background workers on the global thread pool, and its cache file.
list(APPEND QD_ENGINE_SOURCES
  ${QD_ENGINE_PART_DIR}/PitchCache.cpp
  ${QD_ENGINE_PART_DIR}/PitchCurve.cpp
)
# The pitch cache is a QObject with signals; its jobs run through Qt Concurrent.
find_package(Qt6 6.4 REQUIRED COMPONENTS Concurrent)
set(CMAKE_AUTOMOC ON)
list(APPEND QD_ENGINE_PUBLIC_DEPS Qt6::Concurrent)
