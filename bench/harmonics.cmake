# The harmonic labels of a spectrum pane drawn from the prepared texts, beside laying the same
# texts out in every frame.
if(TARGET qd_views)
  qd_add_bench(harmonics SOURCES ${CMAKE_CURRENT_LIST_DIR}/HarmonicLabelsBench.cpp DEPS qd_views)
endif()
