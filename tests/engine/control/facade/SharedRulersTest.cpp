// Frequency rulers shared across windows: two windows of two different recordings on a real
// engine. While "syncRulersAcrossWindows" is on, a ruler added in one window is the other's too;
// while it is off each keeps its own. Switching takes the current window's rulers, shutting down
// and syncing the options keep them in the engine, and deleting all rulers empties those in use.
#include "fakes/EngineFixture.h"

#include "engine/control/facade/EngineListeners.h"
#include "engine/control/session/FileSession.h"
#include "options/AnalyzerDisplayType.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/RulerData.h"
#include "options/SliderData.h"

#include <sndfile.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace SharedRulersTestDetail {

bool writeSine(const QString& path, int rate, double frequency)
{
    return EngineFakes::writeSineWav(path, rate, rate, frequency, 8000.0);
}

std::vector<float> freeValues(const RulerData& rulers)
{
    std::vector<float> values;
    for (const Ruler& r : rulers.freeRulers)
        values.push_back(r.value);
    return values;
}

std::vector<float> values(std::initializer_list<float> list) { return std::vector<float>(list); }

struct ToneGeneratorChanges : AppEngineListener
{
    void onToneGeneratorChanged(bool) override { ++count; }
    int count = 0;
};

class SharedRulers : public EngineFakes::EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        const QString pathA = dir.filePath(QStringLiteral("a.wav"));
        const QString pathB = dir.filePath(QStringLiteral("b.wav"));
        ASSERT_TRUE(writeSine(pathA, 16000, 220.0));
        ASSERT_TRUE(writeSine(pathB, 22050, 330.0));
        engine->initialize();
        a = engine->createFileSession(true, nullptr, nullptr);
        ASSERT_TRUE(a->openFile(pathA.toStdWString(), nullptr));
        b = engine->createFileSession(true, nullptr, nullptr);
        ASSERT_TRUE(b->openFile(pathB.toStdWString(), nullptr));
        ASSERT_EQ(engine->currentFileSession(), b);
        ASSERT_NE(a->fileManager(), b->fileManager());
    }

    // Each window's own record, whether or not it is the one in use.
    RulerData& own(FileSession* s) { return s->sliderData().rulers; }

    // The option as stored, without the engine's switch-over (a settings file read at start).
    void storeOption(bool shared) { engine->options().syncRulersAcrossWindows = shared; }

    FileSession* a = nullptr;
    FileSession* b = nullptr;
};

} // namespace SharedRulersTestDetail

using namespace SharedRulersTestDetail;

TEST_F(SharedRulers, ARulerAddedInOneWindowShowsInTheOtherOnlyWhileShared)
{
    const struct
    {
        bool shared;
        bool seenInOther;
    } cases[] = {{true, true}, {false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shared ? "shared" : "each window its own");
        storeOption(c.shared);
        for (RulerData* r : {&engine->globalRulerData(), &own(a), &own(b)})
            r->clear(true);

        RulerData& inA = engine->rulerData(a);
        inA.addFreeRuler(440.0f);
        EXPECT_EQ(freeValues(engine->rulerData(a)), values({440.0f}));
        EXPECT_EQ(freeValues(engine->rulerData(b)), c.seenInOther ? values({440.0f}) : values({}));
        // Without a window the engine's own rulers are in use.
        EXPECT_EQ(&engine->rulerData(nullptr), &engine->globalRulerData());
        EXPECT_EQ(&inA == &engine->globalRulerData(), c.shared);
        EXPECT_EQ(&inA == &own(a), !c.shared);
    }
}

TEST_F(SharedRulers, SwitchingTakesTheCurrentWindowsRulersAndHandsThemToEveryWindow)
{
    ToneGeneratorChanges changes;
    storeOption(false);
    engine->globalRulerData().clear(true);
    own(a).clear(true);
    own(b).clear(true);
    own(a).addFreeRuler(500.0f);
    own(b).addFreeRuler(900.0f);
    engine->activateFileSession(b, false);
    const int before = changes.count;

    engine->setSyncRulersAcrossWindows(true);
    EXPECT_TRUE(engine->options().syncRulersAcrossWindows);
    EXPECT_EQ(freeValues(engine->globalRulerData()), values({900.0f})) << "the current window's rulers";
    EXPECT_EQ(freeValues(engine->rulerData(a)), values({900.0f}));
    EXPECT_EQ(freeValues(own(a)), values({900.0f})) << "every window took the shared rulers";
    EXPECT_EQ(changes.count, before + 1) << "the listeners hear of it once";

    // Shared: a ruler added through the other window is everyone's.
    engine->rulerData(a).addFreeRuler(1200.0f);
    EXPECT_EQ(freeValues(engine->rulerData(b)), values({900.0f, 1200.0f}));

    // Switching again to the same value changes nothing.
    engine->setSyncRulersAcrossWindows(true);
    EXPECT_EQ(changes.count, before + 1);

    // Off: each window keeps what it showed, and from then on its own.
    engine->setSyncRulersAcrossWindows(false);
    EXPECT_FALSE(engine->options().syncRulersAcrossWindows);
    EXPECT_EQ(freeValues(engine->rulerData(a)), values({900.0f, 1200.0f}));
    EXPECT_EQ(freeValues(engine->rulerData(b)), values({900.0f, 1200.0f}));
    engine->rulerData(a).addFreeRuler(1500.0f);
    EXPECT_EQ(freeValues(engine->rulerData(a)), values({900.0f, 1200.0f, 1500.0f}));
    EXPECT_EQ(freeValues(engine->rulerData(b)), values({900.0f, 1200.0f}));
    EXPECT_EQ(changes.count, before + 2);
}

TEST_F(SharedRulers, ShutdownAndSyncingTheOptionsKeepTheCurrentWindowsRulersInTheEngineWhenNotShared)
{
    const struct
    {
        bool shared;
        bool viaShutdown;
        float expected;
    } cases[] = {
        {false, false, 700.0f},  // syncOptions takes the current window's rulers
        {true, false, 300.0f},   // shared: the engine's are the ones in use already
        {false, true, 700.0f},   // startShutdown takes them too
        {true, true, 300.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "shared " << c.shared << ", shutdown " << c.viaShutdown);
        storeOption(c.shared);
        engine->globalRulerData().clear(true);
        own(b).clear(true);
        engine->globalRulerData().addFreeRuler(300.0f);
        own(b).addFreeRuler(700.0f);
        if (c.viaShutdown) {
            engine->startShutdown();
            engine->cancelShutdown();
        } else {
            engine->syncOptions();
        }
        EXPECT_EQ(freeValues(engine->globalRulerData()), values({c.expected}));
        EXPECT_EQ(freeValues(own(b)), values({700.0f})) << "the window keeps its own";
    }
}

TEST_F(SharedRulers, DeletingAllRulersEmptiesThoseInUseAndHidesTheResonanceCurve)
{
    storeOption(false);
    own(a).clear(true);
    own(b).clear(true);
    own(a).addFreeRuler(400.0f);
    own(b).addFreeRuler(800.0f);
    engine->setAnalyzerDisplayType(true);
    ASSERT_TRUE(engine->options().analyzerDisplayType().resonanceCurve);

    engine->resetRulers();
    EXPECT_TRUE(engine->rulerData(b).isEmpty()) << "the current window's rulers";
    EXPECT_EQ(freeValues(own(a)), values({400.0f})) << "another window's own rulers stay";
    EXPECT_FALSE(engine->options().analyzerDisplayType().resonanceCurve);
    EXPECT_EQ(engine->options().analyzerDisplayType().resonanceLoadType, 0);

    // Shared: the engine's rulers are the ones emptied.
    storeOption(true);
    engine->globalRulerData().addFreeRuler(250.0f);
    engine->resetRulers();
    EXPECT_TRUE(engine->globalRulerData().isEmpty());
    EXPECT_EQ(freeValues(own(a)), values({400.0f}));
}
