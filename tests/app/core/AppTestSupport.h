// Shared helpers of the application tests: a prompter that answers instead of showing dialogs,
// a document view that stands in for the view controller, and an engine with its own marker
// database in a temporary folder.
#pragma once

#include "app/core/AppEngineOptionsAccess.h"
#include "app/core/MainWindow.h"

#include "engine/store/database/MarkerDB.h"
#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/control/facade/MainApp.h"
#include "engine/control/facade/MainView.h"
#include "engine/control/session/FileSession.h"
#include "widgets/Prompter.h"

#include <QDialog>
#include <QDir>
#include <QObject>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace AppTest {

// The environment of the program run as a child process: its configuration, data, cache and
// temporary folders inside home, no display, and an Exit as soon as start-up is done.
inline QProcessEnvironment programEnvironment(const QTemporaryDir& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* folder : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "TMPDIR"}) {
        const QString path = home.filePath(QString::fromLatin1(folder));
        QDir().mkpath(path);
        env.insert(QString::fromLatin1(folder), path);
    }
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QD_EXIT_AFTER_START"), QStringLiteral("1"));
    return env;
}

struct Shown
{
    QString kind;
    QString title;
    QString text;
};

class FakePrompter : public Prompter
{
public:
    FakePrompter() { setPrompter(this); }
    ~FakePrompter() override { setPrompter(nullptr); }

    QString getSaveFileName(QWidget*, const QString&, const QString&, const QString&) override { return QString(); }
    void information(QWidget*, const QString& title, const QString& text) override
    {
        shown.push_back({QStringLiteral("information"), title, text});
    }
    void warning(QWidget*, const QString& title, const QString& text) override
    {
        shown.push_back({QStringLiteral("warning"), title, text});
    }
    void critical(QWidget*, const QString& title, const QString& text) override
    {
        shown.push_back({QStringLiteral("critical"), title, text});
    }
    bool question(QWidget*, const QString& title, const QString& text) override
    {
        shown.push_back({QStringLiteral("question"), title, text});
        return answer;
    }
    QStringList getOpenFileNames(QWidget*, const QString&, const QString& folder, const QString&) override
    {
        openFolders.push_back(folder);
        return filesToOpen;
    }
    Answer askOkCancel(QWidget*, const QString& title, const QString& text) override
    {
        shown.push_back({QStringLiteral("okCancel"), title, text});
        return okCancel;
    }
    Answer askQuestionOkCancel(QWidget*, const QString& title, const QString& text) override
    {
        shown.push_back({QStringLiteral("questionOkCancel"), title, text});
        return okCancel;
    }
    QString getSaveFileNameWithFilter(QWidget*, const QString& caption, const QString&, const QString& filters,
                                      QString* selected) override
    {
        shown.push_back({QStringLiteral("save"), caption, saveAsPath});
        // The type the user picks in the dialog's type box, as the dialog reports it.
        if (selected && !saveAsType.isEmpty())
            for (const QString& filter : filters.split(QStringLiteral(";;")))
                if (filter.startsWith(saveAsType))
                    *selected = filter;
        return saveAsPath;
    }
    Answer askYesNoCancel(QWidget*, const QString& title, const QString& text) override
    {
        shown.push_back({QStringLiteral("yesNoCancel"), title, text});
        return yesNoCancel;
    }
    // Modal dialogs: recorded by their object name and answered by answerDialog (rejected
    // without one), never shown.
    int runDialog(QDialog& dialog) override
    {
        shown.push_back({QStringLiteral("dialog"), dialog.objectName(), dialog.windowTitle()});
        return answerDialog ? answerDialog(dialog) : int(QDialog::Rejected);
    }

    std::vector<Shown> shown;
    QStringList filesToOpen;
    // The folder each open-file dialog started in.
    QStringList openFolders;
    Answer okCancel = Answer::Cancel;
    bool answer = true;
    std::function<int(QDialog&)> answerDialog;
    // The save-as dialog's answer (empty: cancelled) and the answer to save-changes questions.
    QString saveAsPath;
    // The start of the type chosen in the save-as dialog ("Flac"); empty: the type it proposed.
    QString saveAsType;
    Answer yesNoCancel = Answer::Cancel;
};

// The document view controller's part that the main window uses: an object in the document
// area and the session's MainView.
class FakeDocument : public QObject, public MainView
{
public:
    FakeDocument(QObject* parent, FileSession* s) : QObject(parent), session(s) { session->setMainView(this); }
    ~FakeDocument() override
    {
        if (session && session->mainView() == this)
            session->setMainView(nullptr);
    }

    TQViewBase* viewBase() override { return nullptr; }
    void invalidateLayoutSize() override {}
    bool commitChangesAndUpdateViews(bool) override { return true; }
    int noteAreaWidth(bool) override { return 0; }
    bool captureArea(const int&, QRect&, bool) override { return false; }
    void activateWindow() override {}
    void sliderChangeCommitted(bool) override {}
    void slidersChanged() override {}
    void slidersChanged2() override {}
    bool closeWindow() override { return true; }
    void applyDisplayOptions() override {}
    void applyDisplayOptionsAndRepaint() override {}
    void documentStateChanged() override {}
    bool queryFlag15() override { return false; }
    void frequencyAxisChanged(bool) override {}
    void updateCommandStates() override {}
    bool query18() override { return false; }
    MultiOpenGLWindow* paneHost() override { return nullptr; }
    int query20() override { return 0; }
    void onRecordingStarted() override {}
    void onRecordingStopped() override {}
    bool askSaveChanges() override { return false; }
    void repaintAll() override {}
    void highlightSliders() override {}
    void setContextPane(QObject*) override {}
    bool queryClose() override { return allowClose; }

    FileSession* session;
    bool allowClose = true;
};

// The application object's part the engine reaches, without dialogs. With a main window attached
// it passes on to the window what the application object passes on (a new document, a layout
// refresh, the hotkeys, continuous redraw), as the program does.
class QuietMainApp : public MainApp
{
public:
    void refreshViews(const char*, const char*, int) override
    {
        if (window)
            window->applyLayoutChange();
    }
    void newFileWindow() override
    {
        if (window)
            window->OnFileNew();
    }
    void notifyPlayerThreadEnded(int) override {}
    bool openMarkerFile(FileMarker*, bool&) override { return false; }
    bool confirmRequest(MarkerConflictRequest& request) override
    {
        request.keepFileVersion = true;
        return true;
    }
    void applyHotkeys() override
    {
        if (window)
            window->applyHotkeys();
    }
    void saveWindowState(void*) override {}
    void restoreWindowState(void*) override {}
    bool showPaneContextMenu(int, const QPoint&, void*, bool) override { return false; }
    bool showWidgetContextMenu(int, const QPoint&, QWidget*, bool) override { return false; }
    std::wstring applicationFolder() override { return std::wstring(); }
    void setContinuousRedraw(bool on) override
    {
        if (window)
            window->setContinuousRedraw(on);
    }

    MainWindow* window = nullptr;
};

// A main window over an engine of its own, with fake document views.
class WindowFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        db = std::make_unique<MarkerDB>();
        ASSERT_TRUE(db->openOrCreateFileMarkerDB(dir.filePath(QStringLiteral("hxMetaData.db")).toStdWString()));
        engine = std::make_unique<AppEngine>(false, true);
        ASSERT_EQ(AppEngine::global(), engine.get());
        engine->createImplementation(false, db.get());
        // As the program does: from here on options-change listeners list themselves.
        optionsAccess = std::make_unique<AppEngineOptionsAccess>(*engine);
        engine->setMainApp(&mainApp);
        engine->deviceOptions().setRecordingTempFolder(dir.filePath(QStringLiteral("temp/")).toStdWString());
        window = std::make_unique<MainWindow>();
        mainApp.window = window.get();
        window->initAfterConstruction();
        window->setDocumentViewFactory([this](QWidget* parent, FileSession* model) {
            FileSession* session = engine->createFileSession(true, model, nullptr);
            auto* document = new FakeDocument(parent, session);
            documents.push_back(document);
            return MainWindow::DocumentView{document, session};
        });
    }

    void TearDown() override
    {
        mainApp.window = nullptr;
        window.reset();
        optionsAccess.reset();
        engine.reset();
        db.reset();
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    FakePrompter prompts;
    QuietMainApp mainApp;
    std::unique_ptr<MarkerDB> db;
    std::unique_ptr<AppEngine> engine;
    std::unique_ptr<AppEngineOptionsAccess> optionsAccess;
    std::unique_ptr<MainWindow> window;
    std::vector<QPointer<FakeDocument>> documents;
};

// A short mono sine recording.
bool writeWav(const QString& path);

} // namespace AppTest
