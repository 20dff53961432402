# The document commands against a fake controller; saving and closing a document, with fakes and
# with a real file session on an engine of its own.
list(APPEND QD_VIEWS_TEST_SOURCES
  ${QD_VIEWS_TEST_DIR}/fakes/FakeViewCommandContext.cpp
  ${QD_VIEWS_TEST_DIR}/ViewCommandsTest.cpp
  ${QD_VIEWS_TEST_DIR}/DocumentSaveControllerTest.cpp
  ${PROJECT_SOURCE_DIR}/tests/engine/control/facade/fakes/EngineFakes.cpp
)
