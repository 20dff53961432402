# Spectrum frames and pitch blocks of the signal analysis, each beside the bare kit transforms.
if(TARGET qd_engine)
  qd_add_bench(analysis SOURCES ${CMAKE_CURRENT_LIST_DIR}/AnalysisBench.cpp DEPS qd_engine PkgConfig::FFTW3F)
endif()
