# The engine's reach to generated sound: the factory interface the tone generator implements.
list(APPEND QD_ENGINE_SOURCES
  ${QD_ENGINE_PART_DIR}/GeneratedSoundFactory.cpp
)
