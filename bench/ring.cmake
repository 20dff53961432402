# A scrolled pane's ring turned and drawn back once a frame, for the ring's texture formats,
# beside the same frame without a ring, on a shown window's back buffer.
if(TARGET qd_render)
  qd_add_bench(ring SOURCES ${CMAKE_CURRENT_LIST_DIR}/RingBench.cpp DEPS qd_render)
endif()
