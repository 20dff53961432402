// Saving and closing one document window: the plain Save, Save As, and the save that a closing
// window offers. The session writes the sound; this class fixes the order of the questions and
// dialogs, the formats offered, the name rules and the messages. Questions and file dialogs go
// through the prompter. GUI thread only.
#pragma once

#include <QString>
#include <QStringList>

class FileSession;
class QWidget;
class WaveViewLoadListener;

namespace Options {
class BrisantoGraphOptions;
}

// What saving needs from the document's session.
class SaveableDocument
{
public:
    virtual ~SaveableDocument() = default;
    // The path of the recording's sound file; empty for a recording never saved.
    virtual QString currentFilePath() = 0;
    // The name of a recording without a file.
    virtual QString documentName() = 0;
    // Nothing unsaved.
    virtual bool isSaved() = 0;
    // Windows open on this document's file.
    virtual int sessionCountOfFile() = 0;
    // Writes the recording to path (the suffix chooses the format); false when it failed.
    virtual bool saveFile(const QString& path, WaveViewLoadListener* progress) = 0;
    // Why the last saveFile failed, for the user (a full disk, a missing permission, with the
    // path); empty when nothing said why.
    virtual QString saveProblem() = 0;
    virtual void markSaved() = 0;
    virtual void stopUpdateThreads() = 0;
};

// A file session as the document that is saved.
class FileSessionDocument final : public SaveableDocument
{
public:
    // Not owned; must outlive this object.
    explicit FileSessionDocument(FileSession& session);
    QString currentFilePath() override;
    QString documentName() override;
    bool isSaved() override;
    int sessionCountOfFile() override;
    bool saveFile(const QString& path, WaveViewLoadListener* progress) override;
    QString saveProblem() override;
    void markSaved() override;
    void stopUpdateThreads() override;

private:
    FileSession& session;
};

// What saving needs from the controller and the main window.
class DocumentSaveHost
{
public:
    virtual ~DocumentSaveHost() = default;
    // Parent of the boxes and dialogs; not owned.
    virtual QWidget* parentWidget() = 0;
    virtual bool hasMainWindow() = 0;
    // The main window takes the new path: session name, window title and file path, recent files.
    virtual void setDocumentPath(const QString& path) = 0;
    // The main window refreshes the window title and the save actions.
    virtual void refreshTitleAndSaveActions() = 0;
};

class DocumentSaveController
{
public:
    // None owned; all must outlive this object.
    DocumentSaveController(SaveableDocument& document, Options::BrisantoGraphOptions& options,
                           DocumentSaveHost& host);

    // One pass of Save (saveAs false) or Save As (saveAs true); ask puts the "Save Changes?"
    // question first. True when the document is saved or the user chose not to save; false when
    // the user cancelled or the write failed, the document then stays modified.
    bool save(bool saveAs, bool ask);
    // True when the window may close; asks about unsaved changes of the file's last window.
    bool queryClose();

    // The four save filters, Wav first.
    static QStringList audioFileFilters();
    // The suffixes the sound writer can write, compared exactly.
    static const QStringList& savableSuffixes();
    // The folder the program is installed under, in which nothing may be saved; empty when the
    // program does not run from an installation (then nothing is refused for that reason).
    static QString installationFolder();
    // Tests point the refused folder at a folder of their own; empty restores the default.
    static void setInstallationFolderForTesting(const QString& folder);

private:
    SaveableDocument& document;
    Options::BrisantoGraphOptions& options;
    DocumentSaveHost& host;
};
