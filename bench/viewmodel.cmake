# The spectrogram of a minute of sound through the spectrogram model and its column store, beside
# a bare FFTW loop doing the same window, transform and power.
if(TARGET qd_engine)
  qd_add_bench(spectrogram SOURCES ${CMAKE_CURRENT_LIST_DIR}/SpectrogramBench.cpp DEPS qd_engine PkgConfig::FFTW3F)
endif()
