// Options-change listeners over the program's start-up objects: the engine, the access that the
// program installs right after it and the main window with its panels. A listener lists itself
// in the engine's record when it is made, hears each change once and leaves when it dies; once
// the access is gone nothing reaches for the record any more.

#include "AppTestSupport.h"

#include "app/core/AppEngineOptionsAccess.h"
#include "app/menus/MainWindowListeners.h"
#include "app/window/WindowDocks.h"
#include "dialogs/statistics/AnalysisViewDialog.h"
#include "foundation/ListenerList.h"
#include "options-gui/BrisantoGraphOptions.h"

#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

namespace OptionsListenersTestDetail {

class CountingListener : public Options::OptionsChangeListener
{
public:
    void onOptionsChanged() override { ++heard; }
    int heard = 0;
};

using List = ListenerList<Options::OptionsChangeListener>;

long occurrences(const List& list, const Options::OptionsChangeListener* listener)
{
    return std::count(list.begin(), list.end(), listener);
}

long mainWindowListenerCount(const List& list)
{
    return std::count_if(list.begin(), list.end(), [](Options::OptionsChangeListener* l) {
        return dynamic_cast<MainWindowListeners*>(l) != nullptr;
    });
}

} // namespace OptionsListenersTestDetail

using OptionsListenersTestDetail::CountingListener;
using OptionsListenersTestDetail::mainWindowListenerCount;
using OptionsListenersTestDetail::occurrences;
using OptionsListeners = AppTest::WindowFixture;

TEST_F(OptionsListeners, AListenerMadeTheNormalWayHearsEachChangeOnceAndLeavesWhenItDies)
{
    Options::BrisantoGraphOptions& options = engine->options();
    ASSERT_EQ(Options::EngineOptionsAccess::installed(), optionsAccess.get());
    {
        CountingListener listener;
        EXPECT_EQ(occurrences(options.optionsChangeListeners(), &listener), 1);
        options.notifyOptionsChanged(nullptr);
        EXPECT_EQ(listener.heard, 1);
        // The one that made the change is not told about it.
        options.notifyOptionsChanged(&listener);
        EXPECT_EQ(listener.heard, 1);
        options.notifyOptionsChanged(nullptr);
        EXPECT_EQ(listener.heard, 2);
    }
    CountingListener survivor;
    EXPECT_EQ(occurrences(options.optionsChangeListeners(), &survivor), 1);
    // The dead listener's entry is gone: the next change reaches only the living.
    options.notifyOptionsChanged(nullptr);
    EXPECT_EQ(survivor.heard, 1);
}

TEST_F(OptionsListeners, TheWindowAndItsStatisticsPanelAreEachListedOnce)
{
    const auto& list = engine->options().optionsChangeListeners();
    EXPECT_EQ(std::set<Options::OptionsChangeListener*>(list.begin(), list.end()).size(), list.size());
    EXPECT_EQ(mainWindowListenerCount(list), 1);
    AnalysisViewFrame* statistics = window->docks()->analysisPanel();
    ASSERT_NE(statistics, nullptr);
    const Options::OptionsChangeListener* dialog = &statistics->dialog();
    EXPECT_EQ(occurrences(list, dialog), 1);
}

TEST_F(OptionsListeners, TeardownInTheProgramsOrderLeavesNothingBehind)
{
    Options::BrisantoGraphOptions& options = engine->options();
    const Options::OptionsChangeListener* dialog = &window->docks()->analysisPanel()->dialog();
    // Made during the run and destroyed only after the engine is gone.
    auto late = std::make_unique<CountingListener>();
    ASSERT_EQ(occurrences(options.optionsChangeListeners(), late.get()), 1);

    window.reset();
    EXPECT_EQ(mainWindowListenerCount(options.optionsChangeListeners()), 0);
    EXPECT_EQ(occurrences(options.optionsChangeListeners(), dialog), 0);
    options.notifyOptionsChanged(nullptr);
    EXPECT_EQ(late->heard, 1);

    optionsAccess.reset();
    EXPECT_EQ(Options::EngineOptionsAccess::installed(), nullptr);
    {
        // Without the access a listener lists itself nowhere.
        CountingListener unlisted;
        EXPECT_EQ(occurrences(options.optionsChangeListeners(), &unlisted), 0);
    }
    engine.reset();
    late.reset();
    EXPECT_EQ(Options::EngineOptionsAccess::installed(), nullptr);
}

TEST(AppEngineOptionsAccess, OffersTheRecordOnlyWhileTheEngineHasItsImplementation)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    MarkerDB db;
    ASSERT_TRUE(db.openOrCreateFileMarkerDB(dir.filePath(QStringLiteral("hxMetaData.db")).toStdWString()));
    AppEngine engine(false, false);
    {
        AppEngineOptionsAccess access(engine);
        EXPECT_EQ(Options::EngineOptionsAccess::installed(), &access);
        EXPECT_EQ(access.engineOptions(), nullptr);
        CountingListener early; // nothing to list in yet
        engine.createImplementation(false, &db);
        ASSERT_EQ(access.engineOptions(), &engine.options());
        EXPECT_EQ(occurrences(engine.options().optionsChangeListeners(), &early), 0);
        CountingListener listener;
        EXPECT_EQ(occurrences(engine.options().optionsChangeListeners(), &listener), 1);
    }
    EXPECT_EQ(Options::EngineOptionsAccess::installed(), nullptr);
    EXPECT_TRUE(engine.options().optionsChangeListeners().empty());
}
