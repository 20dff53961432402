#include "widgets/ExportFileNamesController.h"

#include "engine/control/session/ExportSessionNames.h"
#include "options/ExportOptions.h"
#include "widgets/Prompter.h"
#include "widgets/RecentList.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QSignalBlocker>

ExportFileNamesController::ExportFileNamesController(QObject* parent, QComboBox* folder, QAbstractButton* browse,
                                                     QAbstractButton* useFolder, QLineEdit* name,
                                                     QAbstractButton* saveAs, QAbstractButton* useName,
                                                     ExportFileNames* record, RecentList* recent,
                                                     const QString& extension, const QStringList& accepted,
                                                     const QString& filter)
    : QObject(parent), folderCombo(folder), browseButton(browse), useFolderBox(useFolder), nameEdit(name),
      saveAsButton(saveAs), useNameBox(useName), names(record), recentFolders(recent), defaultExtension(extension),
      acceptedExtensions(accepted), fileFilter(filter)
{
    names->defaultExtension = defaultExtension;
    names->acceptedExtensions = acceptedExtensions;
}

QWidget* ExportFileNamesController::parentWidget() const
{
    return qobject_cast<QWidget*>(parent());
}

void ExportFileNamesController::connectControls()
{
    if (QLineEdit* edit = folderCombo->lineEdit()) {
        connect(edit, &QLineEdit::textChanged, this, &ExportFileNamesController::onFolderEdited);
        connect(edit, &QLineEdit::editingFinished, this, &ExportFileNamesController::onFolderEditFinished);
    }
    connect(nameEdit, &QLineEdit::textChanged, this, &ExportFileNamesController::onNameEdited);
    connect(nameEdit, &QLineEdit::editingFinished, this, &ExportFileNamesController::onNameEditFinished);
    connect(browseButton, &QAbstractButton::clicked, this, &ExportFileNamesController::browse);
    connect(saveAsButton, &QAbstractButton::clicked, this, &ExportFileNamesController::saveAs);
    connect(useNameBox, &QAbstractButton::clicked, this, &ExportFileNamesController::onNameBoxClicked);
    connect(useFolderBox, &QAbstractButton::clicked, this, &ExportFileNamesController::onFolderBoxClicked);
    useNameBox->setChecked(names->useRecordingFilename);
    useFolderBox->setChecked(names->useRecordingFolder);
}

void ExportFileNamesController::fillFolderCombo()
{
    // Filling the list shows its first entry in the edit: that is no hand edit, and must not
    // turn off the recording's folder.
    const QSignalBlocker blocker(folderCombo);
    const QSignalBlocker editBlocker(folderCombo->lineEdit());
    folderCombo->addItems(recentFolders->entries());
}

void ExportFileNamesController::rememberFolder()
{
    recentFolders->addToRecentList(QDir::toNativeSeparators(folderCombo->currentText()));
}

void ExportFileNamesController::updateFileNameEdit(FileSession* session)
{
    if (!session)
        return;
    updating = true;
    const QString name = useNameBox->isChecked() && recordingNames
                             ? recordingNames(session).second
                             : ExportSessionNames::sessionFileName(session, names->baseNameWithExtension(),
                                                                   useNameBox->isChecked(), defaultExtension);
    {
        const QSignalBlocker blocker(nameEdit);
        nameEdit->setText(name);
    }
    updating = false;
}

void ExportFileNamesController::updateFolderCombo(FileSession* session)
{
    if (!session)
        return;
    updating = true;
    QString folder;
    if (useFolderBox->isChecked() && recordingNames) {
        folder = QDir::toNativeSeparators(recordingNames(session).first);
        // Shown as a folder is typed, without the closing separator.
        while (folder.size() > 1 && folder.endsWith(QDir::separator()))
            folder.chop(1);
    } else {
        folder = ExportSessionNames::sessionFolder(session, names->exportPath, useFolderBox->isChecked());
    }
    {
        const QSignalBlocker blocker(folderCombo);
        const QSignalBlocker editBlocker(folderCombo->lineEdit());
        folderCombo->setCurrentText(folder);
    }
    updating = false;
}

void ExportFileNamesController::onNameEdited()
{
    if (updating)
        return;
    const QSignalBlocker blocker(useNameBox);
    useNameBox->setChecked(false);
    names->useRecordingFilename = false;
}

void ExportFileNamesController::onFolderEdited()
{
    if (updating)
        return;
    const QSignalBlocker blocker(useFolderBox);
    useFolderBox->setChecked(false);
    names->useRecordingFolder = false;
}

bool ExportFileNamesController::takeAbsoluteName()
{
    // A full path typed as the name stands for itself: its folder becomes the output folder and
    // only its last part stays in the name field. A relative name is joined to the folder.
    // The recording's own name, shown while its box is ticked, is not typed.
    const QString typed = nameEdit->text().trimmed();
    if (useNameBox->isChecked() || typed.isEmpty() || !QDir::isAbsolutePath(typed))
        return false;
    const bool folderOnly = typed.endsWith(QLatin1Char('/'));
    const QFileInfo info(QDir::cleanPath(typed));
    const QString folder = QDir::toNativeSeparators(folderOnly ? info.absoluteFilePath() : info.absolutePath());
    {
        const QSignalBlocker blocker(folderCombo);
        const QSignalBlocker editBlocker(folderCombo->lineEdit());
        folderCombo->setCurrentText(folder);
    }
    {
        const QSignalBlocker folderBlocker(useFolderBox);
        const QSignalBlocker nameBlocker(useNameBox);
        useFolderBox->setChecked(false);
        useNameBox->setChecked(false);
    }
    names->setExportPath(folder);
    names->useRecordingFolder = false;
    names->useRecordingFilename = false;
    // A typed folder without a file name keeps the name there was.
    if (!folderOnly)
        names->setBaseName(info.fileName());
    synchroniseNameField();
    emit outputFolderChanged(false);
    return true;
}

void ExportFileNamesController::onNameEditFinished()
{
    if (takeAbsoluteName()) {
        emit fileNameChanged(false);
        return;
    }
    names->setBaseName(nameEdit->text());
    synchroniseNameField();
    emit fileNameChanged(false);
}

void ExportFileNamesController::onFolderEditFinished()
{
    names->setExportPath(folderCombo->currentText());
    emit outputFolderChanged(false);
}

void ExportFileNamesController::onNameBoxClicked()
{
    names->useRecordingFilename = useNameBox->isChecked();
    emit fileNameChanged(true);
}

void ExportFileNamesController::onFolderBoxClicked()
{
    names->useRecordingFolder = useFolderBox->isChecked();
    emit outputFolderChanged(true);
}

void ExportFileNamesController::synchroniseNameField()
{
    const QString text = names->baseNameWithExtension();
    if (text != nameEdit->text()) {
        const QSignalBlocker blocker(nameEdit);
        nameEdit->setText(text);
    }
}

void ExportFileNamesController::browse()
{
    const QString current = folderCombo->currentText();
    const QString chosen = prompter().getExistingDirectory(parentWidget(), tr("Select Folder"), current);
    if (chosen.isEmpty() || chosen == current)
        return;
    folderCombo->setCurrentText(QDir::toNativeSeparators(chosen));
    names->setExportPath(chosen);
    names->useRecordingFolder = false;
    {
        const QSignalBlocker blocker(useFolderBox);
        useFolderBox->setChecked(false);
    }
    emit outputFolderChanged(false);
}

void ExportFileNamesController::saveAs()
{
    // The export itself decides about an existing file: no overwrite question here.
    const QString chosen =
        prompter().getSaveFileNameWithoutConfirmation(parentWidget(), tr("Save As"), folderCombo->currentText(),
                                                      fileFilter);
    if (chosen.isEmpty())
        return;
    const QFileInfo info(chosen);
    nameEdit->setText(info.fileName());
    folderCombo->setCurrentText(QDir::toNativeSeparators(info.absolutePath()));
    {
        const QSignalBlocker nameBlocker(useNameBox);
        const QSignalBlocker folderBlocker(useFolderBox);
        useNameBox->setChecked(false);
        useFolderBox->setChecked(false);
    }
    names->setBaseName(info.fileName());
    names->setExportPath(folderCombo->currentText());
    names->useRecordingFilename = false;
    names->useRecordingFolder = false;
    emit fileNameChanged(false);
    emit outputFolderChanged(false);
}

bool ExportFileNamesController::checkOutputLocation(const QString& noFolderMessage, const QString& noNameMessage)
{
    takeAbsoluteName();
    const QString folder = folderCombo->currentText();
    if (folder.isEmpty()) {
        prompter().warning(parentWidget(), tr("Error"), noFolderMessage);
        return false;
    }
    if (!QFileInfo::exists(folder))
        QDir().mkpath(folder);
    const QFileInfo info(folder);
    if (info.exists() && info.isDir() && info.isWritable()) {
        if (nameEdit->text().isEmpty()) {
            prompter().warning(parentWidget(), tr("Error"), noNameMessage);
            return false;
        }
        synchroniseNameField();
        return true;
    }
    prompter().warning(parentWidget(), tr("Error"),
                       tr("The output folder cannot be created or is not writable:\n%1").arg(folder));
    return false;
}
