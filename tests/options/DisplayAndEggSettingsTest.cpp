/*
 * Tests how the analyzer display, EGG and vibrato records are read from XML attributes and written
 * back. Most tests load a record through OptionsTest::readRecord, whose last argument switches
 * overlay mode, and then compare single fields or the text that Written produces. The full
 * attribute lists serve both the round trips and the tests that must first move a record away from
 * its defaults. The records differ in one rule that matters for changes: the analyzer record falls
 * back to its defaults on a read, while the EGG and vibrato records keep fields whose attributes
 * are absent.
 */
#include "options/AnalyzerDisplayType.h"
#include "options/EggVibratoSettings.h"

#include "OptionsTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using Options::AnalyzerDisplayType;
using Options::EggDisplaySettings;
using Options::QMOptions;
using Options::VibratoDisplaySettings;
using OptionsTest::Attributes;
using OptionsTest::OverlayScope;
using OptionsTest::ParsedElement;
using OptionsTest::Written;

namespace {

// ---- AnalyzerDisplayType

const Attributes AllDisplayAttributes = {
    {L"spectrumType2", L"4"}, {L"spectrogramType", L"2"}, {L"displaySpectrogram", L"false"},
    {L"displaySpectrum", L"false"}, {L"displayPitch", L"1"}, {L"showMeanPitchLine", L"false"},
    {L"harmonicsLabel", L"false"}, {L"displaySpectrogramPeaks", L"true"},
    {L"displaySpectrogramGeneratorResonances", L"true"}, {L"showVibratoCycles", L"true"},
    {L"resonanceCurve", L"true"}, {L"resonanceLoadType", L"9999"}, {L"colorPitchByFrequency", L"true"},
    {L"pitchFrequencyColorMap", L"Jet"}, {L"displayAverageSpectrum", L"false"}, {L"unfilteredSpectrum", L"false"},
    {L"normalizeSpectrum", L"true"}, {L"showLTASDifference", L"true"}, {L"trackPitchOn2ndSpectrum", L"false"},
    {L"showFreqOn2ndSpectrum", L"false"}, {L"showIntensityOn2ndSpectrum", L"false"},
    {L"trackPitchNoteDispatch", L"false"}, {L"stereoDisplay", L"2"}, {L"pitchCursorLabel", L"false"},
    {L"writeCursorInfo", L"false"}, {L"displaySmoothedCurve", L"true"}, {L"displaySmoothedAverageSpectra", L"true"},
    {L"useSpectrogramShadeEffect", L"false"}, {L"reliefStrength", L"0.5"},
};

// The list above stands in write order, so a field added to the record needs an entry at the
// matching place in the list.
TEST(AnalyzerDisplayType, WriteReadRoundTripKeepsEveryFieldInOrder)
{
    OptionsTest::expectRoundTrip<AnalyzerDisplayType>(L"AnalyzerDisplayType", AllDisplayAttributes);
}

TEST(AnalyzerDisplayType, ReadingAlwaysStartsFromTheDefaults)
{
    // The first read loads values away from the defaults and the second passes no attributes. In
    // both modes the text must match an untouched record, so overlay does not preserve earlier
    // values here.
    const AnalyzerDisplayType defaults;
    for (bool overlay : {false, true}) {
        AnalyzerDisplayType type;
        OptionsTest::readRecord(type, L"AnalyzerDisplayType", AllDisplayAttributes, false);
        OptionsTest::readRecord(type, L"AnalyzerDisplayType", {}, overlay);
        AnalyzerDisplayType copy = defaults;
        EXPECT_EQ(Written(type).text(), Written(copy).text()) << "overlay " << overlay;
    }
}

TEST(AnalyzerDisplayType, EnumeratedAttributesFallBack)
{
    // The fallback depends on the attribute. For spectrumType2, 1 becomes 2, 3 becomes 4 and -1
    // becomes 0, while 7 is kept. For displayPitch, 4 becomes 3; an empty value also gives 3, but
    // "x" reads as the number 0, which is a valid choice and stays.
    struct Case
    {
        const wchar_t* name;
        const wchar_t* value;
        // A pointer to member lets one loop check several fields. It accepts only uint32_t
        // members, so a field of another integer type cannot be listed in this table.
        uint32_t AnalyzerDisplayType::*field;
        uint32_t expected;
    };
    const Case cases[] = {
        {L"spectrumType2", L"1", &AnalyzerDisplayType::spectrumType2, 2},
        {L"spectrumType2", L"3", &AnalyzerDisplayType::spectrumType2, 4},
        {L"spectrumType2", L"-1", &AnalyzerDisplayType::spectrumType2, 0},
        {L"spectrumType2", L"4", &AnalyzerDisplayType::spectrumType2, 4},
        {L"spectrumType2", L"7", &AnalyzerDisplayType::spectrumType2, 7},
        {L"spectrumType2", L"", &AnalyzerDisplayType::spectrumType2, 2},
        {L"spectrogramType", L"3", &AnalyzerDisplayType::spectrogramType, 0},
        {L"spectrogramType", L"-2", &AnalyzerDisplayType::spectrogramType, 0},
        {L"displayPitch", L"4", &AnalyzerDisplayType::displayPitch, 3},
        {L"displayPitch", L"0", &AnalyzerDisplayType::displayPitch, 0},
        {L"displayPitch", L"", &AnalyzerDisplayType::displayPitch, 3},
        {L"displayPitch", L"x", &AnalyzerDisplayType::displayPitch, 0},
        {L"stereoDisplay", L"3", &AnalyzerDisplayType::stereoDisplay, 0},
        {L"stereoDisplay", L"2", &AnalyzerDisplayType::stereoDisplay, 2},
    };
    for (const Case& c : cases) {
        AnalyzerDisplayType type;
        OptionsTest::readRecord(type, L"AnalyzerDisplayType", {{c.name, c.value}}, false);
        EXPECT_EQ(type.*c.field, c.expected) << c.name << "=" << c.value;
    }
    AnalyzerDisplayType type;
    // 10000 is one above the 9999 that the round trip keeps, and it falls back to 0, as the
    // negative value does in the next read.
    OptionsTest::readRecord(type, L"AnalyzerDisplayType", {{L"resonanceLoadType", L"10000"}}, false);
    EXPECT_EQ(type.resonanceLoadType, 0);
    OptionsTest::readRecord(type, L"AnalyzerDisplayType", {{L"resonanceLoadType", L"-1"}, {L"spectrumType", L"4"}}, false);
    EXPECT_EQ(type.resonanceLoadType, 0);
    EXPECT_EQ(type.spectrumType2, 2u); // the older attribute is not read
}

TEST(AnalyzerDisplayType, SettersAndDerivedAnswers)
{
    AnalyzerDisplayType type;
    // The setter changes the load type together with the curve: switching on stores 9999 and
    // switching off stores 0.
    type.setResonanceCurve(true);
    EXPECT_EQ(Written(type).value(L"resonanceLoadType"), L"9999");
    type.setResonanceCurve(false);
    EXPECT_EQ(type.resonanceLoadType, 0);

    // With all three second-spectrum flags off, enabling the cursor info would show nothing there,
    // so the setter turns all three on.
    type.trackPitchOn2ndSpectrum = type.showFreqOn2ndSpectrum = type.showIntensityOn2ndSpectrum = false;
    type.setWriteCursorInfo(true);
    EXPECT_TRUE(type.trackPitchOn2ndSpectrum && type.showFreqOn2ndSpectrum && type.showIntensityOn2ndSpectrum);
    // One flag, showFreqOn2ndSpectrum, is still on. The setter must then respect the existing
    // choice and leave the other two off.
    type.trackPitchOn2ndSpectrum = type.showIntensityOn2ndSpectrum = false;
    type.setWriteCursorInfo(true);
    EXPECT_FALSE(type.trackPitchOn2ndSpectrum);
    EXPECT_TRUE(type.showsSecondSpectrumCursorInfo());

    // displayPitch acts as two bits: 1 puts pitch on the spectrum, 2 on the spectrogram, and 3 = 1
    // + 2 on both.
    const struct
    {
        uint32_t pitch;
        bool any, onSpectrogram, onSpectrum;
    } pitchCases[] = {{0, false, false, false}, {1, true, false, true}, {2, true, true, false}, {3, true, true, true}};
    for (const auto& c : pitchCases) {
        type.displayPitch = c.pitch;
        EXPECT_EQ(type.displaysPitch(), c.any);
        EXPECT_EQ(type.pitchOnSpectrogram(), c.onSpectrogram);
        EXPECT_EQ(type.pitchOnSpectrum(), c.onSpectrum);
    }
    // No curve smoothing was set on this record, and turning on the average-spectra flag alone is
    // enough to change the answer.
    EXPECT_FALSE(type.showsSmoothedCurves());
    type.displaySmoothedAverageSpectra = true;
    EXPECT_TRUE(type.showsSmoothedCurves());
}

// ---- EGG and vibrato

const Attributes AllEggDisplayAttributes = {
    {L"displayShortTermAudio", L"true"}, {L"displayShortTermDAudio", L"true"}, {L"displayShortTermEgg", L"false"},
    {L"displayShortTermDEgg", L"false"}, {L"numPeriodsToDisplay", L"3.0"}, {L"eggAudioDelay", L"2.5"},
    {L"eggHistoryShowCQ", L"true"}, {L"eggHistoryShowMax", L"true"}, {L"eggHistoryShowMin", L"false"},
    {L"eggHistoryShowWavegram", L"false"}, {L"eggHistoryShowDEggWavegram", L"false"},
    {L"invertRecordingAudio", L"true"}, {L"invertRecordingEGG", L"true"}, {L"invertDisplayAudio", L"true"},
    {L"invertDisplayEGG", L"true"}, {L"EggColorMap2", L"Jet"}, {L"DEggColorMap", L"Fire"},
};
// criterionLevel is 0.3 here, not the default 0.5, so a read that skipped it would be noticed.
const Attributes AllEggOptionAttributes = {
    {L"criterionLevel", L"0.3"}, {L"useDEGGPeaks", L"false"}, {L"eggPitchThreshold", L"0.5"},
    {L"smoothingRadius", L"2.0"}, {L"secondPeakDelta", L"5.0"}, {L"hysteresisAngleDelta", L"3.0"},
};
// vibratoFreqMin is negative on purpose of the round trip: a reader that clamped it to zero would
// fail.
const Attributes AllVibratoAttributes = {
    {L"vibratoFreqMin", L"-4.0"}, {L"vibratoFreqMax", L"12.0"}, {L"vibratoExtentMin", L"1.0"},
    {L"vibratoExtentMax", L"150.0"}, {L"vibratoMeanInterval", L"0.3"}, {L"vibratoPeakThreshold", L"4.0"},
    {L"vibratoPeriodThreshold", L"0.05"}, {L"maxMeanStep", L"80.0"}, {L"showRate", L"false"},
    {L"showExtent", L"false"}, {L"highlightCurrentCycle", L"true"},
};

TEST(EggAndVibratoSettings, WriteReadRoundTripKeepsEveryFieldInOrder)
{
    // The element names do not follow the type names throughout: QMOptions is read from
    // EggOptions, and VibratoDisplaySettings from VibratoSettings.
    OptionsTest::expectRoundTrip<EggDisplaySettings>(L"EggDisplaySettings", AllEggDisplayAttributes);
    OptionsTest::expectRoundTrip<QMOptions>(L"EggOptions", AllEggOptionAttributes);
    OptionsTest::expectRoundTrip<VibratoDisplaySettings>(L"VibratoSettings", AllVibratoAttributes);
}

TEST(EggAndVibratoSettings, NumberOfPeriodsToDisplayIsReadBack)
{
    EggDisplaySettings settings;
    OptionsTest::readRecord(settings, L"EggDisplaySettings", {{L"numPeriodsToDisplay", L"3.0"}}, false);
    EXPECT_EQ(settings.numPeriodsToDisplay, 3.0);
    // A whole number is written with one decimal, so the text is "3.0" and not "3".
    EXPECT_EQ(Written(settings).value(L"numPeriodsToDisplay"), L"3.0");
}

TEST(EggAndVibratoSettings, AbsentAttributesKeepTheFieldsInBothModes)
{
    // Each record is first filled with values from the full list and then read again with little
    // or nothing. The result must be the same with overlay off and on.
    for (bool overlay : {false, true}) {
        QMOptions egg;
        OptionsTest::readRecord(egg, L"EggOptions", AllEggOptionAttributes, false);
        const std::wstring before = Written(egg).text();
        OptionsTest::readRecord(egg, L"EggOptions", {}, overlay);
        EXPECT_EQ(Written(egg).text(), before);

        EggDisplaySettings display;
        OptionsTest::readRecord(display, L"EggDisplaySettings", AllEggDisplayAttributes, false);
        OptionsTest::readRecord(display, L"EggDisplaySettings", {{L"EggColorMap2", L""}}, overlay);
        EXPECT_EQ(display.EggColorMap2, L"Jet"); // an empty name keeps the map
        EXPECT_EQ(display.numPeriodsToDisplay, 3.0);

        VibratoDisplaySettings vibrato;
        OptionsTest::readRecord(vibrato, L"VibratoSettings", AllVibratoAttributes, false);
        // "abc" is present but not a number, so it replaces the loaded 80.0 with 0. The absent
        // vibratoFreqMax keeps its 12.0.
        OptionsTest::readRecord(vibrato, L"VibratoSettings", {{L"maxMeanStep", L"abc"}}, overlay);
        EXPECT_EQ(vibrato.maxMeanStep, 0.0); // malformed reads 0
        EXPECT_EQ(vibrato.vibratoFreqMax, 12.0);
    }
    QMOptions egg;
    egg.criterionLevel = 0.9;
    egg.setDefaults();
    EXPECT_EQ(egg.criterionLevel, 0.5);
}

TEST(EggAndVibratoSettings, ColourMapsAreWrittenLastAndWavegramHeightsAdd)
{
    EggDisplaySettings settings;
    const auto names = OptionsTest::attributeNames(Written(settings).get());
    // Names 14 to 16 are indexed below, so a wrong count has to stop the test here. Seventeen is
    // also the length of the list used for the round trip.
    ASSERT_EQ(names.size(), 17u);
    EXPECT_EQ(names[14], L"invertDisplayEGG");
    EXPECT_EQ(names[15], L"EggColorMap2");
    EXPECT_EQ(names[16], L"DEggColorMap");
    // The two heights are not in the attribute list above. The total is their plain sum, 30 + 12 =
    // 42.
    settings.eggWavegramHeight = 30;
    settings.dEggWavegramHeight = 12;
    EXPECT_EQ(settings.totalWavegramHeight(), 42);
    EXPECT_EQ(EggDisplaySettings::wavegramRequestConstant(), 4);
}

TEST(EggAndVibratoSettings, AnalysisEqualityIgnoresTheViewFlags)
{
    VibratoDisplaySettings a;
    VibratoDisplaySettings b;
    // Both changes affect only what is shown, so the two records still count as equal for the
    // analysis. maxMeanStep below does take part in the comparison.
    b.setShowRate(false);
    b.highlightCurrentCycle = true;
    EXPECT_TRUE(a.analysisEqual(b));
    b.maxMeanStep = 99.0;
    EXPECT_FALSE(a.analysisEqual(b));
    VibratoDisplaySettings c;
    // NaN is unequal to itself, so a record holding one does not equal even itself. A shortcut
    // that compared addresses first would break this.
    c.vibratoPeakThreshold = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(c.analysisEqual(c));
    // Restoring the defaults must also replace the NaN, otherwise the comparison with a fresh
    // record would still fail.
    c.setDefaults();
    EXPECT_TRUE(a.analysisEqual(c));
}

} // namespace
