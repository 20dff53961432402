// The sliders of real windows: keys of the piano and MIDI notes setting sliders through the
// engine's tone dispatcher (the current window's active slider, "Piano sets active slider", and
// the single slider of a window that is not current, "remoteControlSingleSlider", each only when
// its option is on), and the slider mode as the window's frequency-view input sees it.
#include "fakes/EngineFixture.h"

#include "engine/control/commands/SessionEditor.h"
#include "engine/control/viewmodel/FreqViewModelInput.h"

#include "engine/audio-io/midi/ToneDispatcher.h"
#include "engine/control/session/FileSession.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/SliderData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace WindowSlidersTestDetail {

// The on-screen keyboard as the dispatcher sees it.
class KeySource final : public MidiInputSource
{
public:
    // The base class gets the dispatcher as a raw pointer, so the engine that owns it has to
    // outlive this source. TearDown resets keys first for that reason.
    explicit KeySource(ToneDispatcher* dispatcher) : MidiInputSource(dispatcher, nullptr) {}
    void tonesChanged(ToneSelectionOwner*, int, int) override {}
};

// Builds the tone of a key from its note number. The numbering is not MIDI's: key(57) has to lie
// above 400 Hz, as the first test asserts, while MIDI note 57 is the A at 220 Hz. Twelve less is
// one octave down, so key(45) has half the frequency of key(57).
SelectedTone key(int note)
{
    return SelectedTone::fromNote(note, note);
}

// Two file windows on one engine, each with a one-second sine take and a view that records its
// calls. The session opened last becomes current, so sessions[1] plays the current window and
// sessions[0] the one in the background.
class WindowSliders : public EngineFakes::EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        engine->initialize();
        for (int i = 0; i < 2; ++i) {
            const QString path = dir.filePath(QStringLiteral("take%1.wav").arg(i));
            ASSERT_TRUE(EngineFakes::writeSineWav(path, 16000, 16000, 220.0, 8000.0));
            FileSession* s = engine->createFileSession(true, nullptr, nullptr);
            ASSERT_TRUE(s->openFile(path.toStdWString(), nullptr));
            // The view is attached after the file is open, so calls made while loading do not end
            // up in its record.
            s->setMainView(&views[i]);
            sessions[i] = s;
        }
        // The second one is current; the first one is not.
        ASSERT_EQ(engine->currentFileSession(), sessions[1]);
        // The single-slider test relies on this: it addresses sessions[0] as the window that is
        // not current.
        ASSERT_TRUE(sessions[0]->isInactive());
        dispatcher = engine->toneDispatcher();
        ASSERT_NE(dispatcher, nullptr);
        keys = std::make_unique<KeySource>(dispatcher);
    }
    // Undoes SetUp in reverse. The key source goes while the dispatcher still exists, and the
    // views are detached before the base class destroys the engine, so closing the sessions
    // reports nothing to them. GoogleTest also calls this after a fatal failure in SetUp, hence
    // the null check for sessions that were not yet made.
    void TearDown() override
    {
        keys.reset();
        for (FileSession* s : sessions)
            if (s)
                s->setMainView(nullptr);
        EngineFixture::TearDown();
    }

    // Sliders at 100, 200, ... Hz with the given one active (-1: none).
    static void layout(SliderData& sliders, int count, int active)
    {
        sliders.setNumSliders(count, true);
        for (int i = 0; i < count; ++i)
            sliders.setSliderFundamental(*sliders.slider(i), 100.0f * float(i + 1), false);
        // Written last and directly, so the index the case asks for stands whatever the calls
        // above did to it.
        sliders.activeSliderIndex = active;
    }
    // Reads the sliders until slider(i) gives null. Values are rounded to a tenth of a hertz so
    // that whole vectors can be compared with ==; an expected frequency has to be rounded the same
    // way, as r is below.
    static std::vector<float> fundamentals(SliderData& sliders)
    {
        std::vector<float> f;
        for (int i = 0; sliders.slider(i); ++i)
            f.push_back(std::round(sliders.slider(i)->fundamental * 10.0f) / 10.0f);
        return f;
    }
    // How often the view was told that sliders moved. Clear view.calls before the action under
    // test, or earlier moves such as those of layout may be counted too.
    static int changes(const EngineFakes::FakeMainView& view)
    {
        return int(std::count(view.calls.begin(), view.calls.end(), std::string("slidersChanged")));
    }

    std::array<FileSession*, 2> sessions{};
    std::array<EngineFakes::FakeMainView, 2> views;
    ToneDispatcher* dispatcher = nullptr;
    std::unique_ptr<KeySource> keys;
};

// Starts each case from sliders at 100, 200 and 300 Hz and compares the whole row, so moving the
// wrong slider fails as well as moving none.
TEST_F(WindowSliders, AKeySetsTheCurrentWindowsActiveSliderWhenTheOptionIsOn)
{
    const float a4 = key(57).frequency;
    ASSERT_GT(a4, 400.0f);
    struct Case {
        const char* name;
        bool option;
        int active;
        std::vector<SelectedTone> tones; // on channel 0, in order
        std::vector<float> expected;
    };
    const float r = std::round(a4 * 10.0f) / 10.0f;
    // With slider 1 active, one key turns 100, 200, 300 into 100, r, 300; with no active slider
    // (-1) it is slider 0 that moves. Two keys sounding together leave the row alone, and so does
    // a tone made from a frequency instead of a note, even though 440 Hz would be a valid value.
    const Case cases[] = {
        {"the active slider", true, 1, {key(57)}, {100.0f, r, 300.0f}},
        {"slider 0 without an active one", true, -1, {key(57)}, {r, 200.0f, 300.0f}},
        {"option off", false, 1, {key(57)}, {100.0f, 200.0f, 300.0f}},
        {"a chord", true, 1, {key(57), key(60)}, {100.0f, 200.0f, 300.0f}},
        {"a sounding slider line", true, 1, {SelectedTone::fromFrequency(2001, 440.0f)}, {100.0f, 200.0f, 300.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine->options().pianoSetsActiveSlider = c.option;
        // The other remote-control option stays off, so a move can come from the piano option
        // alone.
        engine->options().remoteControlSingleSlider = false;
        SliderData& sliders = sessions[1]->sliderData();
        layout(sliders, 3, c.active);
        views[1].calls.clear();
        // A chord is heard as a whole: all but its last key sound without a word.
        for (size_t i = 0; i < c.tones.size(); ++i)
            dispatcher->addTone(keys.get(), 0, c.tones[i], i + 1 == c.tones.size());
        EXPECT_EQ(fundamentals(sliders), c.expected);
        // Derived from the expected row: the view has to hear of a change exactly when a slider
        // moved.
        const bool moved = c.expected != std::vector<float>{100.0f, 200.0f, 300.0f};
        EXPECT_EQ(changes(views[1]) > 0, moved);
        // A tone left sounding would form a chord with the key of the next case and keep its
        // slider from moving.
        dispatcher->clearTones(0, true);
    }
}

// The tones go to the dispatcher, not to a window, and the slider checked is that of the
// background window sessions[0]. Keys sound on channel 0 and slider tones on channel 1, and the
// lowest tone sounding on the two sets the slider.
TEST_F(WindowSliders, TonesMoveTheSingleSliderOfAWindowThatIsNotCurrent)
{
    const float low = key(45).frequency;
    const float high = key(57).frequency;
    struct Case {
        const char* name;
        bool option;
        int sliders;
        std::vector<SelectedTone> keys;   // channel 0
        std::vector<SelectedTone> lines;  // channel 1
        float expected;                   // of slider 0; 0: unchanged
    };
    // low is an octave below high. In the third case the key first puts the slider at high and the
    // slider tone then pulls it down to low; in the fourth the key has set low already and the
    // higher slider tone must not raise it. A window with two sliders is left alone even with the
    // option on.
    const Case cases[] = {
        {"a key", true, 1, {key(57)}, {}, high},
        {"a slider tone of the current window", true, 1, {}, {SelectedTone::fromFrequency(1000, low)}, low},
        {"the lower of a key and a slider tone", true, 1, {key(57)}, {SelectedTone::fromFrequency(1000, low)}, low},
        {"the key when it is lower", true, 1, {key(45)}, {SelectedTone::fromFrequency(1000, high)}, low},
        {"option off", false, 1, {key(57)}, {}, 0.0f},
        {"two sliders", true, 2, {key(57)}, {}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine->options().pianoSetsActiveSlider = false;
        engine->options().remoteControlSingleSlider = c.option;
        SliderData& sliders = sessions[0]->sliderData();
        layout(sliders, c.sliders, -1);
        views[0].calls.clear();
        // Unlike the chord above, each tone is announced at once, so the slider may move twice in
        // a mixed case; the value after the last tone counts.
        for (const SelectedTone& t : c.keys)
            dispatcher->addTone(keys.get(), 0, t, true);
        for (const SelectedTone& t : c.lines)
            dispatcher->addTone(keys.get(), 1, t, true);
        if (c.expected > 0.0f) {
            EXPECT_NEAR(sliders.slider(0)->fundamental, c.expected, 0.01f);
            EXPECT_GT(changes(views[0]), 0);
        } else {
            // 100 Hz is where layout put slider 0.
            EXPECT_FLOAT_EQ(sliders.slider(0)->fundamental, 100.0f);
            EXPECT_EQ(changes(views[0]), 0);
        }
        dispatcher->clearTones(0, true);
        // Both channels are emptied, since a low tone left on either one would decide the next
        // case.
        dispatcher->clearTones(1, true);
    }
}

// The mode is changed through the session editor and read back in two places, the slider data and
// the input of the frequency view, so the test fails if the two drift apart.
TEST_F(WindowSliders, FixingTheSlidersOnScreenSetsTheTemporalSliderValueOfTheWindow)
{
    FileSession& window = *sessions[1];
    FileManagerCommands::SessionEditor editor(window.editingSession());
    ASSERT_FALSE(window.sliderData().temporal);
    editor.setFixSlidersOnScreen(true, false); // temporal
    EXPECT_TRUE(window.sliderData().temporal);
    EXPECT_EQ(window.freqViewModelInput().temporalSliderValue, 0.5f);
    // The second call starts from the temporal mode, which shows that choosing the fixed mode also
    // ends the temporal one and takes the view's value back to 0.
    editor.setFixSlidersOnScreen(false, true); // fixed on screen
    EXPECT_FALSE(window.sliderData().temporal);
    EXPECT_EQ(window.freqViewModelInput().temporalSliderValue, 0.0f);
}

} // namespace WindowSlidersTestDetail
