# Blocks of normally distributed values behind one interface, chosen by kind.
list(APPEND QD_ENGINE_SOURCES
  ${QD_ENGINE_PART_DIR}/RandomGenerator.cpp
)
