# A spectrogram pane of 1920 x 1080 scrolling through a minute of sound with pitch and sliders,
# beside a bare full-screen textured quad, on an offscreen OpenGL context; and a spectrum pane's fill.
if(TARGET qd_views)
  qd_add_bench(paint SOURCES ${CMAKE_CURRENT_LIST_DIR}/PaintBench.cpp DEPS qd_views)
endif()
