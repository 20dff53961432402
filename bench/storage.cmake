# One hour of recording appended to the record file in 10 ms ticks and read back through the
# edit list, beside plain libsndfile write and read loops of the same data in the same run.
if(TARGET qd_engine)
  qd_add_bench(storage SOURCES ${CMAKE_CURRENT_LIST_DIR}/StorageBench.cpp DEPS qd_engine)
endif()
