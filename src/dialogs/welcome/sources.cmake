# The welcome dialog, in which the user picks the main window's layout.
list(APPEND QD_DIALOGS_SOURCES
  ${QD_DIALOGS_PART_DIR}/WelcomeDialogQMW.cpp
)
