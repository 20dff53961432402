# The long-term average of a minute and one formant estimate with its least-squares fit, each
# beside the bare transforms of the same frames.
if(TARGET qd_engine)
  qd_add_bench(ltas SOURCES ${CMAKE_CURRENT_LIST_DIR}/LtasFormantBench.cpp DEPS qd_engine)
endif()
