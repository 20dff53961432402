#pragma once
// Asks where the overtone sliders go as a Standard MIDI File and with which options (the
// fundamental alone or with its overtones, pitches rounded to piano notes). The save-file
// choice opens by itself; cancelling it rejects the dialog. Save stores the two options in the
// application options; the file is written by the caller. Modal, GUI thread.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLineEdit;
class QToolButton;

class ExportMidiFileDialog : public QDialog
{
    Q_OBJECT
public:
    ExportMidiFileDialog();

    // The chosen path with "/" separators.
    QString fileName() const;

    QLineEdit* fileNameEdit = nullptr;
    QToolButton* fileNameBrowse = nullptr;
    QComboBox* m_optionsList = nullptr;
    QCheckBox* m_roundToPianoNotesButton = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

private:
    void setupUi();
    void onClickedBrowse();
    void storeOptions();

    int midiExportMode = 1;
};
