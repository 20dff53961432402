# The recording tick of the engine with a session's caches and analysis, beside the analysis
# alone; and opening an hour-long recording into a session, beside libsndfile reading it.
if(TARGET qd_engine)
  qd_add_bench(engine SOURCES ${CMAKE_CURRENT_LIST_DIR}/EngineBench.cpp DEPS qd_engine)
  qd_add_bench(open SOURCES ${CMAKE_CURRENT_LIST_DIR}/OpenBench.cpp DEPS qd_engine)
endif()
