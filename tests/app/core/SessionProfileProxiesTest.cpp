// Settings profiles that hold the open recording's time zoom and slider layout: capturing with a
// recording open stores them and applying brings them back; without a recording the time zoom
// stores one second and changes nothing, and the slider parts act on the engine's default layout.
#include "AppTestSupport.h"

#include "app/core/SessionProfileProxies.h"
#include "app/core/SettingsProfileBinding.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/control/viewmodel/FreqViewModelInput.h"
#include "foundation/XmlWriter.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options-gui/ProgramObjects.h"
#include "options/SettingsSchema.h"
#include "options/SliderData.h"
#include "views/AnalyzerDisplayModes.h"

#include <sndfile.h>

#include <cmath>
#include <vector>

namespace SessionProfileProxiesTesting
{
// The tone's samples per second, also used to turn seconds into sample positions. At 16000 the
// spans below come out exact: one second over 400 columns is 40 samples a column.
constexpr int kRate = 16000;
constexpr int kSeconds = 4;
// These masks are bits of SettingsSchema::included, and the bit number is also the index that
// contentDescriptionOf takes, so bit 1 here goes with contentDescriptionOf(1). The cast makes the
// shift happen in 64 bits.
constexpr int64_t kTimeZoom = int64_t(1) << 1;
constexpr int64_t kSliderSettings = int64_t(1) << 9;
constexpr int64_t kSliderLayout = int64_t(1) << 10;
constexpr int64_t kRulers = int64_t(1) << 11;

bool writeTone(const QString& path)
{
    // When writing, libsndfile takes the rate, channel count and format from this record, so they
    // must be set before sf_open.
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.toUtf8().constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    // 16000 * 4 gives 64000 samples. With one channel a sample is also a frame.
    std::vector<short> samples(std::size_t(kRate * kSeconds));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = short(6000.0 * std::sin(2.0 * M_PI * 300.0 * double(i) / kRate));
    // sf_writef_short counts frames, not bytes, so with one channel the result can be compared
    // directly with the sample count. A short write makes the helper return false.
    const sf_count_t written = sf_writef_short(file, samples.data(), sf_count_t(samples.size()));
    // Closing comes before the result is returned because the caller opens the same path for
    // reading straight away.
    sf_close(file);
    return written == sf_count_t(samples.size());
}

// Gives the record as XML text, so a test can look for one attribute or compare a whole record
// before and after.
std::wstring savedText(LoadableFromXML& record)
{
    std::wstring text;
    record.saveToString(text, false);
    return text;
}

// The free rulers' values, in order.
std::vector<float> freeRulers(const SliderData& sliders)
{
    std::vector<float> values;
    for (const Ruler& r : sliders.rulers.freeRulers)
        values.push_back(r.value);
    return values;
}

// Builds a real engine, a marker database and a binding that is given the engine. Each test starts
// without a recording; openRecording adds one when the test needs it, and the binding then works
// on that recording's zoom and sliders instead of the default layout.
class SessionProxies : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp makes GoogleTest skip the test body, so the tests can rely on
        // everything built here.
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(objects.loadDefaultSettings());
        // The installed provider is shared by the whole test program, so the earlier one is
        // remembered here and put back in TearDown.
        previousProvider = Options::DisplayModeProvider::installed();
        AnalyzerDisplayModes::installProvider();
        ASSERT_TRUE(db.openOrCreateFileMarkerDB(dir.filePath(QStringLiteral("hxMetaData.db")).toStdWString()));
        // The engine is handed plain pointers to db and mainApp, which are members declared before
        // it and so live longer.
        engine = std::make_unique<AppEngine>(false, true);
        engine->createImplementation(false, &db);
        engine->setMainApp(&mainApp);
        engine->deviceOptions().setRecordingTempFolder(dir.filePath(QStringLiteral("temp/")).toStdWString());
        // The spectrogram decides how a span fits the view's columns.
        engine->options().analyzerDisplayMode = 2;
        // Comes last because it takes the engine's options and converter as well as the engine
        // pointer. That pointer is how the binding reaches the open recording.
        binding = std::make_unique<SettingsProfileBinding>(SettingsProfileBinding::Live{
            engine->options(), engine->linLogConverter(), objects, {}, {}, engine.get()});
    }

    void TearDown() override
    {
        // The binding goes before the engine whose objects it was given.
        binding.reset();
        engine.reset();
        Options::DisplayModeProvider::install(previousProvider);
    }

    // Opens a four-second tone in a view 400 columns wide.
    FileSession* openRecording()
    {
        const QString path = dir.filePath(QStringLiteral("tone.wav"));
        if (!writeTone(path))
            return nullptr;
        // The caller gets the session as a plain pointer, or null when the tone can't be written
        // or opened, so each test asserts on it before use.
        FileSession* session = engine->createFileSession(true, nullptr, nullptr);
        if (!session->openFile(path.toStdWString(), nullptr))
            return nullptr;
        session->setViewGeometry(true, 400, 200, true, 150, 180);
        return session;
    }

    // Width of the visible range in seconds, from the same input that the profile changes.
    static double visibleSeconds(FileSession* session)
    {
        const FreqViewModelInput& input = session->freqViewModelInput();
        return input.timeRange[1] - input.timeRange[0];
    }

    // Positions are sample numbers and end is not included: 0 to 16000 shows exactly one second.
    static void showSamples(FileSession* session, int first, int end)
    {
        session->freqViewModelInput().setVisibleRange(FrameRange(first, end));
    }

    QTemporaryDir dir;
    ProgramObjects objects;
    const Options::DisplayModeProvider* previousProvider = nullptr;
    AppTest::FakePrompter prompts;
    AppTest::QuietMainApp mainApp;
    MarkerDB db;
    std::unique_ptr<AppEngine> engine;
    std::unique_ptr<SettingsProfileBinding> binding;
};
} // namespace SessionProfileProxiesTesting

using SessionProfileProxiesTesting::SessionProxies;
using SessionProfileProxiesTesting::freeRulers;
using SessionProfileProxiesTesting::kRate;
using SessionProfileProxiesTesting::kRulers;
using SessionProfileProxiesTesting::kSliderLayout;
using SessionProfileProxiesTesting::kSliderSettings;
using SessionProfileProxiesTesting::kTimeZoom;
using SessionProfileProxiesTesting::savedText;

TEST_F(SessionProxies, TheTimeZoomComesBackCentredOnTheCursor)
{
    FileSession* session = openRecording();
    ASSERT_NE(session, nullptr);
    ASSERT_NE(session->freqViewModelInput().displayMode, nullptr);
    // Sets the one-second span that the capture below has to store.
    showSamples(session, 0, kRate);
    ASSERT_DOUBLE_EQ(visibleSeconds(session), 1.0);

    SettingsSchema profile;
    profile.included = kTimeZoom;
    binding->capture(profile);
    EXPECT_EQ(profile.contentDescriptionOf(1), L"1.0s");
    EXPECT_NE(savedText(profile).find(L"desiredTimeRange=\"1.0\""), std::wstring::npos) << savedText(profile);

    // Widens the view to three seconds, so that applying has a visible change to make.
    showSamples(session, 0, 3 * kRate);
    ASSERT_DOUBLE_EQ(visibleSeconds(session), 3.0);
    // Sample 24000, which at 16000 samples a second is 1.5 s.
    session->setCursor(kRate * 3 / 2);
    binding->applyStoredSettings(profile);
    // One second (400 columns of 40 samples) around the cursor at 1.5 s.
    EXPECT_DOUBLE_EQ(session->freqViewModelInput().timeRange[0], 1.0);
    EXPECT_DOUBLE_EQ(session->freqViewModelInput().timeRange[1], 2.0);
}

TEST_F(SessionProxies, ATimeZoomOfNothingOrLessLeavesTheRangeAlone)
{
    FileSession* session = openRecording();
    ASSERT_NE(session, nullptr);
    // Samples 8000 to 40000, so 0.5 s to 2.5 s. Because the range starts away from zero, a jump to
    // the start of the recording would show as well as a changed width.
    showSamples(session, kRate / 2, 5 * kRate / 2);
    const double before[2] = {session->freqViewModelInput().timeRange[0], session->freqViewModelInput().timeRange[1]};
    // Zero, a negative span and a missing attribute must all be ignored, and the range is checked
    // against the same starting values after each.
    for (const wchar_t* stored : {L"<Profile><TimeZoom desiredTimeRange=\"0\"/></Profile>",
                                  L"<Profile><TimeZoom desiredTimeRange=\"-2.5\"/></Profile>",
                                  L"<Profile><TimeZoom/></Profile>"}) {
        SettingsSchema profile;
        // Loading the text fills only the inner document, so the category is switched on
        // separately.
        profile.included = kTimeZoom;
        ASSERT_TRUE(profile.profile.loadFromString(stored));
        binding->applyStoredSettings(profile);
        EXPECT_DOUBLE_EQ(session->freqViewModelInput().timeRange[0], before[0]) << stored;
        EXPECT_DOUBLE_EQ(session->freqViewModelInput().timeRange[1], before[1]) << stored;
    }
}

TEST_F(SessionProxies, WithoutARecordingTheTimeZoomStoresOneSecondAndAppliesNothing)
{
    SettingsSchema profile;
    profile.included = kTimeZoom;
    // No session has been opened, so the stored second can't come from a view.
    binding->capture(profile);
    EXPECT_EQ(profile.contentDescriptionOf(1), L"1.0s");
    EXPECT_NE(savedText(profile).find(L"desiredTimeRange=\"1.0\""), std::wstring::npos) << savedText(profile);

    // Three seconds differs from the one second stored above. Nothing is checked after applying;
    // the call only has to get through without a session.
    SettingsSchema stored;
    stored.included = kTimeZoom;
    ASSERT_TRUE(stored.profile.loadFromString(L"<Profile><TimeZoom desiredTimeRange=\"3\"/></Profile>"));
    // Nothing to zoom: the views are only asked to update.
    binding->applyStoredSettings(stored);
}

TEST_F(SessionProxies, SlidersLabelsAndRulersOfTheRecordingComeBackEachOnItsOwn)
{
    FileSession* session = openRecording();
    ASSERT_NE(session, nullptr);
    SliderData& sliders = session->sliderData();
    SliderData& defaults = engine->defaultSliderData();
    // The default layout is kept as text, so that a change to any saved field shows at the end.
    const std::wstring defaultsBefore = savedText(defaults);
    sliders.setNumSliders(3, true);
    sliders.showNoteName = false;
    sliders.hideMiddleLabels = true;
    sliders.rulers.addFreeRuler(440.0f);
    sliders.rulers.addFreeRuler(880.0f);

    SettingsSchema all;
    // One capture stores all three parts; the loop below then switches them on one at a time.
    all.included = kSliderSettings | kSliderLayout | kRulers;
    binding->capture(all);
    EXPECT_TRUE(all.profile.isPartPresent(L"SliderSettings"));
    EXPECT_TRUE(all.profile.isPartPresent(L"SliderLayout"));
    EXPECT_TRUE(all.profile.isPartPresent(L"RulerLayout"));

    // Every value captured above is now set to something else, so a value that comes back can only
    // have come from the profile.
    sliders.setNumSliders(0, true);
    sliders.showNoteName = true;
    sliders.hideMiddleLabels = false;
    sliders.rulers.clear(true);

    // Each category alone changes its own part of the layout only.
    const struct
    {
        // Steps build on each other, because the live layout is not reset between them. Each row
        // therefore lists the full state expected after its step: the rulers return first, then
        // the label flags, and the slider count goes from 0 to 3 only with the last one.
        int64_t included;
        int numSliders;
        bool showNoteName;
        bool hideMiddleLabels;
        std::vector<float> rulers;
    } steps[] = {
        {kRulers, 0, true, false, {440.0f, 880.0f}},
        {kSliderSettings, 0, false, true, {440.0f, 880.0f}},
        {kSliderLayout, 3, false, true, {440.0f, 880.0f}},
    };
    for (const auto& step : steps) {
        // The copy still holds all three stored parts and only the mask is narrowed, which shows
        // that the mask and not the stored content decides what is applied.
        SettingsSchema part = all;
        part.included = step.included;
        binding->applyStoredSettings(part);
        EXPECT_EQ(sliders.numSliders, step.numSliders) << step.included;
        EXPECT_EQ(sliders.showNoteName, step.showNoteName) << step.included;
        EXPECT_EQ(sliders.hideMiddleLabels, step.hideMiddleLabels) << step.included;
        EXPECT_EQ(freeRulers(sliders), step.rulers) << step.included;
    }
    EXPECT_EQ(savedText(defaults), defaultsBefore) << "the default layout is not the open recording's";
}

TEST_F(SessionProxies, TheTemporalFlagSwitchesTheSliderSet)
{
    FileSession* session = openRecording();
    ASSERT_NE(session, nullptr);
    SliderData& sliders = session->sliderData();
    // Makes sure the flag really has to change when the profile is applied.
    ASSERT_FALSE(sliders.temporal);
    SettingsSchema profile;
    profile.included = kSliderSettings;
    ASSERT_TRUE(profile.profile.loadFromString(L"<Profile><SliderSettings temporal=\"true\"/></Profile>"));
    binding->applyStoredSettings(profile);
    EXPECT_TRUE(sliders.temporal);

    // A fresh profile, so the flag found in its text must have been read from the live sliders.
    SettingsSchema back;
    back.included = kSliderSettings;
    binding->capture(back);
    EXPECT_NE(savedText(back).find(L"temporal=\"true\""), std::wstring::npos) << savedText(back);
}

TEST_F(SessionProxies, WithoutARecordingTheSliderPartsActOnTheDefaultLayout)
{
    // No recording is open yet, so capture and apply have only this layout to work on.
    SliderData& defaults = engine->defaultSliderData();
    defaults.rulers.clear(true);
    defaults.rulers.addFreeRuler(330.0f);
    defaults.showFrequency = false;

    SettingsSchema profile;
    profile.included = kSliderSettings | kRulers;
    binding->capture(profile);
    // Undoes both captured values, so the checks below show what applying brought back.
    defaults.rulers.clear(true);
    defaults.showFrequency = true;
    binding->applyStoredSettings(profile);
    EXPECT_EQ(freeRulers(defaults), std::vector<float>{330.0f});
    EXPECT_FALSE(defaults.showFrequency);

    // Once a recording is open the same profile changes the recording's layout instead.
    FileSession* session = openRecording();
    ASSERT_NE(session, nullptr);
    // Both layouts lose their rulers first. Whichever one holds 330 afterwards is the one the
    // profile was applied to.
    session->sliderData().rulers.clear(true);
    defaults.rulers.clear(true);
    binding->applyStoredSettings(profile);
    EXPECT_EQ(freeRulers(session->sliderData()), std::vector<float>{330.0f});
    EXPECT_TRUE(defaults.rulers.isEmpty());
}
