#pragma once
// A real engine with the factory vowel sets loaded, a fake main window for the chart's actions,
// menus and tone generator, and helpers that send pointer events to a chart's viewport.

#include "dialogs/vowelchart/IPAChartView.h"
#include "dialogs/vowelchart/VowelChartHost.h"
#include "engine/store/database/MarkerDB.h"
#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/control/facade/AppEngine.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options-gui/ProgramObjects.h"
#include "options/RulerData.h"
#include "options/VowelChartData.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <memory>
#include <vector>

class FakeVowelChartHost : public VowelChartHost
{
public:
    // Creates the action on the first request and returns the same pointer for that id afterwards.
    // The host keeps ownership, so the pointer is good as long as the host lives.
    QAction* actionById(Commands::Id command) override
    {
        // Looking up an unknown id inserts an empty slot, which the reference then lets the next
        // lines fill in place.
        auto& slot = actions[command];
        if (!slot)
            slot = std::make_unique<QAction>(QString::fromStdWString(commandIdName(command)));
        return slot.get();
    }
    int toolbarIconSize() const override { return 16; }
    void updateActionStates(const std::vector<Commands::Id>&) override { ++stateUpdates; }
    void showContextMenu(int kind, const QPoint&, QWidget*, bool withDeleteRuler) override
    {
        // Records the request and opens no menu, so a test is not held up by a popup.
        menus.push_back({kind, withDeleteRuler});
    }
    bool uiIsEnglish() const override { return english; }
    // Kept in call order: front() is the first pair since the list was cleared, back() the latest.
    void setVowelFormants(float f1, float f2, AppEngineListener*) override { formants.push_back({f1, f2}); }
    bool startVowel() override
    {
        ++starts;
        return true;
    }
    void stopVowel() override { ++stops; }

    std::map<int, std::unique_ptr<QAction>> actions;
    std::vector<std::pair<float, float>> formants;
    std::vector<std::pair<int, bool>> menus;
    int stateUpdates = 0;
    int starts = 0;
    int stops = 0;
    bool english = true;
};

class VowelChartFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes first, so that standard paths asked for later lead to Qt's test locations and not
        // to the user's own settings.
        QStandardPaths::setTestModeEnabled(true);
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(objects.loadDefaultSettings());
        db = std::make_unique<MarkerDB>();
        ASSERT_TRUE(db->openOrCreateFileMarkerDB(dir.filePath(QStringLiteral("hxMetaData.db")).toStdWString()));
        engine = std::make_unique<AppEngine>(false, true);
        engine->createImplementation(false, db.get());
        engine->deviceOptions().setRecordingTempFolder(dir.filePath(QStringLiteral("temp/")).toStdWString());
        useSet(L"de - male");
    }

    void TearDown() override
    {
        // The engine goes before the database it holds a pointer to.
        engine.reset();
        db.reset();
    }

    void useSet(const std::wstring& name)
    {
        // Selects the set in the program and copies it to the engine. An unknown name makes at()
        // throw.
        objects.ipaChartProfiles.selectSchema(name);
        engine->ipaChartData() = objects.ipaChartProfiles.profiles.at(name);
    }

    // A recording with rulers at the given frequencies (fR1, fR2, ...).
    void openRecording(std::vector<float> rulers = {})
    {
        engine->createFileSession(true, nullptr, nullptr);
        RulerData& data = engine->rulerData(engine->currentFileSession());
        // Old rulers go first, so numbering starts at 1: {500, 1500} gives ruler 1 at 500 and
        // ruler 2 at 1500.
        data.clear(true);
        int number = 1;
        for (float value : rulers) {
            Ruler ruler;
            ruler.value = value;
            ruler.number = number++;
            data.numberedRulers.push_back(ruler);
        }
    }

    static void send(QWidget* viewport, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons,
                     Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QMouseEvent event(type, at, viewport->mapToGlobal(at), button, buttons, modifiers);
        // Delivery is synchronous, so a test can check the result as soon as the helper returns.
        QApplication::sendEvent(viewport, &event);
    }
    static void press(QWidget* viewport, QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        send(viewport, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, modifiers);
    }
    static void drag(QWidget* viewport, QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        send(viewport, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton, modifiers);
    }
    static void hover(QWidget* viewport, QPointF at)
    {
        // With no button held this is a hover; drag sends the same event type with the left button
        // in the held set.
        send(viewport, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
    }
    static void release(QWidget* viewport, QPointF at)
    {
        send(viewport, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    }

    // Declared first and so destroyed last, after the objects that use files in the folder.
    QTemporaryDir dir;
    ProgramObjects objects;
    std::unique_ptr<MarkerDB> db;
    std::unique_ptr<AppEngine> engine;
    FakeVowelChartHost host;
};
