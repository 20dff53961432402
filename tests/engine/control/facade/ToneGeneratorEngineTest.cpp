// The engine's tone-generator operations on a real engine with an open recording: switching the
// generator's modes (refused while it sounds), the fundamental the vowel chart plays, what a
// sounding player takes over, the vowel formants, the note notation, and the selected
// frequencies handed to the tone dispatcher's players. The generator's player is a recording
// fake: its sound is another component's concern; what the engine asks of it is checked here.
#include "fakes/EngineFixture.h"

#include "engine/control/facade/EngineListeners.h"
#include "engine/audio-io/midi/ToneDispatcher.h"
#include "engine/audio-io/midi/TonePlayer.h"
#include "engine/audio-io/playback/PlayerBase.h"
#include "engine/audio-io/playback/SoundGeneratorPlayer2.h"
#include "engine/control/session/FileSession.h"
#include "options/AnalyzerDisplayType.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/FrequencyConverter.h"
#include "options/ResonanceNode.h"
#include "options/SliderData.h"
#include "options/ToneGeneratorOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ToneGeneratorEngineTestDetail {

// Plays nothing: start and stop only flip the flag that isActive reports. The flag is public so
// that a test can also set it directly and make the generator look sounding or silent without
// starting or stopping it.
class FakeInnerPlayer : public PlayerBase
{
public:
    FakeInnerPlayer() : PlayerBase(nullptr, nullptr, 5, 0) {}
    bool start(bool) override
    {
        active = true;
        return true;
    }
    void stop(bool) override { active = false; }
    bool isActive(bool) override { return active; }
    bool active = false;
};

// Records each call with the profile it saw; start sounds the inner player, stop silences it.
class FakeFormantPlayer : public FormantPlayerBase
{
public:
    // Keeps a reference to the profile it is given, not a copy, so each entry in calls shows the
    // values as they stood at the moment of that call.
    explicit FakeFormantPlayer(Options::ToneGeneratorOptions& profile) : profile(profile) {}
    PlayerBase* player() override { return &inner; }
    void setSampleRate(int rate) override { calls.push_back("rate " + std::to_string(rate)); }
    void applyProfile() override { calls.push_back("profile " + std::to_string(int(profile.fundamentalFrom))); }
    void applyFilterSettings() override { calls.push_back("filters " + std::to_string(filterCount())); }
    // The duration is logged in tenths and cut to a whole number, so 7.0 is recorded as "restart
    // 70".
    void restart() override { calls.push_back("restart " + std::to_string(int(profile.duration * 10))); }
    void setVolume(float) override { calls.push_back("volume"); }
    void start(int, int fadeMs) override
    {
        // The fade time comes first, then the fundamental cut to a whole number: a fade of 40 ms
        // at 123 Hz reads "start 40 123". The first argument is not recorded.
        calls.push_back("start " + std::to_string(fadeMs) + " " + std::to_string(int(profile.fundamentalFrom)));
        inner.active = true;
    }
    void stop(bool keepOpen) override
    {
        calls.push_back(keepOpen ? "stop open" : "stop");
        inner.active = false;
    }
    // Goes through stop, so both ways of stopping with the player kept open silence the inner
    // player and leave the same "stop open" entry.
    void stopKeepingOpen() override { stop(true); }

    int filterCount() const { return int(profile.currentFilters().filters.size()); }

    Options::ToneGeneratorOptions& profile;
    FakeInnerPlayer inner;
    std::vector<std::string> calls;
};

// Holds the tones last handed over, each list replacing the one before, and the flag of every
// stopAll. Because stopAll empties the list, a test can read silence from tones and the kind of
// stop from stops.
struct FakeTonePlayer : TonePlayer
{
    void setTones(const ToneList& list) override { tones = list; }
    void stopAll(bool hard) override
    {
        tones.clear();
        stops.push_back(hard);
    }
    ToneList tones;
    std::vector<bool> stops;
};

// Counts the notifications; constructing one is all a test does to be told of them.
struct CustomUICount : CustomUIListener
{
    void customUIChanged() override { ++count; }
    int count = 0;
};

// A disabled filter with a bandwidth of 77 as a marker: a filter the engine has left alone still
// shows both values, one it has set shows neither.
Options::FilterParam filter(double frequency)
{
    Options::FilterParam f;
    f.frequency = frequency;
    f.bandwidth = 77.0;
    f.enabled = false;
    return f;
}

// Opens one short recording on a real engine and replaces the factory that makes the generator's
// player. The player pointer stays null until the engine first calls that factory, so a test must
// switch a mode on before it uses the pointer.
class ToneGeneratorEngine : public EngineFakes::EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        const QString path = dir.filePath(QStringLiteral("tone.wav"));
        ASSERT_TRUE(EngineFakes::writeSineWav(path, 16000, 16000, 220.0, 8000.0));
        engine->initialize();
        session = engine->createFileSession(true, nullptr, nullptr);
        ASSERT_TRUE(session->openFile(path.toStdWString(), nullptr));
        impl().setToneGeneratorPlayerFactory([this](DeviceOptionsManager&, Options::ToneGeneratorOptions& profile) {
            auto made = std::make_unique<FakeFormantPlayer>(profile);
            // Taken before the unique_ptr is handed over: the engine owns the player, and this
            // pointer is only good while the engine keeps it.
            player = made.get();
            ++made_count;
            return made;
        });
        // This value and the fade time below differ from what the tests put in the generator's own
        // settings, so a start entry shows where its fundamental came from.
        engine->options().vowelChartPlayFundamental = 123.0;
        engine->options().fadeInOutTimeMs2 = 40;
    }

    Options::ToneGeneratorOptions& settings() { return engine->toneGeneratorOptions(); }

    FileSession* session = nullptr;
    FakeFormantPlayer* player = nullptr;
    int made_count = 0;
};

TEST_F(ToneGeneratorEngine, ModeChangesAreRefusedOnlyWhileTheGeneratorSounds)
{
    struct Case {
        int from;
        bool sounding;
        int to;
        bool accepted;
    };
    // Asking for the mode already on is accepted even while it sounds, and switching to 0 is
    // refused then like any other change. The first case must start from a mode other than 0,
    // because that start makes the player the loop body dereferences.
    const Case cases[] = {
        {1, true, 2, false}, {2, true, 1, false}, {1, false, 2, true},
        {0, false, 2, true}, {1, true, 1, true},  {2, true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + (c.sounding ? " sounding -> " : " silent -> ") + std::to_string(c.to));
        // Brings every case back to mode 0. Setting mode 0 would not do, since it is refused while
        // the previous case's player still sounds.
        engine->stopToneGeneratorPlayer();
        if (c.from != 0) {
            ASSERT_TRUE(engine->setToneGeneratorMode(c.from));
        }
        // Starting a mode has made the fake active, so the silent cases need the flag cleared
        // here.
        player->inner.active = c.sounding;
        EXPECT_EQ(engine->setToneGeneratorMode(c.to), c.accepted);
        EXPECT_EQ(impl().currentToneGeneratorMode(), c.accepted ? c.to : c.from);
    }
    // One player serves every start.
    EXPECT_EQ(made_count, 1);

    // The last case was refused and left mode 2 sounding, so this stop has a playing generator to
    // end.
    engine->stopToneGeneratorPlayer();
    EXPECT_EQ(impl().currentToneGeneratorMode(), 0);
    EXPECT_FALSE(player->inner.active);
    EXPECT_EQ(player->calls.back(), "stop open");
}

TEST_F(ToneGeneratorEngine, TheVowelChartPlaysTheActiveSliderOrElseItsOwnFundamental)
{
    struct Case {
        const char* name;
        int sliders;
        float first;
        float second;
        int active;
        int expected;
    };
    // An active index of -1 falls back to the first slider, and a slider at 0 Hz counts as no
    // fundamental, which leaves the chart's own 123.
    const Case cases[] = {
        {"no sliders", 0, 0.0f, 0.0f, -1, 123},
        {"first slider without an active one", 2, 300.0f, 500.0f, -1, 300},
        {"the active slider", 2, 300.0f, 500.0f, 1, 500},
        {"a slider at 0 Hz", 1, 0.0f, 0.0f, 0, 123},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SliderData& sliders = session->sliderData();
        sliders.setNumSliders(c.sliders, true);
        if (c.sliders > 0)
            sliders.slider(0)->fundamental = c.first;
        if (c.sliders > 1)
            sliders.slider(1)->fundamental = c.second;
        sliders.activeSliderIndex = c.active;
        // The generator's own settings are not what the vowel chart plays.
        settings().fundamentalFrom = 999.0;
        // Without the stop, the second case would ask for mode 1 while it is already sounding, and
        // there would be no fresh start to look at.
        engine->stopToneGeneratorPlayer();
        ASSERT_TRUE(engine->setToneGeneratorMode(1));
        EXPECT_EQ(player->calls.back(), "start 40 " + std::to_string(c.expected));
        EXPECT_EQ(impl().toneGeneratorWorkingCopy().samplingRate, engine->deviceOptions().waveGeneratorSamplingRate());
    }
    // Mode 2 plays the generator's settings.
    engine->stopToneGeneratorPlayer();
    // The settings still hold 999 after the vowel chart has played, so mode 1 did not write its
    // fundamental into them.
    ASSERT_TRUE(engine->setToneGeneratorMode(2));
    EXPECT_EQ(player->calls.back(), "start 40 999");
}

TEST_F(ToneGeneratorEngine, ASoundingPlayerTakesOverWhatChanged)
{
    settings().currentFilters().filters = {filter(500.0), filter(1500.0)};
    ASSERT_TRUE(engine->setToneGeneratorMode(2));
    // Drops the entries made by starting, so that the comparison below sees only the updates.
    player->calls.clear();

    settings().fundamentalFrom = 250.0;
    settings().duration = 7.0;
    settings().currentFilters().filters.push_back(filter(2500.0));
    // With the first flag set only the profile is applied, although the filters and the duration
    // have changed too. With only the second set the filters follow, and with neither the player
    // restarts.
    engine->updateToneGeneratorPlayer(true, true);
    engine->updateToneGeneratorPlayer(false, true);
    engine->updateToneGeneratorPlayer(false, false);
    // The fundamental alone, then the filters alone (the duration waits for the restart).
    EXPECT_EQ(player->calls, (std::vector<std::string>{"profile 250", "filters 3", "restart 70"}));

    // A change of the settings reaches the sounding player's filters with the listeners.
    settings().currentFilters().filters.pop_back();
    player->calls.clear();
    engine->commitToneGeneratorOptions(nullptr);
    EXPECT_EQ(player->calls, (std::vector<std::string>{"filters 2"}));

    // A silent player is left alone.
    engine->stopToneGeneratorPlayer();
    // Removes the entry left by the stop, so anything found at the end would come from the three
    // calls below.
    player->calls.clear();
    engine->updateToneGeneratorPlayer(true, false);
    engine->updateToneGeneratorPlayer(false, false);
    engine->commitToneGeneratorOptions(nullptr);
    EXPECT_TRUE(player->calls.empty());
}

TEST_F(ToneGeneratorEngine, WithoutAPlayerTheGeneratorStaysOff)
{
    // A player that cannot be made leaves the generator off.
    impl().setToneGeneratorPlayerFactory(
        [](DeviceOptionsManager&, Options::ToneGeneratorOptions&) { return std::unique_ptr<FormantPlayerBase>(); });
    EXPECT_FALSE(engine->setToneGeneratorMode(2));
    EXPECT_EQ(impl().currentToneGeneratorMode(), 0);
}

TEST_F(ToneGeneratorEngine, VowelFormantsSetTheFirstTwoFilters)
{
    struct Case {
        const char* name;
        int filters;
        double f1;
        double f2;
        std::vector<double> frequencies;
    };
    // A formant of 0 or less leaves its filter alone, and a formant without a filter is dropped:
    // one filter with 700 and 1200 ends as 700 only, and none is added.
    const Case cases[] = {
        {"both", 3, 700.0, 1200.0, {700.0, 1200.0, 3000.0}},
        {"F2 of 0 keeps the second", 3, 700.0, 0.0, {700.0, 2000.0, 3000.0}},
        {"negative F1 keeps the first", 2, -1.0, 1200.0, {1000.0, 1200.0}},
        {"one filter takes F1 only", 1, 700.0, 1200.0, {700.0}},
        {"no filters", 0, 700.0, 1200.0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Options::FilterParam>& filters = settings().currentFilters().filters;
        const std::vector<Options::FilterParam> all = {filter(1000.0), filter(2000.0), filter(3000.0)};
        filters.assign(all.begin(), all.begin() + c.filters);
        // Starts away from 2, so the 2 expected at the end must come from the call, even in the
        // case without filters.
        engine->options().analyzerDisplayType().resonanceLoadType = 1;

        engine->setVowelFormants(c.f1, c.f2, nullptr);

        ASSERT_EQ(filters.size(), c.frequencies.size());
        for (size_t i = 0; i < filters.size(); ++i) {
            EXPECT_EQ(filters[i].frequency, c.frequencies[i]) << i;
            // No requested formant equals a starting frequency, so a difference marks exactly the
            // filters that were set. With F1 700 and F2 0, the first goes from 1000 to 700 and is
            // enabled with a computed bandwidth, while the second stays at 2000, disabled, with
            // 77.
            const bool changed = c.frequencies[i] != all[i].frequency;
            EXPECT_EQ(filters[i].enabled, changed) << i;
            EXPECT_EQ(filters[i].bandwidth, changed ? formantBandwidthForFrequency(c.frequencies[i]) : 77.0) << i;
        }
        EXPECT_EQ(engine->options().analyzerDisplayType().resonanceLoadType, 2);
    }
}

TEST_F(ToneGeneratorEngine, NoteNotationSwitchesOnlyBetweenTheFirstTwo)
{
    FrequencyConverter& converter = FrequencyConverter::instance();
    // The converter is one instance for the whole process, so its notation is put back at the end
    // or later tests would inherit the last case's.
    const int saved = converter.notation();
    CustomUICount heard;
    struct Case {
        int before;
        bool helmholtz;
        int after;
        bool told;
    };
    // True selects notation 0 and false selects 1, but only from one of these two. From 2 or 3 the
    // call changes nothing and tells no one.
    const Case cases[] = {{1, true, 0, true}, {0, false, 1, true}, {2, true, 2, false}, {3, false, 3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        converter.setNotation(c.before);
        converter.rebuildTables();
        // Reset after the preparation, so only what setNoteNotation itself sends is counted.
        heard.count = 0;
        engine->setNoteNotation(c.helmholtz);
        EXPECT_EQ(converter.notation(), c.after);
        EXPECT_EQ(converter.tables()->notation, c.after);
        EXPECT_EQ(heard.count, c.told ? 1 : 0);
    }
    converter.setNotation(saved);
    converter.rebuildTables();
}

TEST_F(ToneGeneratorEngine, SelectedFrequenciesSoundUntilStoppedOrDeselected)
{
    ToneDispatcher& dispatcher = impl().toneDispatcher();
    FakeTonePlayer channel1;
    // The dispatcher is given the address of a local object, so the player is taken out again
    // before the test returns.
    dispatcher.setPlayer(1, &channel1);
    ToneSelectionOwner* owner = dispatcher.owner();
    ASSERT_NE(owner, nullptr);
    const SelectedTone tone = SelectedTone::fromFrequency(1000, 440.0f);
    owner->tones[1] = {tone};

    engine->playSelectedFrequencies();
    EXPECT_TRUE(dispatcher.isPlayingSelection());
    EXPECT_TRUE(session->sliderData().playSelectedLines);
    EXPECT_EQ(channel1.tones, ToneList{tone});

    // The argument arrives at the player as the hard flag of stopAll, which the last entry of
    // stops shows.
    engine->stopPlayingSelectedFrequencies(true);
    EXPECT_FALSE(dispatcher.isPlayingSelection());
    EXPECT_FALSE(session->sliderData().playSelectedLines);
    EXPECT_TRUE(channel1.tones.empty());
    EXPECT_EQ(channel1.stops.back(), true);

    engine->playSelectedFrequencies();
    // Called while the selection plays, so it has to end the playing as well as empty the
    // selection.
    engine->deselectAllTones();
    EXPECT_FALSE(dispatcher.isPlayingSelection());
    EXPECT_TRUE(owner->tones[1].empty());
    EXPECT_TRUE(channel1.tones.empty());
    dispatcher.setPlayer(1, nullptr);
}

TEST_F(ToneGeneratorEngine, TheSelectedSliderValueNeedsShownSliders)
{
    SliderData& sliders = session->sliderData();
    EXPECT_EQ(engine->selectedSliderValue(), 0.0f);
    sliders.setNumSliders(2, true);
    sliders.slider(0)->fundamental = 330.0f;
    sliders.slider(1)->fundamental = 440.0f;
    sliders.activeSliderIndex = -1;
    EXPECT_EQ(engine->selectedSliderValue(), 330.0f);
    sliders.activeSliderIndex = 1;
    EXPECT_EQ(engine->selectedSliderValue(), 440.0f);
    // The active slider still holds 440 here; hiding the sliders alone brings the value to 0.
    sliders.showSliders = false;
    EXPECT_EQ(engine->selectedSliderValue(), 0.0f);
}

TEST_F(ToneGeneratorEngine, RestoringTakesTheStoredFormantNode)
{
    ResonanceNode stored;
    stored.filterSet.filters = {filter(800.0), filter(1300.0)};
    engine->options().setDefaultFormantNode(stored);
    // A single filter at another frequency, so the two filters found after restoring can only be
    // the stored ones.
    settings().currentFilters().filters = {filter(100.0)};
    engine->restoreToneGeneratorOptions(false);
    ASSERT_EQ(settings().currentFilters().filters.size(), 2u);
    EXPECT_EQ(settings().currentFilters().filters[1].frequency, 1300.0);

    // With reset the factory node comes back first.
    engine->restoreToneGeneratorOptions(true);
    EXPECT_EQ(settings().currentFilters().filters.size(), engine->options().factoryFormantNode().filters().size());
}

} // namespace ToneGeneratorEngineTestDetail
