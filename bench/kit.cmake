# The real FFT through FFT_s beside bare FFTW plans of the same sizes, and a full spectrum frame
# (window, transform, power, decibels) beside the same frame written on bare FFTW, and the
# single-precision logarithm ln_32f beside scalar std::log.
if(TARGET qd_engine)
  qd_add_bench(kit SOURCES ${CMAKE_CURRENT_LIST_DIR}/KitBench.cpp DEPS qd_engine qd_kit PkgConfig::FFTW3F)
endif()
