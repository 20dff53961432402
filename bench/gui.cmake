# The document window on the display during a simulated playback and held still, beside a window
# drawing one textured quad per pane.
if(TARGET qd_views)
  qd_add_bench(gui SOURCES ${CMAKE_CURRENT_LIST_DIR}/GuiBench.cpp DEPS qd_views)
endif()
