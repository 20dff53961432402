# The whole pitch track of a minute of generated singing (workers reading through read caches of
# their own or the shared source), beside the bare transforms of its slices.
if(TARGET qd_engine)
  qd_add_bench(pitch SOURCES ${CMAKE_CURRENT_LIST_DIR}/PitchBench.cpp DEPS qd_engine PkgConfig::FFTW3F)
endif()
