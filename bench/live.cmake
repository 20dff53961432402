# The live display while recording a minute of stereo sound at 60 ticks per second (spectrogram,
# spectrum and EGG history of a 1920-column window), beside the bare transforms of the same
# spectrogram columns and spectra.
if(TARGET qd_views)
  qd_add_bench(live SOURCES ${CMAKE_CURRENT_LIST_DIR}/LiveBench.cpp DEPS qd_views PkgConfig::FFTW3F)
endif()
