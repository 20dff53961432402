# The main window's menus, action texts and status tips.
list(APPEND QD_APP_SOURCES
  ${QD_APP_PART_DIR}/MenuTables.cpp
  ${QD_APP_PART_DIR}/MenuSet.cpp
)
list(APPEND QD_APP_PUBLIC_DEPS Qt6::Widgets)
