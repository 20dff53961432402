// The main window's side of the documents opened at its first show and of its window state:
// the restore's host over the window's document views and the engine, the inputs of the start
// (options, command line, safe mode) and the open documents' files for the "mainwindow" group.
// GUI thread.
#pragma once

#include "app/restore/SessionRestore.h"

class AppEngine;
class MainWindow;

class MainWindowRestore : public SessionRestore::Host
{
public:
    MainWindowRestore(MainWindow& window, AppEngine* engine);

    bool openFile(const QString& path, int index, int count) override;
    void closeProgress() override;
    bool restoreCrashedSession(const CrashedSession& session) override;
    void warn(const QString& text) override;
    // The pane and tab arrangement of the display options' window layout, over the reopened files.
    void applyStoredLayout() override;
    bool activateFile(const QString& path) override;
    void refreshDocuments() override;
    bool hasOpenDocument() override;
    void newDocument() override;
    void startRecording() override;

    // The documents of the first show (restore, command-line files or last session, an empty
    // document, recording at start), with the wait cursor.
    static void openStartDocuments(MainWindow& window);
    // The documents of crashed instances alone, for a marker database that became usable after
    // the first show.
    static void restoreCrashedDocuments(MainWindow& window);
    // Writes the "mainwindow" group from the window and its open documents (their files in tab
    // order), and their pane and tab arrangement into the display options' window layout, which
    // the settings file keeps at exit.
    static void saveWindowState(MainWindow& window);
    static void saveWindowState(MainWindow& window, AppEngine* engine);

private:
    MainWindow& m_window;
    AppEngine* m_engine;
};
