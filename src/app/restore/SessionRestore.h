// Which recordings open when the main window is first shown: the documents of instances that
// ended without closing them (a crash, a kill, a power loss), else the files named on the
// command line, else the files of the last session; then an empty document when nothing opened,
// and recording at start when asked. Safe mode skips everything but the empty document. The
// records of crashed instances are read only for instances that are really gone, and a document
// that cannot be restored keeps its records and files for the next start (the user is told).
// GUI thread.
#pragma once

#include <QString>
#include <QStringList>

class MarkerDB;
class ProcessTable;
struct CrashedSession;

class SessionRestore
{
public:
    // What the main window does for the restore.
    class Host
    {
    public:
        virtual ~Host() = default;
        // Opens a file into a document view, index of count in one progress dialog (count 0: no
        // total). False when it could not be opened or the user cancelled.
        virtual bool openFile(const QString& path, int index, int count) = 0;
        virtual void closeProgress() = 0;
        // A document view for the crashed session's path whose session rebuilds itself from the
        // record (FileSession::restoreSession with the record's session id); on success it becomes
        // the current file, on failure the view and its session are closed again. True when
        // rebuilt.
        virtual bool restoreCrashedSession(const CrashedSession& session) = 0;
        // Tells the user (a warning through the prompter) without stopping the start.
        virtual void warn(const QString& text) = 0;
        // The stored pane and tab arrangement of the window layout, after the last session opened.
        virtual void applyStoredLayout() {}
        // Activates the open document of that file; false when none matches.
        virtual bool activateFile(const QString& path) = 0;
        // The deferred document refresh (window title, documents area, state saving).
        virtual void refreshDocuments() {}
        virtual bool hasOpenDocument() = 0;
        // An empty recording document.
        virtual void newDocument() = 0;
        // Starts recording; the new recording counts as saved, so closing it asks nothing.
        virtual void startRecording() = 0;
    };

    struct StartInputs
    {
        bool safeMode = false;
        // The options "reopenLastSession" and "autoStartRecording" (already off in safe mode).
        bool reopenLastSession = true;
        bool autoStartRecording = false;
        // "record"/"r" on the command line.
        bool recordAsked = false;
        // The positional arguments and the folder that was current when the process started.
        QStringList files;
        QString startFolder;
        // Arguments that were neither a use of an option nor a file name: named in one warning
        // (also in safe mode).
        QStringList ignoredArguments;
    };

    // Without the database or the table of running instances nothing of other instances is
    // restored.
    SessionRestore(Host& host, MarkerDB* database, ProcessTable* instances);

    // The documents of the first show, in order: crash restore, else the command-line files, else
    // the last session (none of them in safe mode); an empty document when none is open; recording
    // at start when asked (not in safe mode).
    void openAtStart(const StartInputs& inputs);

    // Documents of dead instances, newest instance first: an unmodified saved file opens again, a
    // session with unsaved sound is rebuilt from its records. True when anything came back.
    bool restoreCrashedFiles();
    // The named files in the order given (relative ones against startFolder); missing ones are
    // skipped, a file that does not open stops the batch.
    void openCommandLineFiles(const QStringList& files, const QString& startFolder);
    // The files of "mainwindow"/"sessionFiles" (when reopenLastSession is on); the list is emptied
    // first and rebuilt as files open, so a crash while reopening does not repeat it. Returns the
    // number of files opened.
    int reopenSessionFiles(bool reopenLastSession);

private:
    void warnIgnoredArguments(const QStringList& arguments);

    Host& m_host;
    MarkerDB* m_database;
    ProcessTable* m_instances;
};
