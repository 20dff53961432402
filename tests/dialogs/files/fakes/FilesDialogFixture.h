// An engine without devices over its own marker database and temporary folder, with an
// application that opens new documents as sessions and a main window that hands out edit
// progress dialogs; prompter and string table are the test's. Writes sound files with known
// content for the dialogs to open.
#pragma once

#include "dialogs/files/FileProgressDialog.h"

#include "engine/store/database/MarkerDB.h"
#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/control/facade/MainApp.h"
#include "engine/control/facade/MainAppWindow.h"
#include "engine/control/session/FileSession.h"
#include "foundation/StringTable.h"
#include "widgets/Prompter.h"

#include <QPointer>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sndfile.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace FilesDialogTests {

class FakeApp : public MainApp
{
public:
    explicit FakeApp(AppEngine* engine) : engine(engine) {}
    void refreshViews(const char*, const char*, int) override {}
    void newFileWindow() override
    {
        ++newWindows;
        if (!refuseNewWindow)
            engine->createFileSession(true, nullptr, nullptr);
    }
    void notifyPlayerThreadEnded(int) override {}
    bool openMarkerFile(FileMarker*, bool& fileWasClosed) override
    {
        fileWasClosed = false;
        return false;
    }
    bool confirmRequest(MarkerConflictRequest&) override { return true; }
    void applyHotkeys() override {}
    void saveWindowState(void*) override {}
    void restoreWindowState(void*) override {}
    bool showPaneContextMenu(int, const QPoint&, void*, bool) override { return false; }
    bool showWidgetContextMenu(int, const QPoint&, QWidget*, bool) override { return false; }
    std::wstring applicationFolder() override { return std::wstring(); }
    void setContinuousRedraw(bool) override {}

    AppEngine* engine;
    int newWindows = 0;
    bool refuseNewWindow = false;
};

class FakeMainWindow : public FileSessionManager::MainAppWindow
{
public:
    FakeMainWindow() { setInstance(this); }
    ~FakeMainWindow() override { setInstance(nullptr); }
    void inputVolumeChanged() override {}
    void outputVolumeChanged() override {}
    void startUpdateTimer() override {}
    void stopUpdateTimer() override {}
    void updateActions(bool) override {}
    void ltasThreadFinished() override {}
    QMenu* createTabMenu() override { return nullptr; }
    QWindow* drawingWindow() override { return nullptr; }
    double screenRefreshRate() override { return 60.0; }
    bool openFileInWindow(const QString&, int, int) override { return false; }
    void endProgress() override { delete lastProgress.data(); }
    QString actionText(int) override { return QString(); }
    QString menuTitle(int) override { return QString(); }
    WaveViewLoadListener* beginProgress(const QString& title, bool) override
    {
        ++progressDialogs;
        if (listenerOverride)
            return listenerOverride;
        auto* dialog = new FileProgressDialog(FileProgressDialog::EditFile, nullptr, true);
        dialog->setStatusText(title.isEmpty() ? QStringLiteral("Edit file") : title, false);
        lastProgress = dialog;
        return dialog;
    }
    // Handed out instead of a dialog when set (not owned).
    WaveViewLoadListener* listenerOverride = nullptr;
    QPointer<FileProgressDialog> lastProgress;
    int progressDialogs = 0;
};

class RecordingPrompter : public Prompter
{
public:
    QString getSaveFileName(QWidget*, const QString&, const QString&, const QString&) override { return QString(); }
    void information(QWidget*, const QString& title, const QString& text) override { infos << title + QLatin1Char('|') + text; }
    void warning(QWidget*, const QString& title, const QString& text) override { warnings << title + QLatin1Char('|') + text; }
    Answer askOkCancel(QWidget*, const QString& title, const QString& text) override
    {
        infoQuestions << title + QLatin1Char('|') + text;
        return answerYes ? Answer::Ok : Answer::Cancel;
    }
    // The file format's confirmation is a question box.
    Answer askQuestionOkCancel(QWidget*, const QString& title, const QString& text) override
    {
        questions << title + QLatin1Char('|') + text;
        return answerYes ? Answer::Ok : Answer::Cancel;
    }
    QStringList infos;
    QStringList warnings;
    QStringList questions;
    QStringList infoQuestions;
    bool answerYes = true;
};

// A sine of frequency f at amplitude a in every channel (the right channel at half amplitude),
// written with the subtype (SF_FORMAT_PCM_16 ...).
inline bool writeSineWav(const QString& path, int rate, int channels, int frames, double f, int subtype,
                         double a = 0.5)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | subtype;
    SNDFILE* file = sf_open(path.toUtf8().constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    std::vector<float> samples(static_cast<size_t>(frames) * static_cast<size_t>(channels));
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples[static_cast<size_t>(i * channels + c)] =
                static_cast<float>((c == 0 ? a : a / 2) * std::sin(2.0 * M_PI * f * i / rate));
    const sf_count_t written = sf_writef_float(file, samples.data(), frames);
    sf_close(file);
    return written == frames;
}

class FilesDialogFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QStandardPaths::setTestModeEnabled(true);
        ASSERT_TRUE(dir.isValid());
        setPrompter(&prompts);
        db = std::make_unique<MarkerDB>();
        ASSERT_TRUE(db->openOrCreateFileMarkerDB(dir.filePath(QStringLiteral("hxMetaData.db")).toStdWString()));
        engine = std::make_unique<AppEngine>(false, true);
        engine->createImplementation(false, db.get());
        app = std::make_unique<FakeApp>(engine.get());
        engine->setMainApp(app.get());
        engine->deviceOptions().setRecordingTempFolder(dir.filePath(QStringLiteral("temp/")).toStdWString());
    }

    void TearDown() override
    {
        engine.reset();
        app.reset();
        db.reset();
        setPrompter(nullptr);
    }

    // A session with the file opened, or null.
    FileSession* openSession(const QString& name, int rate, int channels, int frames, double f, int subtype)
    {
        const QString path = dir.filePath(name);
        if (!writeSineWav(path, rate, channels, frames, f, subtype))
            return nullptr;
        FileSession* session = engine->createFileSession(true, nullptr, nullptr);
        if (!session->openFile(path.toStdWString(), nullptr))
            return nullptr;
        return session;
    }

    QTemporaryDir dir;
    StringTableQt strings;
    RecordingPrompter prompts;
    FakeMainWindow mainWindow;
    std::unique_ptr<MarkerDB> db;
    std::unique_ptr<AppEngine> engine;
    std::unique_ptr<FakeApp> app;
};

} // namespace FilesDialogTests
