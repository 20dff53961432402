# The settings-profile dialogs: the profile manager and the save-profile dialog, with the list of
# setting types they share and the interface through which they reach the application.
list(APPEND QD_DIALOGS_SOURCES
  ${QD_DIALOGS_PART_DIR}/ProfileTypeList.cpp
  ${QD_DIALOGS_PART_DIR}/ProfileManagerDlg.cpp
  ${QD_DIALOGS_PART_DIR}/SaveProfileDialog.cpp
)
