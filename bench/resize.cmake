# How long a resize keeps the GUI waiting for the window's spectrogram thread to stop while it
# computes columns of the largest transform, beside one column of that transform and the whole
# chunk the thread would have finished before it could stop.
if(TARGET qd_views)
  qd_add_bench(resize SOURCES ${CMAKE_CURRENT_LIST_DIR}/ResizeBench.cpp DEPS qd_views)
endif()
