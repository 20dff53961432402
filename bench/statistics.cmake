# The document window during a simulated playback with the Statistics panel showing the pitch and
# vibrato read-outs beside it, and the same playback without the panel, in one run.
if(TARGET qd_dialogs AND TARGET qd_views)
  qd_add_bench(statistics SOURCES ${CMAKE_CURRENT_LIST_DIR}/StatisticsBench.cpp DEPS qd_dialogs qd_views)
endif()
