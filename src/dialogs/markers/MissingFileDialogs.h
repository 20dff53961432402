#pragma once
// The two questions about the sound file behind a marker-database entry: LocateFileDialog when a
// marker's file is no longer where the database says (delete its markers, or give the new
// place), and RemoveMarkerFileDialog when the user removes an existing file's entry (the entry
// only, or the file too, into the trash). MarkerListPrompter is the seam through which the marker
// list asks these and its yes/no questions, so that tests answer them without a modal dialog.
// GUI thread only.

#include <QDialog>
#include <QString>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

class LocateFileDialog : public QDialog
{
    Q_OBJECT
public:
    LocateFileDialog(const QString& storedPath, const QString& fileName, QWidget* parent);

    // Shows or hides the red note that another entry already has the chosen path.
    void showFileExistsWarning(bool show);

    QLabel* m_topMessage = nullptr;
    QLineEdit* m_originalLocation = nullptr;
    QRadioButton* m_deleteRadio = nullptr;
    QRadioButton* m_newRadio = nullptr;
    QLineEdit* m_newLocationCtrl = nullptr;
    QToolButton* m_browseButton = nullptr;
    QLabel* m_fileExistsWarningCtrl = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

private:
    void browse();
    // Ok only for a choice that can be carried out: the deletion, or a new location that is an
    // existing file (an empty or wrong path would spoil the database entry).
    void updateOkButton();
};

class RemoveMarkerFileDialog : public QDialog
{
    Q_OBJECT
public:
    enum Choice
    {
        Cancelled = 0,
        RemoveListEntryOnly = 1,
        DeleteFileOnDisk = 2,
    };

    RemoveMarkerFileDialog(QWidget* parent, const QString& path);

    // Read after an accepted exec.
    int choice = Cancelled;
    QLabel* m_msgLabel = nullptr;
    QLabel* m_fileName = nullptr;
    QDialogButtonBox* buttonBox = nullptr;
    QPushButton* entryOnlyButton = nullptr;
    QPushButton* deleteFileButton = nullptr;
    QPushButton* cancelButton = nullptr;
};

// The modal questions of the marker list. The default shows the real dialogs.
class MarkerListPrompter
{
public:
    virtual ~MarkerListPrompter() = default;
    // A Yes/No question with No as the default; true for Yes.
    virtual bool question(QWidget* parent, const QString& title, const QString& text);
    // RemoveMarkerFileDialog for the path: its choice when accepted, else Cancelled.
    virtual int removeFileChoice(QWidget* parent, const QString& path);
    // A file chooser for an existing file; empty when cancelled.
    virtual QString openFileName(QWidget* parent, const QString& caption, const QString& folder);

    // What LocateFileDialog was answered: cancelled, delete the file's markers, or a new path.
    struct LocateAnswer
    {
        bool accepted = false;
        bool deleteMarkers = false;
        QString newPath;
    };
    // LocateFileDialog for a file missing at storedPath.
    virtual LocateAnswer locateFile(QWidget* parent, const QString& storedPath);

    // The prompter in use (never null); set(null) restores the default. Not owned.
    static MarkerListPrompter& current();
    static void set(MarkerListPrompter* prompter);
};
