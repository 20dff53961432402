# Sound data storage: sound files, the file manager with its sample-format policies, the record
# file, the edit list with its compaction and consolidation.
list(APPEND QD_ENGINE_SOURCES
  ${QD_ENGINE_PART_DIR}/DataManager.cpp
  ${QD_ENGINE_PART_DIR}/FileManager.cpp
  ${QD_ENGINE_PART_DIR}/FileManagerBase.cpp
  ${QD_ENGINE_PART_DIR}/FileManagerPolicies.cpp
  ${QD_ENGINE_PART_DIR}/FreeSpaceText.cpp
  ${QD_ENGINE_PART_DIR}/FileInfoText.cpp
  ${QD_ENGINE_PART_DIR}/SoundFile.cpp
  ${QD_ENGINE_PART_DIR}/SoundFileOpening.cpp
)
list(APPEND QD_ENGINE_PUBLIC_DEPS qd_foundation)
