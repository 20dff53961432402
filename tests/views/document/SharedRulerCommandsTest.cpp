// The ruler commands of two document windows over two recordings on a real engine: "New Ruler"
// at the frequency where the scale's context menu opened lands in the rulers the engine hands
// that window, which the other window's panes draw too while rulers are shared and not while
// each window keeps its own; "Delete All Rulers" empties the rulers in use.
#include "DocumentFixture.h"

#include "options/CommandIds.h"
#include "options/RulerData.h"
#include "options/SliderData.h"
#include "views/commands/TQViewBase.h"
#include "views/document/EngineViewAdapter.h"
#include "views/document/FileSessionViewAdapter.h"

#include <sndfile.h>

#include <cmath>
#include <vector>

namespace SharedRulerCommandsTestDetail {

// The rate is passed as the frame count too, which makes the file one second long whatever its
// rate.
bool writeSine(const QString& path, int rate, double frequency)
{
    return DocumentTest::writeSineWav(path, rate, rate, frequency, 8000.0);
}

// A missing ruler list gives the same empty result as a list without rulers, so callers can
// compare values without a null check. The order of the rulers is kept.
std::vector<float> freeValues(const render::RulerLists* rulers)
{
    std::vector<float> values;
    if (rulers)
        for (const Ruler& r : rulers->freeRulers)
            values.push_back(r.value);
    return values;
}

} // namespace SharedRulerCommandsTestDetail

using namespace SharedRulerCommandsTestDetail;

// Two windows on one engine, each with its own recording, so that a ruler made in one can be
// looked for in the other.
class SharedRulerCommandsTest : public DocumentTest::DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        const QString pathA = dir.filePath(QStringLiteral("a.wav"));
        const QString pathB = dir.filePath(QStringLiteral("b.wav"));
        ASSERT_TRUE(writeSine(pathA, 16000, 220.0));
        ASSERT_TRUE(writeSine(pathB, 22050, 440.0));
        engine->initialize();
        adapter = std::make_unique<EngineViewAdapter>(engine.get());
        // The adapter is installed before any window opens, so views created below find it from
        // the start.
        render::AppEngine::setInstance(adapter.get());
        openDocument(900, 600);
        ASSERT_TRUE(view->session()->openFile(pathA.toStdWString(), nullptr));
        second = new BrisantoGraphView(parent.get(), nullptr);
        ASSERT_NE(second->session(), nullptr);
        ASSERT_TRUE(second->session()->openFile(pathB.toStdWString(), nullptr));
        // The window opened last is the current one. Commands run on the first window must
        // therefore work from that window's own session.
        ASSERT_EQ(engine->currentFileSession(), second->session());
    }

    void TearDown() override
    {
        // The second window is deleted by hand while its parent and the engine still exist. The
        // adapter goes last, so the installed instance stays valid during the base class teardown.
        delete second;
        second = nullptr;
        DocumentFixture::TearDown();
        adapter.reset();
    }

    bool run(BrisantoGraphView* on, const wchar_t* command)
    {
        return on->commandInterface()->execute(commandIndexOf(command));
    }

    // What the panes of a window draw and hit-test.
    render::RulerLists* drawn(BrisantoGraphView* on) { return on->viewSession()->rulerData(); }

    std::unique_ptr<EngineViewAdapter> adapter;
    BrisantoGraphView* second = nullptr;
};

TEST_F(SharedRulerCommandsTest, ANewRulerInOneWindowIsDrawnInTheOtherOnlyWhileShared)
{
    // Each case pairs the sharing option with the rulers expected in the window where the command
    // was not run.
    const struct
    {
        bool shared;
        std::vector<float> inOther;
    } cases[] = {{true, {1000.0f}}, {false, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shared ? "shared" : "each window its own");
        engine->options().syncRulersAcrossWindows = c.shared;
        // Both cases use the same engine, so the global rulers and those of both sessions are
        // emptied; otherwise the 1000 Hz ruler of the shared case could be taken for one made in
        // the second case.
        for (RulerData* r : {&engine->globalRulerData(), &view->session()->sliderData().rulers,
                             &second->session()->sliderData().rulers})
            r->clear(true);

        // Stands for opening the scale's context menu at 1000 Hz. It has to come before the
        // command, which takes the new ruler's frequency from there.
        adapter->setContextFrequency(1000.0);
        ASSERT_TRUE(run(view, L"ID_FREQSCALE_NEWRULER"));
        EXPECT_EQ(freeValues(drawn(view)), std::vector<float>{1000.0f});
        EXPECT_EQ(freeValues(drawn(second)), c.inOther);
        // Compares addresses, not values: the panes must draw the very object the engine hands
        // out, as a copy would miss later changes.
        EXPECT_EQ(drawn(view), &engine->rulerData(view->session()));
    }
}

TEST_F(SharedRulerCommandsTest, NoRulerWithoutAContextFrequencyAndDeleteAllEmptiesTheRulersInUse)
{
    engine->options().syncRulersAcrossWindows = true;
    engine->globalRulerData().clear(true);
    // A context frequency of 0 means that there is none, so the command must add nothing.
    adapter->setContextFrequency(0.0);
    run(second, L"ID_FREQSCALE_NEWRULER");
    EXPECT_TRUE(engine->globalRulerData().isEmpty());

    adapter->setContextFrequency(640.0);
    run(second, L"ID_FREQSCALE_NEWRULER");
    adapter->setContextFrequency(1280.0);
    run(second, L"ID_FREQSCALE_NEWRULER");
    // Both rulers were made in the second window; the first one shows them in the order they were
    // added.
    EXPECT_EQ(freeValues(drawn(view)), (std::vector<float>{640.0f, 1280.0f}));

    run(second, L"ID_FREQSCALE_DELETEALLRULERS");
    EXPECT_TRUE(drawn(view)->isEmpty());
    EXPECT_TRUE(drawn(second)->isEmpty());
}
