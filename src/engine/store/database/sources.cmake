# Marker and session database on SQLite, file markers, the table of running instances and the
# cache files of recordings.
if(NOT TARGET PkgConfig::SQLITE3)
  pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET GLOBAL sqlite3)
endif()
list(APPEND QD_ENGINE_SOURCES
  ${QD_ENGINE_PART_DIR}/Sqlite3x.cpp
  ${QD_ENGINE_PART_DIR}/MarkerDB.cpp
  ${QD_ENGINE_PART_DIR}/MarkerDBFiles.cpp
  ${QD_ENGINE_PART_DIR}/MarkerDBSessions.cpp
  ${QD_ENGINE_PART_DIR}/MarkerDBCache.cpp
  ${QD_ENGINE_PART_DIR}/FileMarker.cpp
  ${QD_ENGINE_PART_DIR}/FileMarkerXml.cpp
  ${QD_ENGINE_PART_DIR}/FileMarkerAdd.cpp
  ${QD_ENGINE_PART_DIR}/MarkerTimeText.cpp
  ${QD_ENGINE_PART_DIR}/CacheFileStore.cpp
  ${QD_ENGINE_PART_DIR}/ProcessTable.cpp
  ${QD_ENGINE_PART_DIR}/UncompressedCopy.cpp
  ${QD_ENGINE_PART_DIR}/CacheMediaDecoder.cpp
  ${QD_ENGINE_PART_DIR}/CrashRecovery.cpp
  ${QD_ENGINE_PART_DIR}/MarkerDBRetry.cpp
)
list(APPEND QD_ENGINE_PUBLIC_DEPS qd_foundation qd_options)
list(APPEND QD_ENGINE_PRIVATE_DEPS PkgConfig::SQLITE3)
