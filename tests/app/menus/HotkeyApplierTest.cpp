/*
 * Checks how the rows of a hotkey table become shortcuts on actions, and how a burst of device
 * notifications ends in one call. The hotkey tests fill a table, pass it to apply with hooks that
 * look actions up in a local set, and read the shortcuts back from those actions. Applying again
 * after a change shows that a run replaces what the run before had set. The timer test works in
 * real time and processes events itself, because no event loop is running.
 */
#include "app/menus/DeviceChangeTimer.h"
#include "app/menus/HotkeyApplier.h"
#include "options/CommandIds.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace {

// Holds one action per command index in place of a window's. The list owns them, so pointers from
// byId are valid while this object lives; an index outside the range gives null.
struct Actions
{
    Actions()
    {
        for (int i = 0; i < CommandCount; ++i)
            list.push_back(std::make_unique<QAction>());
    }
    QAction* byId(int command) const
    {
        return command >= 0 && command < CommandCount ? list[static_cast<size_t>(command)].get() : nullptr;
    }
    std::vector<std::unique_ptr<QAction>> list;
};

} // namespace

TEST(HotkeyApplier, RowsGiveTheirKeysToTheirCommandsActions)
{
    HotkeyTable::HotkeyTableInstance table;
    table.setDefaultRowCommands();
    Actions actions;
    // Looks the row up by its command, so the test does not depend on where the table puts Exit.
    // The -1 for no match is caught by the assertion before it can be used as a row.
    const int exitRow = [&] {
        for (int row = 0; row < HotkeyTable::RowCount; ++row)
            if (table.rowCommand[static_cast<size_t>(row)] == commandIndexOf(L"ID_APP_EXIT"))
                return row;
        return -1;
    }();
    ASSERT_GE(exitRow, 0);
    table.key(exitRow, 0) = QKeySequence(QStringLiteral("Ctrl+Q"));
    table.key(exitRow, 1) = QKeySequence(QStringLiteral("Alt+F4"));
    table.key(exitRow, 3) = QKeySequence(QStringLiteral("F12")); // after a gap: not collected
    // The key of row 11 is what apply returns to its caller, as the screenshot check below shows.
    table.key(11, 0) = QKeySequence(QStringLiteral("Ctrl+Shift+S"));

    HotkeyApplier::Hooks hooks;
    // The profile hooks stay unset here, so apply has to manage without them when no row is bound
    // to a profile.
    hooks.actionById = [&](int c) { return actions.byId(c); };
    const QKeySequence screenshot = HotkeyApplier::apply(table, hooks);

    QAction* exit = actions.byId(commandIndexOf(L"ID_APP_EXIT"));
    EXPECT_EQ(exit->shortcuts(), (QList<QKeySequence>{QKeySequence("Ctrl+Q"), QKeySequence("Alt+F4")}));
    EXPECT_EQ(exit->shortcut(), QKeySequence("Ctrl+Q"));
    EXPECT_EQ(screenshot, QKeySequence("Ctrl+Shift+S"));

    // The action holds exactly the row's keys: emptying the row takes them away at once.
    table.key(exitRow, 0) = QKeySequence();
    table.key(exitRow, 1) = QKeySequence();
    HotkeyApplier::apply(table, hooks);
    EXPECT_TRUE(exit->shortcuts().isEmpty());
}

TEST(HotkeyApplier, ProfileRowsApplyOnlyForKnownProfiles)
{
    HotkeyTable::HotkeyTableInstance table;
    table.setDefaultRowCommands();
    table.assignProfileRow(L"Choir");
    // Profile rows are handed out in order from the first one, so the row after this one is still
    // bound to no profile, and the key put there must be ignored.
    table.assignProfileRow(L"Gone");
    const int choir = table.profileRow(L"Choir");
    const int gone = table.profileRow(L"Gone");
    ASSERT_EQ(choir, HotkeyTable::FirstProfileRow);
    table.key(choir, 0) = QKeySequence(QStringLiteral("Ctrl+1"));
    table.key(gone, 0) = QKeySequence(QStringLiteral("Ctrl+2"));
    table.key(gone + 1, 0) = QKeySequence(QStringLiteral("Ctrl+3")); // bound to no profile

    Actions actions;
    std::map<int, QAction*> connected;
    HotkeyApplier::Hooks hooks;
    hooks.actionById = [&](int c) { return actions.byId(c); };
    hooks.profileKnown = [](const std::wstring& name) { return name == L"Choir"; };
    hooks.connectProfileRow = [&](QAction* action, int row) { connected[row] = action; };
    HotkeyApplier::apply(table, hooks);

    QAction* first = actions.byId(table.rowCommand[static_cast<size_t>(choir)]);
    QAction* second = actions.byId(table.rowCommand[static_cast<size_t>(gone)]);
    QAction* third = actions.byId(table.rowCommand[static_cast<size_t>(gone + 1)]);
    EXPECT_EQ(first->shortcut(), QKeySequence("Ctrl+1"));
    // The action carries its row number as data. The unknown profile's action gets neither key nor
    // data, and its row is not connected.
    EXPECT_EQ(first->data().toInt(), choir);
    EXPECT_TRUE(second->shortcut().isEmpty());
    EXPECT_FALSE(second->data().isValid());
    EXPECT_TRUE(third->shortcut().isEmpty());
    EXPECT_EQ(connected.size(), 1u);
    EXPECT_EQ(connected[choir], first);

    // A profile that has gone since takes its key off the action on the next application.
    hooks.profileKnown = [](const std::wstring&) { return false; };
    HotkeyApplier::apply(table, hooks);
    EXPECT_TRUE(first->shortcuts().isEmpty());
}

TEST(HotkeyApplier, PlainTextDropsMnemonicsAndEllipses)
{
    EXPECT_EQ(HotkeyApplier::plainText(QStringLiteral("Save &as...")), QStringLiteral("Save as"));
    EXPECT_EQ(HotkeyApplier::plainText(QStringLiteral("E&xit")), QStringLiteral("Exit"));
}

TEST(DeviceChangeTimer, BurstOfNotificationsIsHandledOnceAfterTheLast)
{
    int handled = 0;
    DeviceChangeTimer timer([&] { ++handled; });
    QElapsedTimer clock;
    clock.start();
    qint64 lastNotification = 0;
    // The notifications come 200 ms apart and events are processed after each, so a delay that had
    // run out would show up at once. None may, because each notification starts the wait again.
    for (int i = 0; i < 5; ++i) {
        timer.notify();
        lastNotification = clock.elapsed();
        QThread::msleep(200);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(handled, 0);
    while (handled == 0 && clock.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    EXPECT_EQ(handled, 1);
    // Qt's coarse timers may fire up to 5 % early.
    EXPECT_GE(clock.elapsed() - lastNotification, DeviceChangeTimer::DelayMs * 95 / 100 - 5);
    // A little more time passes to show that the handler does not run a second time for the same
    // burst.
    QThread::msleep(100);
    QCoreApplication::processEvents();
    EXPECT_EQ(handled, 1);
}
