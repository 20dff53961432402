list(APPEND QD_ENGINE_TEST_SOURCES
  ${QD_ENGINE_TEST_DIR}/Sqlite3xTest.cpp
  ${QD_ENGINE_TEST_DIR}/MarkerDBSchemaTest.cpp
  ${QD_ENGINE_TEST_DIR}/MarkerDBFilesTest.cpp
  ${QD_ENGINE_TEST_DIR}/MarkerDBSessionsTest.cpp
  ${QD_ENGINE_TEST_DIR}/MarkerDBConcurrencyTest.cpp
  ${QD_ENGINE_TEST_DIR}/ProcessTableTest.cpp
  ${QD_ENGINE_TEST_DIR}/CacheFileStoreTest.cpp
  ${QD_ENGINE_TEST_DIR}/UncompressedCopyTest.cpp
  ${QD_ENGINE_TEST_DIR}/FileMarkerTest.cpp
  ${QD_ENGINE_TEST_DIR}/MarkerTimeTextTest.cpp
)
