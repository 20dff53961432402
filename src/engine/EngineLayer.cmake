# The engine's layers: each library is one folder of src/engine (signal, store, audio-io, control)
# gathering the code folders inside it, included as "engine/<layer>/<folder>/..."; every code
# folder lists its own sources in sources.cmake, which appends to QD_ENGINE_SOURCES and the
# dependency lists.

# qd_engine_layer(NAME FOLDER...): the library NAME of the named code folders of the layer's folder.
# qd_engine_layer(NAME FOLDER... [WITHOUT TARGET...]): WITHOUT as for qd_add_library.
macro(qd_engine_layer name)
  cmake_parse_arguments(QD_ENGINE_LAYER "" "" "WITHOUT" ${ARGN})
  # QObjects with signals live in several folders (pitch cache, MIDI, view models, read-outs).
  set(CMAKE_AUTOMOC ON)
  set(QD_ENGINE_SOURCES)
  set(QD_ENGINE_PUBLIC_DEPS Qt6::Core Threads::Threads)
  set(QD_ENGINE_PRIVATE_DEPS)
  set(QD_ENGINE_LAYER_FOLDERS)
  foreach(QD_ENGINE_PART ${QD_ENGINE_LAYER_UNPARSED_ARGUMENTS})
    set(QD_ENGINE_PART_DIR ${CMAKE_CURRENT_SOURCE_DIR}/${QD_ENGINE_PART})
    include(${QD_ENGINE_PART_DIR}/sources.cmake)
    list(APPEND QD_ENGINE_LAYER_FOLDERS ${QD_ENGINE_PART_DIR})
  endforeach()
  list(REMOVE_DUPLICATES QD_ENGINE_PUBLIC_DEPS)
  list(REMOVE_DUPLICATES QD_ENGINE_PRIVATE_DEPS)
  # Its audio packages define feature macros of the C library: a precompiled header of its own.
  qd_add_library(${name}
    OWN_PCH
    FOLDERS ${QD_ENGINE_LAYER_FOLDERS}
    SOURCES ${QD_ENGINE_SOURCES}
    PUBLIC_DEPS ${QD_ENGINE_PUBLIC_DEPS}
    PRIVATE_DEPS ${QD_ENGINE_PRIVATE_DEPS}
    WITHOUT ${QD_ENGINE_LAYER_WITHOUT})
endmacro()
