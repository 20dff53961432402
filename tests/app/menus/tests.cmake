# The main window's menus, action texts and status tips.
list(APPEND QD_APP_TEST_SOURCES
  ${QD_APP_TEST_DIR}/MenuSetTest.cpp
)
