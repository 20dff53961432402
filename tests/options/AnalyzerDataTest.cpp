/*
 * Checks that an analyzer settings record survives the way from XML attributes to fields and back,
 * and that the sizes computed from it stay usable. The reading tests mostly go through
 * readAnalyzer, which parses an element built from an attribute list, sets the overlay mode and
 * reads into a copy of a start record. Others set fields directly or through the setters and
 * compare transform sizes, pitch frames and update rates with numbers worked out by hand. Reading
 * and setting follow different limits, so a change to one has to be held against the tests of
 * both.
 */
#include "options/AnalyzerData.h"

#include "OptionsTestSupport.h"
#include "foundation/SchemaManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using Options::AnalyzerData;
using OptionsTest::Attributes;
using OptionsTest::OverlayScope;
using OptionsTest::ParsedElement;
using OptionsTest::Written;

namespace {

// Every attribute in the order of the XML form, none at its default.
const Attributes AllAnalyzerAttributes = {
    {L"category", L"Presets"},
    {L"description", L"Mine"},
    {L"readOnly", L"true"},
    {L"isDefault", L"true"},
    {L"isVisible", L"false"},
    {L"fundamentalPeriodFactor", L"2.5"},
    {L"updatesPerSecond", L"300.0"},
    {L"numPointsPerTransform", L"16384"},
    {L"numPointsPerHDTransform", L"65536"},
    {L"colorMapTop", L"-30.0"},
    {L"colorMapRange", L"80.0"},
    {L"normalizedSpectrumRange", L"40.0"},
    {L"windowFunction2", L"8"},
    {L"windowSizeType", L"1"},
    {L"pitchUpdatesPerSecond", L"44.0"},
    {L"pitchThreshold", L"0.75"},
    {L"avgPitchDuration", L"0.5"},
    {L"freqDisplayDigits", L"2"},
    {L"ltasDuration", L"0.4"},
    {L"ltasTimeResolution", L"20.0"},
    {L"calculatePeaks", L"true"},
    {L"lowestFrequency", L"50.0"},
    {L"highestFrequency", L"1000.0"},
    {L"minimumClarity", L"0.25"},
    {L"minimumIntensity", L"-40.0"},
    {L"useHighPassFilterBeforePitch", L"false"},
    {L"preferHarmonicFundamental", L"false"},
    {L"vibratoTimeResolution", L"50.0"},
    {L"resonanceIntensityTop", L"-10.0"},
    {L"resonanceIntensityRange", L"100.0"},
    {L"numSpectrogramPeaks", L"4"},
    {L"minPeakIntensity", L"-50.0"},
    {L"minPeakFrequency", L"60.0"},
    {L"maxPeakFrequency", L"4000.0"},
    {L"useSmoothedCurvesForPeaks", L"true"},
    {L"dynamicSmoothingRadius", L"true"},
    {L"smoothedCurveRadiusPercent", L"50.0"},
    {L"smoothedCurveRadiusHz", L"75.0"},
};

// The start record matters under the overlay, where an absent attribute can leave the field as it
// was; in a plain read its values give way to the reading defaults. It is copied first, so one
// start record can serve many cases.
AnalyzerData readAnalyzer(const Attributes& attributes, bool overlay, const AnalyzerData& start = AnalyzerData())
{
    AnalyzerData data = start;
    ParsedElement element(OptionsTest::elementText(L"AnalyzerData", attributes));
    // The scope has to be a named object declared before the read. An unnamed temporary would be
    // destroyed at the end of its own statement, and readFromNode would run outside it.
    OverlayScope scope(overlay);
    data.readFromNode(element.get());
    return data;
}

// Works in two steps: the attributes read must be written back as the same list, number format
// included (300.0, not 300), and the written element read into another record must produce the
// same text again.
TEST(AnalyzerData, WriteReadRoundTripKeepsEveryFieldInOrder)
{
    const AnalyzerData data = readAnalyzer(AllAnalyzerAttributes, false);
    AnalyzerData copy = data;
    EXPECT_EQ(Written(copy).attributes(), AllAnalyzerAttributes);

    // Starts from a record read from an empty element, so the custom values compared below have to
    // come from the written text. The single checks name fields directly, because equal texts
    // would also result if writing and reading went wrong in the same way.
    AnalyzerData fresh = readAnalyzer({}, false);
    Written first(copy);
    fresh.readFromNode(first.get());
    EXPECT_EQ(Written(fresh).text(), first.text());
    EXPECT_EQ(fresh.windowSizeType, 1);
    EXPECT_EQ(fresh.numPointsPerHDTransform, 65536);
    EXPECT_FALSE(fresh.isVisible);
}

// Both halves start from a customised record, so a default found afterwards was put there by
// reading and a custom value was kept by it. The update rate, for example, goes from 300 back to
// the default in a plain read and stays 300 under the overlay.
TEST(AnalyzerData, EmptyElementInBothReadingModes)
{
    const AnalyzerData customised = readAnalyzer(AllAnalyzerAttributes, false);

    const AnalyzerData plain = readAnalyzer({}, false, customised);
    const AnalyzerData defaults;
    EXPECT_EQ(plain.updatesPerSecond, defaults.updatesPerSecond);
    EXPECT_EQ(plain.colorMapTop, defaults.colorMapTop);
    EXPECT_EQ(plain.windowSizeType, 0);
    EXPECT_EQ(plain.windowFunction2, 6u);
    EXPECT_EQ(plain.pitchThreshold, defaults.pitchThreshold);
    EXPECT_EQ(plain.smoothedCurveRadiusHz, defaults.smoothedCurveRadiusHz);
    EXPECT_EQ(plain.numPointsPerTransform, 1024);  // absent reads 1024, not the default 8192
    EXPECT_EQ(plain.numPointsPerHDTransform, 32768);
    EXPECT_TRUE(plain.category.empty());

    const AnalyzerData overlaid = readAnalyzer({}, true, customised);
    EXPECT_EQ(overlaid.updatesPerSecond, 300.0);
    EXPECT_EQ(overlaid.colorMapTop, -30.0);
    EXPECT_EQ(overlaid.windowSizeType, 1);
    EXPECT_EQ(overlaid.windowFunction2, 8u);
    EXPECT_EQ(overlaid.smoothedCurveRadiusHz, 75.0);
    EXPECT_EQ(overlaid.category, L"Presets");
    // The two transform lengths do not take part in the overlay: an absent attribute gives 1024
    // and 32768 here too, although the start record held 16384 and 65536.
    EXPECT_EQ(overlaid.numPointsPerTransform, 1024);
    EXPECT_EQ(overlaid.numPointsPerHDTransform, 32768);
    EXPECT_FALSE(overlaid.useHighPassFilterBeforePitch);
}

// One row of the table below. The attributes are read in the given mode onto a common start
// record, and all four results are compared, including those the row does not set, so that side
// effects between the fields show up.
struct AnalyzerReadCase
{
    // Printed with a failed check, since the rows share the same four comparisons and could not be
    // told apart by line.
    const char* what;
    Attributes attributes;
    bool overlay;
    int32_t points;
    int32_t hdPoints;
    uint32_t windowFunction;
    int32_t windowType;
};

TEST(AnalyzerData, FallbacksForOutOfRangeEmptyAndMalformedValues)
{
    // Every case starts from a record with window function 8 and window type 1; without the
    // overlay reading resets them first, so "keeps" is tested under the overlay.
    AnalyzerData start;
    start.windowFunction2 = 8;
    start.windowSizeType = 1;
    // A transform length is held between 256 and 1048576; malformed text ends at 256, not at the
    // 1024 of an absent attribute. Window function 10 is accepted, while 11 and -1 fall back to 6.
    // A negative window type becomes 0 but 7 is kept, and useMaximumFreqResolution turns type 0
    // into 2. An HD length shorter than the transform is left alone.
    const AnalyzerReadCase cases[] = {
        {"transform too long", {{L"numPointsPerTransform", L"2000000"}}, false, 1048576, 32768, 6, 0},
        {"transform too short", {{L"numPointsPerTransform", L"100"}}, false, 256, 32768, 6, 0},
        {"transform malformed", {{L"numPointsPerTransform", L"abc"}}, false, 256, 32768, 6, 0},
        {"HD shorter is kept", {{L"numPointsPerTransform", L"65536"}, {L"numPointsPerHDTransform", L"16384"}}, false, 65536, 16384, 6, 0},
        {"window function 11", {{L"windowFunction2", L"11"}}, false, 1024, 32768, 6, 0},
        {"window function -1", {{L"windowFunction2", L"-1"}}, false, 1024, 32768, 6, 0},
        {"window function 10", {{L"windowFunction2", L"10"}}, false, 1024, 32768, 10, 0},
        {"window function empty keeps", {{L"windowFunction2", L""}}, true, 1024, 32768, 8, 1},
        {"window type -3", {{L"windowSizeType", L"-3"}}, false, 1024, 32768, 6, 0},
        {"window type 7 kept", {{L"windowSizeType", L"7"}}, false, 1024, 32768, 6, 7},
        {"window type empty keeps", {{L"windowSizeType", L""}}, true, 1024, 32768, 8, 1},
        {"maximum resolution", {{L"windowSizeType", L"0"}, {L"useMaximumFreqResolution", L"true"}}, false, 1024, 32768, 6, 2},
    };
    for (const AnalyzerReadCase& c : cases) {
        const AnalyzerData data = readAnalyzer(c.attributes, c.overlay, start);
        EXPECT_EQ(data.numPointsPerTransform, c.points) << c.what;
        EXPECT_EQ(data.numPointsPerHDTransform, c.hdPoints) << c.what;
        EXPECT_EQ(data.windowFunction2, c.windowFunction) << c.what;
        EXPECT_EQ(data.windowSizeType, c.windowType) << c.what;
    }
    // Plain values are taken as read: unclamped, 0 when malformed, and never the high-pass flag.
    const AnalyzerData raw = readAnalyzer({{L"colorMapTop", L"5"}, {L"pitchThreshold", L"abc"}, {L"useHighPassFilterBeforePitch", L"true"}}, false);
    // Reading does not apply the setter's limit here: setColorMapTop(5.0) would store 0.
    EXPECT_EQ(raw.colorMapTop, 5.0);
    EXPECT_EQ(raw.pitchThreshold, 0.0);
    EXPECT_FALSE(raw.useHighPassFilterBeforePitch);
}

TEST(AnalyzerData, TransformAndPitchFrameSizes)
{
    // The size is twice the rounded half hop and therefore even: 44100 / 11.984 / 2 is 1839.95,
    // which rounds to 1840 and gives 3680. An exact half rounds up, as 73.5 does below.
    AnalyzerData data;
    EXPECT_EQ(data.transformSize(44100), 3680); // half hop 1839.95 rounds to 1840
    EXPECT_EQ(data.transformSize(8000), 668);   // 333.78 rounds to 334
    data.updatesPerSecond = 300.0;
    EXPECT_EQ(data.transformSize(44100), 148); // 73.5 rounds to 74
    EXPECT_EQ(data.transformSize(8000), 26);   // 13.33 rounds to 13
    data.updatesPerSecond = 1.0;
    EXPECT_EQ(data.transformSize(44100), 8192); // capped by the shorter transform
    data.windowSizeType = 2;
    EXPECT_EQ(data.transformSize(44100), 8192);
    // The cap is the smaller of the two lengths, so lowering the HD length alone brings the size
    // down to 4096.
    data.numPointsPerHDTransform = 4096;
    EXPECT_EQ(data.transformSize(8000), 4096);

    // The pitch frame is the power of two nearest the asked time at the rate, so that a setting
    // gives frames of about the same time at every rate.
    AnalyzerData pitch;
    struct FrameCase
    {
        double updates;
        int rate;
        int frame;
    };
    // Nearest is meant as a ratio, so the border between 1024 and 2048 is their geometric mean,
    // about 1448.15: 1448 samples give 1024 and 1449 give 2048. By plain difference 1449 would
    // still belong to 1024. The rows with 2048 in the divisor check that a frame picked at one
    // rate comes out again there and at a neighbouring rate.
    for (const FrameCase& c : {FrameCase{50.0, 44100, 1024},  // 882 samples
                               FrameCase{50.0, 48000, 1024},  // 960
                               FrameCase{50.0, 8000, 128},    // 160
                               FrameCase{44.0, 44100, 1024},  // 1002
                               FrameCase{44.0, 48000, 1024},  // 1091, not 2048
                               FrameCase{44.0, 96000, 2048},  // 2182, not 4096
                               FrameCase{44.0, 22050, 512},   // 501
                               FrameCase{48000.0 / 2048, 48000, 2048}, // a frame chosen at a rate stays
                               FrameCase{48000.0 / 2048, 44100, 2048}, // 1882
                               FrameCase{44100.0 / 2048, 48000, 2048}, // 2229
                               FrameCase{44100.0 / 1448, 44100, 1024}, // 1448 lies below 1024 * sqrt(2)
                               FrameCase{44100.0 / 1449, 44100, 2048}}) {
        pitch.pitchUpdatesPerSecond = c.updates;
        EXPECT_EQ(pitch.pitchFrameSize(c.rate), c.frame) << c.updates << " per second at " << c.rate << " Hz";
    }
    pitch.pitchUpdatesPerSecond = 50.0;
    // Orders are exponents of two, returned through the two arguments. The range is rounded
    // inwards, unlike the frame itself: 40 samples give order 6 (64 samples) and 1600 give order
    // 10 (1024), so both ends stay within the limits.
    int low = 0, high = 0;
    pitch.pitchFrameOrderRange(44100, low, high); // 220 and 8820 samples
    EXPECT_EQ(low, 8);
    EXPECT_EQ(high, 13);
    pitch.pitchFrameOrderRange(8000, low, high);  // 40 and 1600 samples
    EXPECT_EQ(low, 6);
    EXPECT_EQ(high, 10);
    pitch.pitchFrameOrderRange(100, low, high);   // no usable range: the fixed one
    EXPECT_EQ(low, 8);
    EXPECT_EQ(high, 13);

    double windowMs = 0.0;
    int size = 0;
    const AnalyzerData defaults;
    // The returned rate is the one that results from the rounded size, 44100 / 3680 or about
    // 11.9837, not the 11.984 asked for. The arguments receive the window length in milliseconds
    // and in samples.
    EXPECT_NEAR(defaults.windowInfo(44100, windowMs, size), 44100.0 / 3680.0, 1e-9);
    EXPECT_EQ(size, 3680);
    EXPECT_NEAR(windowMs, 3680.0 / 44.1, 1e-9);
    // The bin width follows from the transform length 8192, not from the 3680 samples of the
    // window, and is about 5.38 Hz.
    EXPECT_DOUBLE_EQ(defaults.binWidth(44100), 44100.0 / 8192.0);

    // A rate of 0 from a document must not overflow the frame size.
    const AnalyzerData broken = readAnalyzer({{L"pitchUpdatesPerSecond", L"0"}}, false);
    EXPECT_EQ(broken.pitchFrameSize(44100), 8192); // read as the lowest rate, 5 per second: 8820 samples
}

// Values that size transforms, frames and lists are bounded when read from a document, as the
// setters bound them or as plausible use does; a value that is not a number keeps the field's.
TEST(AnalyzerData, ValuesThatSizeThingsAreBoundedOnReading)
{
    const AnalyzerData defaults;
    auto narrow = [](const std::wstring& text) { return QString::fromStdWString(text).toStdString(); };
    // The bounds are 0.01 to 1000 for the update rate, 5 to 1000 for the pitch rate, 0 to 100 for
    // the peak count and 0 to 10 for the digits. 4000000000 does not fit a signed 32-bit integer;
    // wrapped around it would be negative and end at 0, so the expected 10 rules that out.
    struct Case
    {
        const wchar_t* name;
        const wchar_t* text;
        double expected;
    } cases[] = {
        {L"updatesPerSecond", L"-5", 0.01},
        {L"updatesPerSecond", L"0", 0.01},
        {L"updatesPerSecond", L"nan", defaults.updatesPerSecond},
        {L"updatesPerSecond", L"1e9", 1000.0},
        {L"updatesPerSecond", L"25", 25.0},
        {L"pitchUpdatesPerSecond", L"-1", 5.0},
        {L"pitchUpdatesPerSecond", L"nan", defaults.pitchUpdatesPerSecond},
        {L"pitchUpdatesPerSecond", L"1e300", 1000.0},
        {L"pitchUpdatesPerSecond", L"44", 44.0},
        {L"numSpectrogramPeaks", L"-3", 0.0},
        {L"numSpectrogramPeaks", L"2000000000", 100.0},
        {L"numSpectrogramPeaks", L"4", 4.0},
        {L"freqDisplayDigits", L"-1", 0.0},
        {L"freqDisplayDigits", L"4000000000", 10.0},
        {L"freqDisplayDigits", L"3", 3.0},
    };
    for (const Case& c : cases) {
        const AnalyzerData data = readAnalyzer({{c.name, c.text}}, false);
        const std::wstring name = c.name;
        // Picks the field by attribute name, with freqDisplayDigits as the branch for whatever is
        // left. A row for another attribute needs its own branch, or it would be compared with the
        // digits.
        const double value = name == L"updatesPerSecond"        ? data.updatesPerSecond
                             : name == L"pitchUpdatesPerSecond" ? data.pitchUpdatesPerSecond
                             : name == L"numSpectrogramPeaks"   ? double(data.numSpectrogramPeaks)
                                                                : double(data.freqDisplayDigits);
        EXPECT_EQ(value, c.expected) << narrow(name) << "=" << narrow(c.text);
    }
    // Every rate read gives a transform and a pitch frame within the kit's lengths.
    for (const wchar_t* text : {L"-1", L"0", L"nan", L"1e-300", L"1e308"}) {
        const AnalyzerData data = readAnalyzer({{L"updatesPerSecond", text}, {L"pitchUpdatesPerSecond", text}}, false);
        EXPECT_GE(data.transformSize(44100), 1) << narrow(text);
        // The slowest pitch rate, 5 per second, asks for 8820 samples and gives 8192, so this
        // limit leaves one power of two to spare.
        EXPECT_LE(data.pitchFrameSize(44100), 16384) << narrow(text);
        // 1000 per second, the fastest, is 44 samples: 32, the pitch filter's shortest frame.
        EXPECT_GE(data.pitchFrameSize(44100), 32) << narrow(text);
    }
}

// The call takes over the record: it sets the window type, the window function, both transform
// lengths and the update rate, and returns the pitch frame. The update rate is half of sample rate
// / frame, about 21.5 per second for 1024 samples at 44100 Hz, which makes a hop of two frames.
TEST(AnalyzerData, ConfigureForPitchAnalysis)
{
    struct Case
    {
        int rate;
        int frame;
        double updates;
    };
    for (const Case& c : {Case{44100, 1024, 44100.0 / 1024 * 0.5}, Case{8000, 128, 8000.0 / 128 * 0.5}}) {
        AnalyzerData data;
        // These differ from the results expected below, so each has to be overwritten for the test
        // to pass.
        data.windowSizeType = 2;
        data.numPointsPerTransform = 1024;
        data.numPointsPerHDTransform = 1024;
        EXPECT_EQ(data.configureForPitchAnalysis(c.rate), c.frame);
        EXPECT_EQ(data.windowSizeType, 0);
        EXPECT_EQ(data.windowFunction2, 8u);
        EXPECT_EQ(data.numPointsPerTransform, 8192);
        EXPECT_EQ(data.numPointsPerHDTransform, 8192);
        EXPECT_DOUBLE_EQ(data.updatesPerSecond, c.updates);
    }
    // A transform of 8192 is enough for a frame of 1024, but a frame of 8192 raises it to 16384,
    // twice the frame.
    AnalyzerData slow;
    slow.setPitchUpdatesPerSecond(5.0);
    EXPECT_EQ(slow.configureForPitchAnalysis(44100), 8192); // 8820 samples
    EXPECT_EQ(slow.numPointsPerTransform, 16384);
}

// The steps build on each other, so their order matters. setUpdateValue takes its argument
// according to the window type: milliseconds for type 1, where 50 becomes 1000 / 50 = 20 updates
// per second, and updates per second for type 0. With type 2 the value is ignored.
TEST(AnalyzerData, SettersClampAndConvert)
{
    AnalyzerData data;
    data.setWindowSizeType(1);
    // A window of 0 ms has no finite rate, so the record must not end up with the result of a
    // division by zero.
    data.setUpdateValue(0.0);
    EXPECT_EQ(data.updatesPerSecond, 11.984);
    data.setUpdateValue(50.0); // 50 ms
    EXPECT_DOUBLE_EQ(data.updatesPerSecond, 20.0);
    // The setter refuses type 3 and keeps 1, whereas reading from a document keeps an unknown type
    // such as 7.
    data.setWindowSizeType(3);
    EXPECT_EQ(data.windowSizeType, 1);
    data.setWindowSizeType(0);
    data.setUpdateValue(0.001);
    EXPECT_EQ(data.updatesPerSecond, 0.01);
    data.setUpdateValue(5000.0);
    EXPECT_EQ(data.updatesPerSecond, 1000.0);
    data.setWindowSizeType(2);
    // The 1000 is left over from the step before, which shows that the 3 had no effect.
    data.setUpdateValue(3.0);
    EXPECT_EQ(data.updatesPerSecond, 1000.0);

    // These setters return the value they stored, so the caller learns what its request was
    // clamped to.
    EXPECT_EQ(data.setColorMapTop(5.0), 0.0);
    EXPECT_EQ(data.setColorMapTop(-80.0), -50.0);
    EXPECT_EQ(data.setColorMapRange(1.0), 5.0);
    EXPECT_EQ(data.setNormalizedSpectrumRange(500.0), 200.0);

    // With true as the second argument a length is raised to at least 256, and the HD length
    // follows a longer transform up to 65536. A shorter HD length does not pull the transform
    // down. With false the 100 is stored as given.
    data.setNumPointsPerTransform(65536, true);
    EXPECT_EQ(data.numPointsPerHDTransform, 65536);
    data.setNumPointsPerHDTransform(100, true);
    EXPECT_EQ(data.numPointsPerHDTransform, 256);
    EXPECT_EQ(data.numPointsPerTransform, 65536);
    data.setNumPointsPerTransform(100, false);
    EXPECT_EQ(data.numPointsPerTransform, 100);

    // The frame is stored as a rate, 44100 / 2048 or about 21.5 per second. A frame of 0 would
    // divide by zero and is ignored; a frame of 1 would mean 44100 per second and is cut to 1000.
    data.setPitchFrameSize(2048, 44100);
    EXPECT_DOUBLE_EQ(data.pitchUpdatesPerSecond, 44100.0 / 2048);
    data.setPitchFrameSize(0, 44100);
    EXPECT_DOUBLE_EQ(data.pitchUpdatesPerSecond, 44100.0 / 2048);
    data.setPitchFrameSize(1, 44100);
    EXPECT_EQ(data.pitchUpdatesPerSecond, 1000.0);

    // The flag picks which of the two radius fields the setter and the getter use, so the radius
    // in Hz stays at 100.
    data.dynamicSmoothingRadius = true;
    data.setSmoothedCurveRadius(33.0);
    EXPECT_EQ(data.smoothedCurveRadiusPercent, 33.0);
    EXPECT_EQ(data.smoothedCurveRadiusHz, 100.0);
    EXPECT_EQ(data.smoothedCurveRadius(), 33.0);

    Options::WindowSizeCalculator calculator;
    calculator.reset();
    EXPECT_EQ(calculator.windowSizeType, 4);
    // The copy takes the window type and update rate as the steps above left them, type 2 and 1000
    // per second.
    calculator.copyFrom(data);
    EXPECT_EQ(calculator.windowSizeType, 2);
    EXPECT_EQ(calculator.updatesPerSecond, 1000.0);
}

TEST(AnalyzerData, PitchSettingsEquality)
{
    const AnalyzerData a;
    AnalyzerData b;
    b.colorMapTop = -10.0; // not a pitch setting
    EXPECT_TRUE(a.pitchSettingsEqual(b));
    // Pointers to members let one loop cover the double fields that count. A new pitch setting of
    // that type belongs in this list, otherwise its absence from the comparison would go
    // unnoticed.
    double AnalyzerData::*const fields[] = {&AnalyzerData::pitchUpdatesPerSecond, &AnalyzerData::pitchThreshold,
                                            &AnalyzerData::avgPitchDuration, &AnalyzerData::lowestFrequency,
                                            &AnalyzerData::highestFrequency, &AnalyzerData::minimumClarity,
                                            &AnalyzerData::minimumIntensity, &AnalyzerData::vibratoTimeResolution};
    for (auto field : fields) {
        // A new record for each field, so that a single field differs from the defaults.
        AnalyzerData c;
        c.*field += 1.0;
        EXPECT_FALSE(a.pitchSettingsEqual(c));
        // The record is compared with itself: a shortcut by address or by bytes would call it
        // equal, while a comparison by value must not.
        c.*field = std::numeric_limits<double>::quiet_NaN();
        EXPECT_FALSE(c.pitchSettingsEqual(c)); // NaN is unequal to itself
    }
    // This setting is a bool and does not fit the list of double members, so it gets its own
    // check.
    AnalyzerData d;
    d.preferHarmonicFundamental = false;
    EXPECT_FALSE(a.pitchSettingsEqual(d));
}

// Reads a table of two profiles through the manager. The table names Singing as current, so the
// checks on the other profile also prove that selectSchema switched.
TEST(AnalyzerData, FactoryProfilesThroughTheProfileManager)
{
    ParsedElement table(L"<AnalyzerDataTable current=\"Singing\">"
                        L"<AnalyzerData name=\"Singing\" category=\"Presets\" readOnly=\"true\" isDefault=\"true\""
                        L" updatesPerSecond=\"12.0\" numPointsPerTransform=\"8192\" numPointsPerHDTransform=\"16384\""
                        L" windowFunction2=\"8\" minimumClarity=\"0.25\"/>"
                        L"<AnalyzerData name=\"Gongs / Singing Bowls\" category=\"Presets\" readOnly=\"true\" isDefault=\"true\""
                        L" updatesPerSecond=\"12.0\" numPointsPerTransform=\"131072\" numPointsPerHDTransform=\"131072\""
                        L" windowFunction2=\"6\" useMaximumFreqResolution=\"true\" lowestFrequency=\"50.0\""
                        L" preferHarmonicFundamental=\"false\"/>"
                        L"</AnalyzerDataTable>");
    SchemaManager<AnalyzerData, IsCategorized> profiles;
    profiles.readFromNode(table.get());
    ASSERT_TRUE(profiles.selectSchema(L"Gongs / Singing Bowls"));
    ASSERT_NE(profiles.currentSchema, nullptr);
    const AnalyzerData& gongs = *profiles.currentSchema;
    // The profile has no windowSizeType attribute; the type comes from useMaximumFreqResolution.
    EXPECT_EQ(gongs.windowSizeType, 2);
    EXPECT_EQ(gongs.numPointsPerTransform, 131072);
    // With type 2 the update rate does not shorten the window: 12 per second at 44100 Hz would
    // otherwise give 3676 samples.
    EXPECT_EQ(gongs.transformSize(44100), 131072);
    EXPECT_FALSE(gongs.preferHarmonicFundamental);
    EXPECT_EQ(gongs.ltasTimeResolution, 10.0); // absent: the code default
    EXPECT_TRUE(gongs.readOnly);
}

} // namespace
