# The program started to its main window mapped on the display (first start and later start),
# beside a bare Qt window with an OpenGL view started the same way.
if(TARGET quorindel AND TARGET qd_engine)
  qd_add_bench(startup SOURCES ${CMAKE_CURRENT_LIST_DIR}/StartUpBench.cpp
    ${PROJECT_SOURCE_DIR}/tests/engine/audio-io/devices/JackDummyServer.cpp
    DEPS qd_engine Qt6::Widgets Qt6::OpenGL xcb)
  target_compile_definitions(bench_startup PRIVATE QD_PROGRAM_PATH="$<TARGET_FILE:quorindel>")
  add_dependencies(bench_startup quorindel)
endif()
