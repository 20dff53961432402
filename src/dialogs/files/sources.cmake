# The dialogs behind the file and edit commands: file progress, file format (with its
# conversion), combine to stereo, insert silence, normalise, slider frequency and MIDI export.
list(APPEND QD_DIALOGS_SOURCES
  ${QD_DIALOGS_PART_DIR}/FileProgressDialog.cpp
  ${QD_DIALOGS_PART_DIR}/CombineMonoToStereoDialog.cpp
  ${QD_DIALOGS_PART_DIR}/InsertSilenceDialog.cpp
  ${QD_DIALOGS_PART_DIR}/NormalizeDialog.cpp
  ${QD_DIALOGS_PART_DIR}/SetSliderFrequencyDialog.cpp
  ${QD_DIALOGS_PART_DIR}/FileFormatDialog.cpp
  ${QD_DIALOGS_PART_DIR}/AppDocumentDialogs.cpp
  ${QD_DIALOGS_PART_DIR}/ExportMidiFileDialog.cpp
)
# The file-format dialog converts through the export library.
list(APPEND QD_DIALOGS_PRIVATE_DEPS qd_export)
