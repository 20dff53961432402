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
  ${QD_ENGINE_PART_DIR}/EmbeddedSettings.cpp
  ${QD_ENGINE_PART_DIR}/SoundFileOpening.cpp
  ${QD_ENGINE_PART_DIR}/SoundFileEncoders.cpp
  ${QD_ENGINE_PART_DIR}/SoundFileSaving.cpp
  ${QD_ENGINE_PART_DIR}/FileManagerRestore.cpp
  ${QD_ENGINE_PART_DIR}/SoundClipboard.cpp
)
if(NOT TARGET QD::mp3lame)
  find_path(QD_LAME_INCLUDE_DIR lame/lame.h REQUIRED)
  find_library(QD_LAME_LIBRARY mp3lame REQUIRED)
  add_library(QD::mp3lame UNKNOWN IMPORTED GLOBAL)
  set_target_properties(QD::mp3lame PROPERTIES IMPORTED_LOCATION ${QD_LAME_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${QD_LAME_INCLUDE_DIR})
endif()
list(APPEND QD_ENGINE_PRIVATE_DEPS QD::mp3lame)
list(APPEND QD_ENGINE_PUBLIC_DEPS qd_foundation)
