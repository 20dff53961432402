# Sessions: a document window's requests to the engine's workers.
list(APPEND QD_ENGINE_SOURCES
  ${QD_ENGINE_PART_DIR}/SelectionLTASRequest.cpp
)
list(APPEND QD_ENGINE_PUBLIC_DEPS qd_options)
