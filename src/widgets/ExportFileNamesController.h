#pragma once
// Binds the output-folder and file-name controls of an export dialog to the dialog's naming
// record and the current recording: fills the fields, writes the user's choices back, clears the
// matching use-recording box when the user edits a field by hand, keeps the recent folders and
// checks folder and name before an export. GUI thread.

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

class ExportFileNames;
class FileSession;
class QAbstractButton;
class QComboBox;
class QLineEdit;
class RecentList;

class ExportFileNamesController : public QObject
{
    Q_OBJECT
public:
    // Writes the default and the accepted extensions into the names record.
    ExportFileNamesController(QObject* parent, QComboBox* folderCombo, QAbstractButton* browseFolderButton,
                              QAbstractButton* useRecordingFolderBox, QLineEdit* fileNameEdit,
                              QAbstractButton* saveAsButton, QAbstractButton* useRecordingNameBox,
                              ExportFileNames* names, RecentList* recentFolders, const QString& defaultExtension,
                              const QStringList& acceptedExtensions, const QString& fileFilter);

    void connectControls();
    void fillFolderCombo();
    void rememberFolder();
    void updateFileNameEdit(FileSession* session);
    void updateFolderCombo(FileSession* session);
    // The folder and the file name the export itself makes from a recording while the
    // use-recording boxes are ticked: the fields then show exactly where it writes. Without it
    // the fields show the session's own folder and name.
    using RecordingNames = std::function<std::pair<QString, QString>(FileSession*)>;
    void setRecordingNames(RecordingNames names) { recordingNames = std::move(names); }
    // Warns (title "Error") and answers false for an empty folder, a folder that cannot be made
    // or written, or an empty name; a missing folder is created.
    bool checkOutputLocation(const QString& noFolderMessage, const QString& noNameMessage);

signals:
    void fileNameChanged(bool requestFilenameUpdate = false);
    void outputFolderChanged(bool requestFolderUpdate = false);

private:
    void onNameEdited();
    void onFolderEdited();
    void onNameEditFinished();
    void onFolderEditFinished();
    void onNameBoxClicked();
    void onFolderBoxClicked();
    void browse();
    void saveAs();
    void synchroniseNameField();
    // Splits a full path typed into the name field into folder and name; false for any other text.
    bool takeAbsoluteName();
    QWidget* parentWidget() const;

    QComboBox* folderCombo;
    QAbstractButton* browseButton;
    QAbstractButton* useFolderBox;
    QLineEdit* nameEdit;
    QAbstractButton* saveAsButton;
    QAbstractButton* useNameBox;
    ExportFileNames* names;
    RecentList* recentFolders;
    QString defaultExtension;
    QStringList acceptedExtensions;
    QString fileFilter;
    bool updating = false;
    RecordingNames recordingNames;
};
