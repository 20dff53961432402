# The live display while recording a minute of stereo sound, drawn in the program's drawing window
# at the screen's rate (two sets of views, and the default set with a silent input), beside the bare
# transforms of the same spectrogram columns and spectra.
if(TARGET qd_views)
  qd_add_bench(live SOURCES ${CMAKE_CURRENT_LIST_DIR}/LiveBench.cpp DEPS qd_views PkgConfig::FFTW3F)
endif()
