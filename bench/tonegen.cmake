# A 30-partial tone with pitch sine, irregularity, volume gradient and resonances through the live
# (real-time) and block paths of the generator stream, beside a bare kit sine bank of 30 partials.
if(TARGET qd_tonegen)
  qd_add_bench(tonegen SOURCES ${CMAKE_CURRENT_LIST_DIR}/ToneGenBench.cpp DEPS qd_tonegen)
endif()
