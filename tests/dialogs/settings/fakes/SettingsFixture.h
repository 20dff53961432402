// The settings window's pages over a real engine without devices: its own marker database and
// temporary folder, the program's profile lists from the embedded defaults, the options record
// reachable by options listeners, the analysis views' display modes, a settings store in the
// temporary folder, a prompter that answers in place of the boxes and a host that records what
// the pages ask of the main window.
#pragma once

#include "dialogs/settings/SettingsPageHost.h"
#include "engine/store/database/MarkerDB.h"
#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/control/facade/MainApp.h"
#include "engine/control/session/FileSession.h"
#include "foundation/StringTable.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options-gui/ProgramObjects.h"
#include "views/AnalyzerDisplayModes.h"
#include "widgets/Prompter.h"

#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <sndfile.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace SettingsFakes {

// These fakes stand between the settings pages and the rest of the program: pages act on a real
// engine, and what they ask of the main window or the user lands in counters, lists and preset
// answers that a test reads or sets. Host and OptionsAccess install themselves on construction and
// withdraw on destruction, while the prompter is set in SetUp and removed in TearDown. SetUp
// builds from the database up to the engine, the app and the options access; TearDown goes the
// other way where pointers demand it. The session helpers need the engine, so they work between
// those two calls.
class FakeApp : public MainApp
{
public:
    explicit FakeApp(AppEngine* engine) : engine(engine) {}
    void refreshViews(const char*, const char*, int) override {}
    // Opens an empty session in the engine with the same arguments as the fixture's
    // openEmptySession.
    void newFileWindow() override { engine->createFileSession(true, nullptr, nullptr); }
    void notifyPlayerThreadEnded(int) override {}
    bool openMarkerFile(FileMarker*, bool& fileWasClosed) override
    {
        fileWasClosed = false;
        return false;
    }
    bool confirmRequest(MarkerConflictRequest&) override { return true; }
    void applyHotkeys() override { ++hotkeyApplications; }
    void saveWindowState(void*) override {}
    void restoreWindowState(void*) override {}
    bool showPaneContextMenu(int, const QPoint&, void*, bool) override { return false; }
    bool showWidgetContextMenu(int, const QPoint&, QWidget*, bool) override { return false; }
    std::wstring applicationFolder() override { return std::wstring(); }
    void setContinuousRedraw(bool) override {}

    AppEngine* engine;
    int hotkeyApplications = 0;
};

// Options listeners find the engine's record through this while it is installed.
class OptionsAccess : public Options::EngineOptionsAccess
{
public:
    // Installs itself globally while keeping a reference to the engine, so it must be destroyed
    // before that engine.
    explicit OptionsAccess(AppEngine& engine) : engine(engine) { install(this); }
    ~OptionsAccess() override { install(nullptr); }
    // Hands out the address of the engine's own record, so a listener sees at once what a test
    // changed through options().
    Options::BrisantoGraphOptions* engineOptions() override { return &engine.options(); }
    AppEngine& engine;
};

class Host : public SettingsPageHost
{
public:
    Host() { install(this); }
    ~Host() override { install(nullptr); }
    void updateActions() override { ++updatePasses; }
    QAction* actionById(Commands::Id) override { return nullptr; }
    void openHelpPage(const QString& page) override { helpPages << page; }
    void saveUserSettings() override { ++settingsSaves; }
    void rebuildToolbars() override { ++toolbarRebuilds; }
    void rebuildMenus() override { ++menuRebuilds; }
    void applyAnalysisUpdateRate() override { ++rateApplications; }
    void showFolder(const QString& folder) override { shownFolders << folder; }
    LanguageKind currentLanguage() override { return language; }
    // The name is built from the enum's number, so it needs no translation: a kind with the value
    // 2 is called "Language 2".
    QString languageName(LanguageKind kind) override
    {
        return QStringLiteral("Language %1").arg(static_cast<int>(kind));
    }
    // Counts a switch even when the language set is the one already in use.
    void setLanguage(LanguageKind kind) override
    {
        language = kind;
        ++languageSwitches;
    }

    int toolbarRebuilds = 0;
    int menuRebuilds = 0;
    int rateApplications = 0;
    QStringList shownFolders;
    LanguageKind language = LanguageKind::English;
    int languageSwitches = 0;
    int updatePasses = 0;
    int settingsSaves = 0;
    QStringList helpPages;
};

class Answers : public Prompter
{
public:
    QString getSaveFileName(QWidget*, const QString&, const QString&, const QString&) override { return QString(); }
    void information(QWidget*, const QString&, const QString&) override {}
    void warning(QWidget*, const QString&, const QString& text) override { warnings << text; }
    // Title and text are kept in one entry with a bar between them, so "Reset" and "Go on?" are
    // recorded as "Reset|Go on?".
    bool question(QWidget*, const QString& title, const QString& text) override
    {
        questions << title + QLatin1Char('|') + text;
        return answerYes;
    }
    // A runner receives the dialog itself and can work its controls without an event loop; its
    // return value becomes the dialog's result. Without one the result is 0, the value of
    // QDialog::Rejected.
    int runDialog(QDialog& dialog) override { return runner ? runner(dialog) : 0; }
    // An invalid colour answers as a cancelled colour dialog.
    QColor getColor(QWidget*, const QColor&, const QString&) override { return colourAnswer; }

    QStringList questions;
    QStringList warnings;
    QColor colourAnswer;
    bool answerYes = true;
    std::function<int(QDialog&)> runner;
};

// Stops a running timer and delivers its timeout, as if its interval had passed.
inline void fire(QTimer& timer)
{
    // A fatal assertion leaves just this function: with an idle timer no timeout is delivered, but
    // the calling test runs on.
    ASSERT_TRUE(timer.isActive()) << "the timer is not running";
    // Stopped before the delivery, so that a slot which starts the timer again leaves it running.
    timer.stop();
    // The signal is private to QTimer and cannot be emitted from here, so it is invoked by name.
    QMetaObject::invokeMethod(&timer, "timeout");
}

class SettingsFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QStandardPaths::setTestModeEnabled(true);
        ASSERT_TRUE(dir.isValid());
        // The path counts for QSettings objects made afterwards, so it has to be set before the
        // first one is used.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath(QStringLiteral("config")));
        QSettings().clear();
        ASSERT_TRUE(objects.loadDefaultSettings());
        setPrompter(&answers);
        AnalyzerDisplayModes::installProvider();
        db = std::make_unique<MarkerDB>();
        ASSERT_TRUE(db->openOrCreateFileMarkerDB(dir.filePath(QStringLiteral("hxMetaData.db")).toStdWString()));
        engine = std::make_unique<AppEngine>(false, true);
        // The engine gets a plain pointer; the fixture keeps ownership, and the database has to
        // outlive the engine.
        engine->createImplementation(false, db.get());
        // App and engine point at each other: the app is built with the finished engine, which is
        // then told about the app.
        app = std::make_unique<FakeApp>(engine.get());
        engine->setMainApp(app.get());
        engine->deviceOptions().setRecordingTempFolder(dir.filePath(QStringLiteral("temp/")).toStdWString());
        engine->deviceOptions().setInputSamplingRate(44100);
        access = std::make_unique<OptionsAccess>(*engine);
    }

    // GoogleTest calls this even after a failed assertion in SetUp; resetting a pointer that was
    // never filled does nothing.
    void TearDown() override
    {
        // The access refers to the engine and goes first; the engine follows, ahead of the app and
        // the database whose pointers it was given.
        access.reset();
        engine.reset();
        app.reset();
        db.reset();
        setPrompter(nullptr);
    }

    Options::BrisantoGraphOptions& options() { return engine->options(); }

    // An empty current recording, so that update requests are committed and options listeners told.
    FileSession* openEmptySession() { return engine->createFileSession(true, nullptr, nullptr); }

    // A recording of a sine at the rate, opened as the current session; null on failure.
    FileSession* openSession(int rate, int frames)
    {
        // The name depends on the rate alone: 44100 gives tone44100.wav, and a second call at that
        // rate writes the same file again.
        const QString path = dir.filePath(QStringLiteral("tone%1.wav").arg(rate));
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open(path.toUtf8().constData(), SFM_WRITE, &info);
        if (!file)
            return nullptr;
        // With one channel a frame is one sample. The tone swings to half of full scale at 220 Hz,
        // so at 44100 frames per second one period takes about 200 frames.
        std::vector<float> samples(static_cast<size_t>(frames));
        for (int i = 0; i < frames; ++i)
            samples[static_cast<size_t>(i)] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * 220.0 * i / rate));
        sf_writef_float(file, samples.data(), frames);
        // Closing completes the header and the data on disk, so it must come before the engine
        // opens the file.
        sf_close(file);
        FileSession* session = engine->createFileSession(true, nullptr, nullptr);
        return session->openFile(path.toStdWString(), nullptr) ? session : nullptr;
    }

    // Declared first and thus destroyed last, so the folder is still there while the members below
    // are torn down.
    QTemporaryDir dir;
    StringTableQt strings;
    ProgramObjects objects;
    Answers answers;
    Host host;
    std::unique_ptr<MarkerDB> db;
    std::unique_ptr<AppEngine> engine;
    std::unique_ptr<FakeApp> app;
    std::unique_ptr<OptionsAccess> access;
};

} // namespace SettingsFakes
