// The main window's reactions: bursts of device notifications, power notifications, the level
// meter's restart timer, full screen, the profile hotkeys, the stop before the open dialog and
// the retranslation of every menu text.
#include "../core/AppTestSupport.h"

#include "app/window/WindowStatusBar.h"
#include "app/window/WindowToolBars.h"

#include "engine/control/facade/EngineListeners.h"
#include "engine/control/facade/AppEngineImplementation.h"
#include "engine/control/facade/EngineInternals.h"
#include "foundation/Log.h"
#include "foundation/SystemMonitor.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/CommandIds.h"
#include "options-gui/HotkeyTable.h"
#include "options-gui/ProgramObjects.h"
#include "options/SearchHistoryData.h"
#include "options/SettingsSchema.h"
#include "options/ToolbarTable.h"
#include "render/MdiParentWidget.h"
#include "machine/SystemMessageWindow.h"
#include "system/fakes/FakeDeviceSource.h"
#include "system/fakes/PrivateSystemBus.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QThread>
#include <QToolBar>
#include <QTranslator>
#include <QWidgetAction>

#include <atomic>

namespace NotificationsTestDetail {

void settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
}

int linesIn(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return int(file.readAll().count('\n'));
}

class LevelResets : public InputLevelListener
{
public:
    void onInputLevel(float average, float, int64_t) override
    {
        if (average < 0.0f)
            ++resets;
    }
    std::atomic<int> resets{0};
};

// Answers the open dialog after noting whether the level meter had been reset (the engine's
// stop) by then.
class OpenDialogWatch : public AppTest::FakePrompter
{
public:
    explicit OpenDialogWatch(const LevelResets& levels) : levels(levels) {}
    QStringList getOpenFileNames(QWidget*, const QString&, const QString&, const QString&) override
    {
        resetsWhenAsked = levels.resets;
        ++asked;
        return {};
    }
    const LevelResets& levels;
    int resetsWhenAsked = -1;
    int asked = 0;
};

// Marks every translated string.
class MarkingTranslator : public QTranslator
{
public:
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char*, int) const override
    {
        return QStringLiteral("[%1]%2").arg(QLatin1String(context), QString::fromUtf8(sourceText));
    }
};

SettingsSchema linearScaleProfile()
{
    SettingsSchema schema;
    schema.included = int64_t(1) << 0;
    EXPECT_TRUE(schema.profile.loadFromString(L"<Profile><LinLog scaleMode=\"0\"/></Profile>"));
    return schema;
}

class NotificationsFixture : public AppTest::WindowFixture
{
protected:
    void SetUp() override
    {
        savedRows = ToolbarTable::instance().rows;
        savedHotkeys = HotkeyTable::instance();
        WindowFixture::SetUp();
    }
    void TearDown() override
    {
        WindowFixture::TearDown();
        ToolbarTable::instance().rows = savedRows;
        HotkeyTable::instance() = savedHotkeys;
        if (settingsProfileManager == &objects.settingsProfiles)
            settingsProfileManager = nullptr;
    }
    QAction* action(const wchar_t* id) const { return window->actionById(commandIndexOf(id)); }

    ProgramObjects objects;
    std::vector<ToolbarTable::Row> savedRows;
    HotkeyTable::HotkeyTableInstance savedHotkeys;
};

} // namespace NotificationsTestDetail

namespace NtDetail = NotificationsTestDetail;
using MainWindowNotifications = NtDetail::NotificationsFixture;

TEST_F(MainWindowNotifications, FiveDeviceNotificationsWithinASecondGiveOneHandlingAfterTheLast)
{
    // The engine asks its device scanner whether the device list changed; this one counts its
    // runs and answers "unchanged".
    const QString counter = path(QStringLiteral("scans.txt"));
    const QString scanner = path(QStringLiteral("scanner.sh"));
    {
        QFile script(scanner);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\necho scan >> '%1'\nexit 1\n").arg(counter).toUtf8());
    }
    QFile::setPermissions(scanner, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EngineInternals::implementationOf(*engine)->setDeviceScannerPath(scanner);

    // The platform's monitor reaches the window as the process-wide client.
    ASSERT_EQ(SystemMonitor::client(), window.get());
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    for (int i = 0; i < 5; ++i) {
        SystemMonitor::client()->onDevicesChanged();
        last = clock.elapsed();
        if (i < 4)
            NtDetail::settle(200);
    }
    ASSERT_LT(last, 1000);
    NtDetail::settle(1000);
    EXPECT_EQ(NtDetail::linesIn(counter), 0) << "nothing is handled while the burst may go on";
    EXPECT_TRUE(window->deviceChangePending());
    while (NtDetail::linesIn(counter) == 0 && clock.elapsed() < last + 8000)
        NtDetail::settle(20);
    EXPECT_EQ(NtDetail::linesIn(counter), 1);
    // Qt's coarse timers may fire up to 5 % early.
    EXPECT_GE(clock.elapsed() - last, 1500 * 95 / 100 - 5);
    NtDetail::settle(300);
    EXPECT_EQ(NtDetail::linesIn(counter), 1);
    EXPECT_FALSE(window->deviceChangePending());
}

TEST_F(MainWindowNotifications, PowerNotificationsAreLoggedAndSuspendStopsTheEngine)
{
    Logger& log = Logger::instance();
    const int savedLevel = log.level();
    log.setLevel(LogMessage);
    NtDetail::LevelResets levels;
    engine->addLevelListener(&levels);

    struct Case
    {
        std::uint32_t kind;
        const wchar_t* lastLine;
        bool stops;
    };
    const Case cases[] = {
        {SystemMonitor::POWER_STATE, L"Received power event 0:POWER_STATE", false},
        {7, L"Received power event 7:unknown", false},
        {SystemMonitor::SUSPEND, L"Processed suspend event", true},
        {SystemMonitor::RESUME, L"Processed resume event", false},
    };
    for (const Case& c : cases) {
        const int before = levels.resets;
        window->onPowerStateChanged(c.kind);
        EXPECT_EQ(log.lastText(), std::wstring(c.lastLine)) << c.kind;
        EXPECT_EQ(levels.resets > before, c.stops) << c.kind;
    }
    engine->removeLevelListener(&levels);
    log.setLevel(savedLevel);
}

// The main window's own monitor on a private bus standing in for the system bus.
class MainWindowOnSystemBus : public NtDetail::NotificationsFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.started()) << "dbus-daemon could not be started";
        savedAddress = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", bus.address().toUtf8());
        NotificationsFixture::SetUp();
    }
    void TearDown() override
    {
        NotificationsFixture::TearDown();
        if (savedAddress.isNull())
            qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
        else
            qputenv("DBUS_SYSTEM_BUS_ADDRESS", savedAddress);
    }
    PrivateSystemBus bus;
    QByteArray savedAddress;
};

TEST_F(MainWindowOnSystemBus, SleepStopsTheEngineAndWakingReopensMidi)
{
    Logger& log = Logger::instance();
    const int savedLevel = log.level();
    log.setLevel(LogMessage);
    NtDetail::LevelResets levels;
    engine->addLevelListener(&levels);
    // The window took its sleep delay lock at set-up.
    ASSERT_TRUE(waitUntil([&] { return bus.login1().locksHeld() == 1; }));

    const int before = levels.resets;
    bus.sendPrepareForSleep(true);
    ASSERT_TRUE(waitUntil([&] { return log.lastText() == L"Processed suspend event"; }));
    EXPECT_GT(levels.resets, before) << "playback and recording were stopped";
    EXPECT_TRUE(waitUntil([&] { return bus.login1().locksHeld() == 0; }));

    bus.sendPrepareForSleep(false);
    // The resume handling opens MIDI, then says it is done.
    ASSERT_TRUE(waitUntil([&] { return log.lastText() == L"Processed resume event"; }));
    EXPECT_TRUE(waitUntil([&] { return bus.login1().locksHeld() == 1; }));

    bus.sendUPowerChange(QStringLiteral("OnBattery"), false);
    EXPECT_TRUE(waitUntil([&] { return log.lastText() == L"Received power event 0:POWER_STATE"; }));
    engine->removeLevelListener(&levels);
    log.setLevel(savedLevel);
}

TEST_F(MainWindowNotifications, ASoundCardPluggedInAndOutGivesOneDeviceCheck)
{
    const QString counter = path(QStringLiteral("scans.txt"));
    const QString scanner = path(QStringLiteral("scanner.sh"));
    {
        QFile script(scanner);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\necho scan >> '%1'\nexit 1\n").arg(counter).toUtf8());
    }
    QFile::setPermissions(scanner, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EngineInternals::implementationOf(*engine)->setDeviceScannerPath(scanner);

    // The records come the way udev hands them to the monitor.
    auto source = std::make_unique<FakeDeviceSource>();
    FakeDeviceSource* kernel = source.get();
    media::SystemMessageWindow monitor(std::move(source), QString());
    kernel->send(QStringLiteral("add"), QStringLiteral("sound"));
    kernel->send(QStringLiteral("add"), QStringLiteral("usb"));
    NtDetail::settle(300);
    kernel->send(QStringLiteral("remove"), QStringLiteral("sound"));
    ASSERT_TRUE(waitUntil([&] { return window->deviceChangePending(); }));
    EXPECT_TRUE(waitUntil([&] { return NtDetail::linesIn(counter) == 1; }, 8000));
    NtDetail::settle(1800);
    EXPECT_EQ(NtDetail::linesIn(counter), 1);
    EXPECT_FALSE(window->deviceChangePending());
}

TEST_F(MainWindowNotifications, LevelMeterTimerRunsOnceAndCanBeStopped)
{
    window->startUpdateTimer();
    EXPECT_TRUE(window->levelMeterTimerActive());
    window->stopUpdateTimer();
    EXPECT_FALSE(window->levelMeterTimerActive());
    window->startUpdateTimer();
    NtDetail::settle(250);
    EXPECT_FALSE(window->levelMeterTimerActive()) << "the timer stops when it fires";
}

TEST_F(MainWindowNotifications, FullScreenHidesTheBarsAndLeavingItBringsBackWhatIsSwitchedOn)
{
    ToolbarTable::Row row;
    row.emplace_back(commandIndexOf(L"ID_TOOLS_ZOOMIN"));
    ToolbarTable::instance().rows = {row};
    Options::WindowLayout& layout = engine->options().windowLayout;
    layout.fullScreen = false;
    layout.setVisibilityBit(Options::WindowLayout::StatusBarBit, true);
    window->createToolBars();
    window->statusBarHost()->createStatusBar();
    window->connectActions();
    window->show();
    auto toolbars = [&]() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList names;
        // The window's own toolbars, not those inside its docks.
        for (QToolBar* t : window->findChildren<QToolBar*>()) {
            if (t->objectName().startsWith(QStringLiteral("ToolBar")))
                names << t->objectName();
        }
        return names.join(QLatin1Char(',')).toStdString();
    };
    ASSERT_EQ(toolbars(), "ToolBar0");
    MyTabBar& tabs = window->documentContainer()->firstBar;

    struct Step
    {
        bool statusBarOn;
        bool fullScreen;
        bool statusBarShown;
    };
    // Off again with the status bar switched off: it stays hidden.
    const Step steps[] = {{true, true, false}, {true, false, true}, {false, true, false}, {false, false, false}};
    for (const Step& s : steps) {
        layout.setVisibilityBit(Options::WindowLayout::StatusBarBit, s.statusBarOn);
        action(L"ID_VIEW_FULLSCREEN")->trigger();
        EXPECT_EQ(layout.fullScreen, s.fullScreen);
        EXPECT_EQ(window->isFullScreen(), s.fullScreen);
        EXPECT_EQ(window->menuBar()->isHidden(), s.fullScreen);
        EXPECT_EQ(tabs.isHidden(), s.fullScreen);
        EXPECT_EQ(toolbars(), s.fullScreen ? "" : "ToolBar0");
        QStatusBar* bar = window->statusBarHost()->statusBarWidget();
        EXPECT_EQ(bar && !bar->isHidden(), s.statusBarShown);
    }
}

TEST_F(MainWindowNotifications, ProfileHotkeysApplyTheirProfileAndARowOfADeletedProfileIsSkipped)
{
    settingsProfileManager = &objects.settingsProfiles;
    objects.settingsProfiles.profiles[L"Choir"] = NtDetail::linearScaleProfile();
    objects.settingsProfiles.profiles[L"Solo"] = NtDetail::linearScaleProfile();
    HotkeyTable::HotkeyTableInstance& table = HotkeyTable::instance();
    table.clear();
    table.setDefaultRowCommands();
    table.assignProfileRow(L"Choir");
    table.assignProfileRow(L"Solo");
    table.assignProfileRow(L"Gone");
    const int choir = table.profileRow(L"Choir");
    const int solo = table.profileRow(L"Solo");
    const int gone = table.profileRow(L"Gone");
    table.key(choir, 0) = QKeySequence(QStringLiteral("Ctrl+Alt+1"));
    table.key(solo, 0) = QKeySequence(QStringLiteral("Ctrl+Alt+2"));
    table.key(gone, 0) = QKeySequence(QStringLiteral("Ctrl+Alt+3"));

    std::vector<int64_t> applied;
    window->applyProfile = [&](const SettingsSchema& chosen) { applied.push_back(chosen.included); };
    window->applyHotkeys();
    window->applyHotkeys(); // a second application gives no second connection

    QAction* choirAction = window->actionById(table.rowCommand[std::size_t(choir)]);
    QAction* soloAction = window->actionById(table.rowCommand[std::size_t(solo)]);
    QAction* goneAction = window->actionById(table.rowCommand[std::size_t(gone)]);
    ASSERT_TRUE(choirAction && soloAction && goneAction);
    EXPECT_EQ(choirAction->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+1")));
    EXPECT_EQ(choirAction->data().toInt(), choir);
    EXPECT_TRUE(window->actions().contains(choirAction)) << "the keys work wherever the focus is";
    EXPECT_TRUE(goneAction->shortcut().isEmpty()) << "a row of a profile that does not exist is skipped";
    // The window offers every profile action (they are made with the window's actions); a skipped
    // row's action simply has no key and applies nothing.

    choirAction->trigger();
    EXPECT_EQ(applied.size(), 1u);
    goneAction->trigger();
    EXPECT_EQ(applied.size(), 1u);

    // Solo is deleted after its keys were given out: its action loses the key, so the key is free
    // for another command, and triggering the action applies nothing.
    objects.settingsProfiles.profiles.erase(L"Solo");
    window->applyHotkeys();
    EXPECT_TRUE(soloAction->shortcut().isEmpty());
    soloAction->trigger();
    EXPECT_EQ(applied.size(), 1u);
    choirAction->trigger();
    EXPECT_EQ(applied.size(), 2u);
}

TEST_F(MainWindowNotifications, OpenStopsPlaybackAndRecordingBeforeItsDialog)
{
    NtDetail::LevelResets levels;
    engine->addLevelListener(&levels);
    NtDetail::OpenDialogWatch watch(levels);
    window->OnFileOpen();
    EXPECT_EQ(watch.asked, 1);
    EXPECT_GE(watch.resetsWhenAsked, 1) << "the engine stopped before the dialog";
    engine->removeLevelListener(&levels);
}

TEST_F(MainWindowNotifications, OptionRecordingAndMarkerNotificationsReachTheWindow)
{
    // Each notification runs the update pass: the full-screen check mark follows its option.
    QAction* fullScreen = action(L"ID_VIEW_FULLSCREEN");
    ASSERT_NE(fullScreen, nullptr);
    Options::WindowLayout& layout = engine->options().windowLayout;
    layout.fullScreen = true;
    EngineInternals::implementationOf(*engine)->notifyRecordingStatus(true);
    EXPECT_TRUE(fullScreen->isChecked());
    EXPECT_TRUE(action(L"ID_SOUNDGENERATOR_RECORD")->isCheckable());

    // An option change also gives out the hotkey table's keys again.
    layout.fullScreen = false;
    HotkeyTable::HotkeyTableInstance& table = HotkeyTable::instance();
    table.setDefaultRowCommands();
    int exitRow = -1;
    for (int row = 0; row < HotkeyTable::RowCount && exitRow < 0; ++row) {
        if (table.rowCommand[std::size_t(row)] == commandIndexOf(L"ID_APP_EXIT"))
            exitRow = row;
    }
    ASSERT_GE(exitRow, 0);
    table.key(exitRow, 0) = QKeySequence(QStringLiteral("Ctrl+Alt+Q"));
    engine->options().notifyOptionsChanged(nullptr);
    EXPECT_FALSE(fullScreen->isChecked());
    EXPECT_EQ(action(L"ID_APP_EXIT")->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+Q")));

    // Without a document view the marker notifications leave the delete command as it is.
    QAction* deleteMarker = action(L"ID_MARKER_DELETE");
    deleteMarker->setEnabled(true);
    engine->notifyMarkersChanged();
    EXPECT_TRUE(deleteMarker->isEnabled());
}

TEST(MainWindowLanguage, ALanguageChangeRetranslatesEveryMenuTextTipAndTitleButTheFixedOnes)
{
    MainWindow window;
    window.initAfterConstruction();
    NtDetail::MarkingTranslator translator;
    QCoreApplication::installTranslator(&translator);
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(&window, &change);

    auto translated = [](const QString& text) { return text.startsWith(QLatin1Char('[')); };
    const QStringList fixed = {QStringLiteral("Edit Translation"), QStringLiteral("Reload Translation")};
    int texts = 0;
    for (int command = 0; command <= MainWindowBase::LastActionCommand; ++command) {
        const QAction* a = window.actionById(command);
        if (!a)
            continue;
        const QString name = QString::fromStdWString(commandIdName(command));
        if (fixed.contains(a->text()) || a->text().startsWith(QStringLiteral("SelectProfile"))) {
            EXPECT_TRUE(a->statusTip().isEmpty() || translated(a->statusTip())) << name.toStdString();
            continue;
        }
        if (!a->text().isEmpty()) {
            ++texts;
            EXPECT_TRUE(translated(a->text())) << name.toStdString() << ": " << a->text().toStdString();
        }
        if (!a->statusTip().isEmpty()) {
            EXPECT_TRUE(translated(a->statusTip())) << name.toStdString() << ": " << a->statusTip().toStdString();
        }
    }
    EXPECT_GT(texts, 200);
    for (QAction* menu : window.menuBar()->actions())
        EXPECT_TRUE(translated(menu->text())) << menu->text().toStdString();
    for (int kind = 1; kind <= MainWindowBase::ContextMenuKinds; ++kind) {
        QMenu* menu = window.contextMenu(kind);
        if (!menu || menu->actions().isEmpty())
            continue;
        auto* title = qobject_cast<QWidgetAction*>(menu->actions().first());
        auto* label = title ? qobject_cast<QLabel*>(title->defaultWidget()) : nullptr;
        if (label) {
            EXPECT_TRUE(translated(label->text())) << kind << ": " << label->text().toStdString();
        }
    }
    EXPECT_EQ(window.actionById(commandIndexOf(L"ID_APP_ABOUT"))->text(), QStringLiteral("[MainWindow]&About Quorindel"));
    QCoreApplication::removeTranslator(&translator);
}

namespace NotificationsTestDetail {

class MarkerNotices : public FileMarkerListener
{
public:
    void onMarkersChanged() override { ++changes; }
    int changes = 0;
};

} // namespace NotificationsTestDetail

// The marker-kind commands toggle one kind each; show-all hides every kind while any is shown
// and shows them all otherwise. Each change reaches the marker lists, and the checks and the
// show-all text follow.
TEST_F(MainWindowNotifications, MarkerKindCommandsToggleTheirKindAndShowAllSwitchesEveryKind)
{
    SearchHistoryData& history = engine->options().searchHistory();
    history.types = 7;
    // Marker lists are told once the program runs with its main window.
    engine->markStarted();
    engine->mainWindowShown();
    NtDetail::MarkerNotices notices;
    engine->addFileMarkerListener(&notices);
    QAction* range = action(L"ID_MARKERTYPE_RANGE");
    QAction* point = action(L"ID_MARKERTYPE_POINT");
    QAction* automatic = action(L"ID_MARKERTYPE_AUTO");
    QAction* showAll = action(L"ID_MARKERS_SHOWALLMARKERS");
    ASSERT_TRUE(range && point && automatic && showAll);
    window->connectActions();

    struct Step
    {
        QAction* command;
        uint32_t typesAfter;
    };
    const Step steps[] = {{range, 6}, {automatic, 2}, {range, 3}, {showAll, 0}, {point, 2}, {showAll, 0}, {showAll, 7}};
    int expectedNotices = 0;
    for (const Step& step : steps) {
        step.command->trigger();
        ++expectedNotices;
        EXPECT_EQ(history.types & 7u, step.typesAfter) << step.command->text().toStdString();
        EXPECT_EQ(notices.changes, expectedNotices);
        EXPECT_EQ(range->isChecked(), (step.typesAfter & 1u) != 0);
        EXPECT_EQ(point->isChecked(), (step.typesAfter & 2u) != 0);
        EXPECT_EQ(automatic->isChecked(), (step.typesAfter & 4u) != 0);
        EXPECT_EQ(showAll->text().contains(QStringLiteral("Hide")), step.typesAfter != 0) << showAll->text().toStdString();
    }
    engine->removeFileMarkerListener(&notices);
}
