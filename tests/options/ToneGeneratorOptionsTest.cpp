// The tone-generator profile: its operations, its modifiers and the rules of its XML form, with
// the values a file from another user may hold.
#include "options/ToneGeneratorOptions.h"

#include "options/FundamentalSequence.h"

#include "OptionsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cwchar>
#include <string>
#include <vector>

namespace ToneGeneratorOptionsTesting {

using Options::GradientParam;
using Options::ModifierParam;
using Options::ToneGeneratorOptions;
using OptionsTest::Attributes;
using OptionsTest::OverlayScope;
using OptionsTest::ParsedElement;
using OptionsTest::Written;

ToneGeneratorOptions readProfile(const std::wstring& text, bool overlay = false)
{
    ParsedElement element(text);
    OverlayScope scope(overlay);
    ToneGeneratorOptions profile;
    profile.readFromNode(element.get());
    return profile;
}

// Two sliders of the given fundamentals, as the custom steps of a profile.
SliderData slidersOf(const std::vector<float>& fundamentals)
{
    SliderData sliders;
    sliders.activeSliders.clear();
    for (std::size_t i = 0; i < fundamentals.size(); ++i) {
        sliders.activeSliders.emplace_back();
        sliders.activeSliders.back().fundamental = fundamentals[i];
        sliders.activeSliders.back().start = float(i);
        sliders.activeSliders.back().end = float(i + 1);
    }
    sliders.numSliders = int(fundamentals.size());
    return sliders;
}

TEST(ToneGeneratorProfile, SettersKeepTheirChoicesAndCustomAmplitudesStayWithinAHundred)
{
    ToneGeneratorOptions profile;
    for (int bad : {13, -1})
        profile.setFundamentalType(bad);
    EXPECT_EQ(profile.fundamentalType, 0);
    profile.setFundamentalType(12);
    EXPECT_EQ(profile.fundamentalType, 12);
    profile.setOvertoneSpacingType(4);
    profile.setOvertoneAmplitudeType(-2);
    profile.setWaveformType(2);
    profile.setFormantModelType(4);
    profile.setOvertoneNumberType(3);
    EXPECT_EQ(profile.overtoneSpacingType, 0);
    EXPECT_EQ(profile.overtoneAmplitudeType, 2);
    EXPECT_EQ(profile.waveformType, 0);
    EXPECT_EQ(profile.formantModelType, 1);
    EXPECT_EQ(profile.overtoneNumberType, 0);

    profile.customAmplitudes.assign(10, 0.5);
    profile.setCustomAmplitudes({0.1, 0.2, 0.3});
    ASSERT_EQ(profile.customAmplitudes.size(), 100u);
    EXPECT_EQ(profile.customAmplitudes[2], 0.3);
    EXPECT_EQ(profile.customAmplitudes[3], 0.5);
    EXPECT_EQ(profile.customAmplitudes[9], 0.5);
    EXPECT_EQ(profile.customAmplitudes[10], 0.0);

    ToneGeneratorOptions fresh;
    fresh.setCustomAmplitude(100, 1.0);
    fresh.setCustomAmplitude(-1, 1.0);
    EXPECT_TRUE(fresh.customAmplitudes.empty());
    fresh.setCustomAmplitude(4, 0.25);
    EXPECT_EQ(fresh.customAmplitudes, (std::vector<double>{0, 0, 0, 0, 0.25}));
}

TEST(ToneGeneratorProfile, CustomStepsWithFewerThanTwoSlidersPlayConstantly)
{
    struct Case
    {
        std::vector<float> sliders;
        int type;
        double from;
    };
    const Case cases[] = {
        {{}, 0, 110.0},
        {{330.0f}, 0, 330.0},
        {{330.0f, 440.0f}, 11, 330.0},
    };
    for (const Case& c : cases) {
        ToneGeneratorOptions profile;
        profile.fundamentalType = ToneGeneratorOptions::OvertoneSliderSteps;
        profile.customSteps = slidersOf(c.sliders);
        profile.normalizeCustomSteps();
        EXPECT_EQ(profile.fundamentalType, c.type) << c.sliders.size();
        EXPECT_NEAR(profile.fundamentalFrom, c.from, 1e-4) << c.sliders.size();
    }
}

TEST(ToneGeneratorProfile, ApplyingAProfileKeepsTheResonancesAndRangeUnlessItOverwritesAll)
{
    ToneGeneratorOptions working;
    working.fundamentalFrom = 300.0;
    working.fundamentalTo = 600.0;
    working.createNodes({0.0, 1.0}, 20.0, 0.0);
    working.defaultNode.filters().resize(3);
    working.selectedNodeIndex = 1;

    ToneGeneratorOptions chosen;
    chosen.description = L"chosen";
    chosen.readOnly = true;
    chosen.numHarmonics = 5;

    ToneGeneratorOptions kept = working;
    kept.applyProfile(chosen, false, false);
    EXPECT_EQ(kept.description, L"chosen");
    EXPECT_TRUE(kept.readOnly);
    EXPECT_EQ(kept.numHarmonics, 5);
    EXPECT_EQ(kept.fundamentalFrom, 300.0);
    EXPECT_EQ(kept.nodes.size(), 2u);
    EXPECT_EQ(kept.defaultNode.filters().size(), 3u);
    EXPECT_EQ(kept.selectedNodeIndex, 1);

    chosen.overwriteAll = true;
    ToneGeneratorOptions replaced = working;
    replaced.applyProfile(chosen, false, false);
    EXPECT_EQ(replaced.fundamentalFrom, 110.0);
    EXPECT_TRUE(replaced.nodes.empty());
    EXPECT_EQ(replaced.selectedNodeIndex, -1);
}

TEST(ToneGeneratorProfile, StepCountsFollowTheFundamentalType)
{
    ToneGeneratorOptions profile;
    profile.fundamentalFrom = 220.0;
    profile.fundamentalTo = 440.0;
    profile.fundamentalType = ToneGeneratorOptions::LinearSweep;
    EXPECT_EQ(profile.fundamentalStepCount(100), 0);
    profile.fundamentalType = ToneGeneratorOptions::MajorScale;
    EXPECT_EQ(profile.fundamentalStepCount(100), 7);
    profile.returnToStart = true;
    EXPECT_EQ(profile.fundamentalStepCount(100), 15);
    // A single step onto the same note has nothing to walk.
    profile.fundamentalType = ToneGeneratorOptions::SingleStep;
    profile.fundamentalTo = 220.0;
    EXPECT_EQ(profile.fundamentalStepCount(100), 0);
}

struct CountingClient : ModifierParam::Client
{
    void showNoiseParam(int group) override { calls.push_back(100 + group); }
    void showSineWaveParam(int group) override { calls.push_back(200 + group); }
    void showGradientParam(int group) override { calls.push_back(300 + group); }
    std::vector<int> calls;
};

TEST(ToneGeneratorModifiers, LookUpsCreateOnlyWhenAskedAndFoldersHaveNone)
{
    ToneGeneratorOptions profile;
    EXPECT_EQ(static_cast<const Options::NoiseParam&>(profile.modifierOrDefault(5)).frequency, 1.0);
    EXPECT_FALSE(profile.noiseParams.count(2));
    auto* created = dynamic_cast<Options::NoiseParam*>(profile.modifier(5));
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->frequency, 5.0);
    EXPECT_EQ(profile.modifier(3), nullptr);
    EXPECT_FALSE(profile.isModifierEnabled(3));

    CountingClient client;
    profile.visitModifier(3, client);
    profile.visitModifier(14, client);
    profile.visitModifier(20, client);
    EXPECT_EQ(client.calls, (std::vector<int>{201, 305}));

    // Ids 1 and 2 only: a gradient deeper down does not count for the pitch folder.
    profile.setModifierEnabled(4, true);
    EXPECT_FALSE(profile.hasEnabledChildModifier(0));
    EXPECT_TRUE(profile.isSineFrequencyModulated(2));
    EXPECT_FALSE(profile.isSineAmplitudeModulated(2));
    profile.setModifierEnabled(10, true);
    EXPECT_TRUE(profile.isSineAmplitudeModulated(2));
    profile.disableAllModifiers();
    for (int id = 0; id < Options::kModifierTargetCount; ++id)
        EXPECT_FALSE(profile.isModifierEnabled(id)) << id;
    // Every gradient target keeps its entry with its id.
    for (auto [group, id] : std::vector<std::pair<int, int>>{{1, 12}, {2, 4}, {3, 8}, {4, 16}, {5, 20}})
        EXPECT_EQ(profile.gradientParams.at(group).target, id);
}

TEST(ToneGeneratorModifiers, GradientUnitsConvertAndClamp)
{
    using Options::CentsUnit;
    using Options::DecibelUnit;
    using Options::PercentUnit;
    struct Conversion
    {
        double x;
        int from;
        int to;
        double expected;
    };
    const Conversion conversions[] = {
        {0.0, PercentUnit, DecibelUnit, -150.0}, {-150.0, DecibelUnit, PercentUnit, 0.0},
        {1200.0, CentsUnit, PercentUnit, 200.0}, {50.0, PercentUnit, CentsUnit, -1200.0},
        {-6.0206, DecibelUnit, CentsUnit, -1200.0}, {7.0, 5, 2, 7.0},
    };
    for (const Conversion& c : conversions)
        EXPECT_NEAR(Options::convertGradientValue(c.x, c.from, c.to), c.expected, 0.01) << c.x;

    GradientParam volume;
    volume.target = Options::kVolumeGradientTarget;
    volume.isLog = true;
    EXPECT_EQ(volume.clampToUnit(3.0), 0.0);
    EXPECT_EQ(volume.clampToUnit(-200.0), -150.0);
    volume.isLog = false;
    EXPECT_EQ(volume.clampToUnit(1500.0), 1000.0);
    EXPECT_EQ(volume.clampToUnit(-5.0), 0.0);

    volume.from = 50.0;
    volume.to = 100.0;
    volume.stepSize = 10.0;
    volume.isLog = true;
    volume.convertFromUnit(PercentUnit);
    EXPECT_NEAR(volume.from, -6.0206, 1e-3);
    EXPECT_NEAR(volume.to, 0.0, 1e-9);
    EXPECT_NEAR(volume.stepSize, -20.0, 1e-3);

    struct Steps
    {
        double from, to, step;
        int expected;
    };
    for (const Steps& s : {Steps{0, 10, 3, 3}, Steps{0, 10, -3, 3}, Steps{0, 10, 20, 1}, Steps{0, 10, 0, 1},
                           Steps{0, 1000, 1e-300, 2147483647}}) {
        GradientParam g;
        g.from = s.from;
        g.to = s.to;
        g.stepSize = s.step;
        EXPECT_EQ(g.stepCount(), s.expected) << s.step;
    }
}

TEST(ToneGeneratorModifiers, GradientsForRenderingAreRelativeToTheirSineWave)
{
    ToneGeneratorOptions profile;
    GradientParam& pitchSineFrequency = profile.gradientParam(2);
    pitchSineFrequency.enabled = true;
    pitchSineFrequency.isLog = true;
    pitchSineFrequency.from = 0.0;
    pitchSineFrequency.to = 1200.0;
    profile.sineWaveParam(0).frequency = 5.0;
    GradientParam rendered = profile.gradientForRendering(4, 44100.0);
    EXPECT_NEAR(rendered.from, 0.0, 1e-9);
    EXPECT_NEAR(rendered.to, 1200.0, 1e-6);
    profile.sineWaveParam(0).frequency = 0.0;
    rendered = profile.gradientForRendering(4, 44100.0);
    EXPECT_EQ(rendered.from, 120000.0);
    EXPECT_EQ(rendered.to, 120000.0);

    // Linear on a frequency: radians per sample of the sine's frequency share.
    profile.sineWaveParam(0).frequency = 5.0;
    pitchSineFrequency.isLog = false;
    pitchSineFrequency.from = 100.0;
    pitchSineFrequency.to = 50.0;
    rendered = profile.gradientForRendering(4, 44100.0);
    EXPECT_NEAR(rendered.from, 5.0 * 2.0 * M_PI / 44100.0, 1e-12);
    EXPECT_NEAR(rendered.to, 2.5 * 2.0 * M_PI / 44100.0, 1e-12);

    // A logarithmic volume gradient in dB becomes cents of its factor.
    GradientParam& volume = profile.gradientParam(1);
    volume.enabled = true;
    volume.isLog = true;
    volume.from = -6.0206;
    volume.to = -150.0;
    rendered = profile.gradientForRendering(12, 44100.0);
    EXPECT_NEAR(rendered.from, -1200.0, 0.1);
    EXPECT_NEAR(rendered.to, std::log(3.1622776601683795e-08) * 1731.2340490667561, 1e-6);
}

TEST(ToneGeneratorModifiers, SelectedGradientStepsFollowAStepwisePitch)
{
    ToneGeneratorOptions profile;
    profile.selectedModifier = 12;
    profile.setSelectedGradientSteps(2, 10.0, 50.0, 4, 0.0);
    EXPECT_EQ(profile.gradientParam(1).stepSize, 10.0);
    profile.fundamentalType = ToneGeneratorOptions::MajorScale;
    profile.fundamentalFrom = 220.0;
    profile.fundamentalTo = 440.0;
    profile.setSelectedGradientSteps(3, 10.0, 0.0, 0, 5.0);
    EXPECT_EQ(profile.gradientParam(1).from, 10.0);
    EXPECT_EQ(profile.gradientParam(1).to, 45.0); // seven steps of 5
    profile.selectedModifier = 2; // a sine wave: nothing happens
    profile.setSelectedGradientSteps(0, 1.0, 2.0, 1, 1.0);
    EXPECT_EQ(profile.gradientParam(1).from, 10.0);
}

TEST(ToneGeneratorResonances, VisibleFiltersAndNodesFollowTheCurrentNode)
{
    ToneGeneratorOptions profile;
    profile.defaultNode.filters().resize(6);
    for (int i : {0, 1, 4})
        profile.defaultNode.filters()[std::size_t(i)].enabled = true;
    profile.createNodes({0.0, 0.5, 2.0}, 30.0, 0.1);
    ASSERT_EQ(profile.nodes.size(), 3u);
    EXPECT_EQ(profile.nodes[2].timeFraction, 1.0);
    EXPECT_NE(profile.nodes[0].color, profile.nodes[1].color);
    profile.syncVisibleFilterCount(profile.defaultNode);
    EXPECT_EQ(profile.numVisibleFilterParams, 5);
    for (const ResonanceNode& node : profile.nodes) {
        ASSERT_EQ(node.filters().size(), 6u);
        EXPECT_TRUE(node.filters()[4].enabled);
        EXPECT_FALSE(node.filters()[5].enabled);
    }
    profile.selectedNodeIndex = 7;
    EXPECT_EQ(&profile.currentNode(), &profile.defaultNode);
    EXPECT_EQ(profile.selectedNode(), nullptr);
}

// ---- XML form

TEST(ToneGeneratorProfileXml, WritesAttributesInOrderWithTheirNumberForms)
{
    ToneGeneratorOptions profile;
    profile.description = L"golden";
    profile.fundamentalType = ToneGeneratorOptions::ClickTrack;
    profile.addSliderPerNote = true;
    profile.applyFormantFilter = true;
    profile.defaultNode.filters().resize(1);
    profile.defaultNode.filters()[0].enabled = true;
    profile.defaultNode.filters()[0].frequency = 700.0;
    profile.sineWaveParam(0).enabled = true;
    profile.gradientParam(1).enabled = true;
    profile.noiseParam(3).enabled = false;
    const std::wstring expected =
        L"<ToneGeneratorOptions version=\"2\" readOnly=\"false\" isDefault=\"false\" description=\"golden\" "
        L"category=\"\" rngSeedValue=\"0\" waveformType=\"0\" fundamentalType=\"12\" duration=\"3.0\" "
        L"addToEndOfFile=\"true\" fundamentalFrom=\"110.0\" fundamentalTo=\"220.0\" returnToStart=\"false\" "
        L"limitToOneOctave=\"true\" transitionFraction=\"20.0\" addSliderPerNote=\"true\" clickTempo=\"120.0\" "
        L"beatsPerMeasure=\"4\" clickDuration=\"10\" breathiness=\"0.0\" overtoneNumberType=\"0\" "
        L"numHarmonics=\"12\" maxHarmonicFrequency=\"24000\" overtoneSpacingType=\"0\" addFactor=\"1.0\" "
        L"lacunarity=\"2.0\" overtoneAmplitudeType=\"2\" harmonicAmplitudeDelta=\"-6.02\" "
        L"applyFormantFilter=\"true\" formantModelType=\"1\" magnitudeType=\"0\" fromMagnitude=\"0.0\" "
        L"toMagnitude=\"-100.0\" normalizationInterval=\"0.25\" compressDynamicRange=\"false\" "
        L"numVisibleFilterParams=\"6\" selectedModifier=\"0\">"
        L"<DefaultNode timeFraction=\"0.0\" smoothness=\"20.0\" duration=\"0.0\" color=\"0\">"
        L"<Filters><Filter enabled=\"true\" frequency=\"700.0\" bandwidth=\"50.0\" gain=\"1.0\"/></Filters>"
        L"</DefaultNode>"
        L"<SineWaveParams><SineWaveParam enabled=\"true\" frequency=\"5.0\" amplitude=\"50.0\" target=\"0\"/>"
        L"</SineWaveParams>"
        L"<GradientParams><GradientParam enabled=\"true\" type=\"0\" returnToStart=\"false\" isLog=\"false\" "
        L"from=\"0.1\" to=\"100.0\" stepSize=\"10.0\" unit=\"0\" target=\"1\"/></GradientParams>"
        L"</ToneGeneratorOptions>";
    std::wstring text = Written(profile).text();
    std::erase(text, L'\n');
    std::wstring compact;
    bool inTag = false;
    // The writer indents children; the golden text has none.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'<')
            inTag = true;
        if (!inTag && text[i] == L' ')
            continue;
        if (text[i] == L'>')
            inTag = false;
        compact += text[i];
    }
    EXPECT_EQ(compact, expected);
}

TEST(ToneGeneratorProfileXml, ChoicesReadTheirDefaultsAndRefuseWhatNoEditorOffers)
{
    struct Case
    {
        const wchar_t* attribute;
        const wchar_t* value; // null: attribute missing
        bool overlay;
        int ToneGeneratorOptions::*field;
        int expected;
    };
    const Case cases[] = {
        {L"overtoneAmplitudeType", nullptr, false, &ToneGeneratorOptions::overtoneAmplitudeType, 1},
        {L"overtoneAmplitudeType", nullptr, true, &ToneGeneratorOptions::overtoneAmplitudeType, 2},
        {L"formantModelType", L"0", false, &ToneGeneratorOptions::formantModelType, 1},
        {L"formantModelType", L"-3", false, &ToneGeneratorOptions::formantModelType, 1},
        {L"formantModelType", L"7", false, &ToneGeneratorOptions::formantModelType, 1},
        {L"formantModelType", L"3", false, &ToneGeneratorOptions::formantModelType, 3},
        {L"waveformType", L"-1", false, &ToneGeneratorOptions::waveformType, 0},
        {L"waveformType", L"5", false, &ToneGeneratorOptions::waveformType, 0},
        {L"overtoneSpacingType", L"9", false, &ToneGeneratorOptions::overtoneSpacingType, 0},
        {L"overtoneSpacingType", L"3", false, &ToneGeneratorOptions::overtoneSpacingType, 3},
        {L"magnitudeType", L"", true, &ToneGeneratorOptions::magnitudeType, 0},
        {L"selectedModifier", L"23", false, &ToneGeneratorOptions::selectedModifier, 0},
        {L"beatsPerMeasure", L"0", false, &ToneGeneratorOptions::beatsPerMeasure, 1},
        {L"numHarmonics", L"-5", false, &ToneGeneratorOptions::numHarmonics, 1},
        {L"numHarmonics", L"1000000000", false, &ToneGeneratorOptions::numHarmonics, 100},
        {L"maxHarmonicFrequency", L"99999", false, &ToneGeneratorOptions::maxHarmonicFrequency, 24000},
        {L"clickDuration", L"", false, &ToneGeneratorOptions::clickDuration, 10},
    };
    for (const Case& c : cases) {
        Attributes attributes;
        if (c.value)
            attributes.emplace_back(c.attribute, c.value);
        const ToneGeneratorOptions profile =
            readProfile(OptionsTest::elementText(L"ToneGeneratorOptions", attributes), c.overlay);
        EXPECT_EQ(profile.*(c.field), c.expected)
            << std::string(c.attribute, c.attribute + std::wcslen(c.attribute)) << " overlay " << c.overlay;
    }
}

TEST(ToneGeneratorProfileXml, NumbersOutsideTheEditorsRangesOrNotNumbersAreHeld)
{
    struct Case
    {
        const wchar_t* attribute;
        const wchar_t* value;
        double ToneGeneratorOptions::*field;
        double expected;
    };
    const Case cases[] = {
        {L"duration", L"nan", &ToneGeneratorOptions::duration, 3.0},
        {L"duration", L"1e9", &ToneGeneratorOptions::duration, 60.0},
        {L"duration", L"-4", &ToneGeneratorOptions::duration, 0.0},
        {L"fundamentalFrom", L"0", &ToneGeneratorOptions::fundamentalFrom, 0.1},
        {L"clickTempo", L"0", &ToneGeneratorOptions::clickTempo, 1.0},
        {L"normalizationInterval", L"500", &ToneGeneratorOptions::normalizationInterval, 120.0},
        {L"transitionFraction", L"inf", &ToneGeneratorOptions::transitionFraction, 100.0},
        {L"breathiness", L"12.5", &ToneGeneratorOptions::breathiness, 12.5},
    };
    for (const Case& c : cases) {
        const ToneGeneratorOptions profile =
            readProfile(OptionsTest::elementText(L"ToneGeneratorOptions", {{c.attribute, c.value}}));
        EXPECT_EQ(profile.*(c.field), c.expected) << std::string(c.value, c.value + std::wcslen(c.value));
    }
}

TEST(ToneGeneratorProfileXml, CustomAmplitudesTakeIndicesWithAnyBaseAndValuesWithinZeroToOne)
{
    const ToneGeneratorOptions profile = readProfile(
        L"<ToneGeneratorOptions overtoneAmplitudeType=\"4\">"
        L"<CustomAmplitudes h3=\"0.5\" h120=\"0.7\" h2=\"1.5\" h0x10=\"0.25\" h=\"0.1\" h1=\"\" h07=\"nan\"/>"
        L"</ToneGeneratorOptions>");
    ASSERT_EQ(profile.customAmplitudes.size(), 17u);
    EXPECT_EQ(profile.customAmplitudes[3], 0.5);
    EXPECT_EQ(profile.customAmplitudes[16], 0.25);
    EXPECT_EQ(profile.customAmplitudes[2], 0.0);
    EXPECT_EQ(profile.customAmplitudes[7], 0.0);
    // Another amplitude type reads none.
    EXPECT_TRUE(readProfile(L"<ToneGeneratorOptions overtoneAmplitudeType=\"2\"><CustomAmplitudes h3=\"0.5\"/>"
                            L"</ToneGeneratorOptions>")
                    .customAmplitudes.empty());
}

TEST(ToneGeneratorProfileXml, OlderPathsAreRescaledSortedAndBounded)
{
    const std::wstring nodes = L"<DefaultNode><Filters><Filter enabled=\"true\" frequency=\"500\"/></Filters>"
                               L"</DefaultNode><Nodes><Node timeFraction=\"1.0\"/><Node timeFraction=\"0.25\"/>"
                               L"<Node timeFraction=\"0\"/><Node timeFraction=\"0.75\"/><Node timeFraction=\"0.5\"/>"
                               L"</Nodes>";
    struct Case
    {
        std::wstring version;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {L"", {0.0, 0.2, 0.4, 0.6, 0.8}},
        {L" version=\"1\"", {0.0, 0.2, 0.4, 0.6, 0.8}},
        {L" version=\"2\"", {0.0, 0.25, 0.5, 0.75, 1.0}},
    };
    for (const Case& c : cases) {
        const ToneGeneratorOptions profile =
            readProfile(L"<ToneGeneratorOptions" + c.version + L">" + nodes + L"</ToneGeneratorOptions>");
        std::vector<double> fractions;
        for (const ResonanceNode& node : profile.nodes)
            fractions.push_back(node.timeFraction);
        ASSERT_EQ(fractions.size(), c.expected.size());
        for (std::size_t i = 0; i < fractions.size(); ++i)
            EXPECT_NEAR(fractions[i], c.expected[i], 1e-12);
    }
    EXPECT_EQ(readProfile(L"<ToneGeneratorOptions><Nodes><Node timeFraction=\"0.7\"/></Nodes></ToneGeneratorOptions>")
                  .nodes.front()
                  .timeFraction,
              0.7);

    // A file cannot make the program hold more nodes or filters than any editor makes, nor an
    // unsortable time fraction.
    std::wstring many = L"<ToneGeneratorOptions version=\"2\"><DefaultNode><Filters>";
    for (int i = 0; i < 100; ++i)
        many += L"<Filter enabled=\"true\" frequency=\"" + std::to_wstring(100 + i) + L"\"/>";
    many += L"</Filters></DefaultNode><Nodes>";
    for (int i = 0; i < 300; ++i)
        many += L"<Node timeFraction=\"" + std::wstring(i % 2 ? L"nan" : L"0.5") + L"\"/>";
    many += L"</Nodes></ToneGeneratorOptions>";
    const ToneGeneratorOptions bounded = readProfile(many);
    EXPECT_EQ(bounded.defaultNode.filters().size(), ResonanceNode::kMaxFilters);
    EXPECT_EQ(bounded.nodes.size(), ToneGeneratorOptions::kMaxNodes);
    for (const ResonanceNode& node : bounded.nodes)
        EXPECT_TRUE(node.timeFraction >= 0.0 && node.timeFraction <= 1.0);
}

TEST(ToneGeneratorProfileXml, ModifiersOfUnknownGroupsAreSkippedAndLegacyVibratoBecomesASine)
{
    const ToneGeneratorOptions legacy = readProfile(
        L"<ToneGeneratorOptions useVibrato=\"true\" vibratoFrequency=\"6.5\" vibratoAmplitude=\"100.0\">"
        L"<NoiseParams><NoiseParam enabled=\"true\" frequency=\"5000\" numOvertones=\"0\" target=\"6\"/>"
        L"<NoiseParam enabled=\"true\" frequency=\"7\" target=\"\"/>"
        L"<NoiseParam enabled=\"true\" frequency=\"5000\" numOvertones=\"0\" target=\"2\"/></NoiseParams>"
        L"<GradientParams><GradientParam enabled=\"true\" isLog=\"true\" from=\"50\" to=\"200\" target=\"1\"/>"
        L"<GradientParam enabled=\"true\" isLog=\"true\" from=\"-50\" unit=\"2\" target=\"2\"/>"
        L"<GradientParam enabled=\"true\" type=\"9\" target=\"6\"/></GradientParams>"
        L"</ToneGeneratorOptions>");
    ASSERT_EQ(legacy.noiseParams.size(), 1u);
    const Options::NoiseParam& noise = legacy.noiseParams.at(2);
    EXPECT_EQ(noise.frequency, 1000.0);
    EXPECT_EQ(noise.numOvertones, 1);
    const Options::SineWaveParam& vibrato = legacy.sineWaveParams.at(0);
    EXPECT_TRUE(vibrato.enabled);
    EXPECT_EQ(vibrato.frequency, 6.5);
    EXPECT_EQ(vibrato.amplitude, 100.0);
    // The volume's logarithmic values written before units were stored are percent.
    EXPECT_NEAR(legacy.gradientParams.at(1).from, -6.0206, 1e-3);
    EXPECT_EQ(legacy.gradientParams.at(1).to, 0.0); // 200 % is +6 dB, beyond the dB range
    EXPECT_EQ(legacy.gradientParams.at(1).target, 12);
    EXPECT_EQ(legacy.gradientParams.at(2).from, -50.0); // cents, as stored
    EXPECT_EQ(legacy.gradientParams.size(), 5u);

    const ToneGeneratorOptions withSines = readProfile(
        L"<ToneGeneratorOptions useVibrato=\"true\" vibratoFrequency=\"6.5\" vibratoAmplitude=\"100.0\">"
        L"<SineWaveParams><SineWaveParam enabled=\"true\" frequency=\"3\" target=\"1\"/></SineWaveParams>"
        L"</ToneGeneratorOptions>");
    EXPECT_FALSE(withSines.sineWaveParams.count(0));
    EXPECT_EQ(withSines.sineWaveParams.at(1).frequency, 3.0);
}

TEST(ToneGeneratorProfileXml, ReadingBackLosesOnlyWhatIsNotWritten)
{
    ToneGeneratorOptions profile;
    profile.applyFormantFilter = false;
    profile.defaultNode.filters().resize(4);
    profile.createNodes({0.0, 1.0}, 20.0, 0.0);
    profile.sineWaveParam(1).enabled = false;
    profile.sineWaveParam(1).frequency = 9.0;
    profile.fundamentalType = ToneGeneratorOptions::OvertoneSliderSteps;
    profile.customSteps = slidersOf({220.0f, 330.0f, 440.0f});
    profile.overtoneAmplitudeType = ToneGeneratorOptions::CustomAmplitude;
    profile.setCustomAmplitudes({1.0, 0.5});
    profile.selectedNodeIndex = 1;
    profile.syncVisibleFilterCount(profile.defaultNode); // no filter enabled: 0

    Written written(profile);
    EXPECT_FALSE(written.has(L"overwriteAll"));
    // Sliders are read in the short form of current documents.
    const int version = loadedReleaseVersion.exchange(kSettingsReleaseVersion);
    ToneGeneratorOptions back;
    back.selectedNodeIndex = 0;
    back.readFromNode(written.get());
    EXPECT_TRUE(back.defaultNode.filters().empty());
    EXPECT_TRUE(back.nodes.empty());
    EXPECT_EQ(back.sineWaveParamOrDefault(1).frequency, 5.0);
    EXPECT_EQ(customStepFrequencies(back.customSteps), (std::vector<float>{220.0f, 330.0f, 440.0f}));
    EXPECT_EQ(back.customAmplitudes.size(), 100u);
    EXPECT_EQ(back.customAmplitudes[1], 0.5);
    EXPECT_EQ(back.selectedNodeIndex, 0); // not persisted
    EXPECT_EQ(Written(back).text(), written.text());
    loadedReleaseVersion = version;
}

TEST(ToneGeneratorProfileXml, TheVisibleFilterCountIsRecomputedFromTheDefaultNode)
{
    const ToneGeneratorOptions profile = readProfile(
        L"<ToneGeneratorOptions numVisibleFilterParams=\"6\"><DefaultNode><Filters>"
        L"<Filter enabled=\"true\" frequency=\"100\"/><Filter enabled=\"true\" frequency=\"200\"/>"
        L"<Filter enabled=\"true\" frequency=\"300\"/><Filter enabled=\"true\" frequency=\"400\"/>"
        L"<Filter frequency=\"500\"/><Filter frequency=\"600\"/></Filters></DefaultNode></ToneGeneratorOptions>");
    EXPECT_EQ(profile.numVisibleFilterParams, 4);
}

TEST(ToneGeneratorPartials, CountsAndAmplitudeLaws)
{
    ToneGeneratorOptions profile;
    profile.numHarmonics = 100;
    std::vector<double> amplitudes;
    struct Case
    {
        int spacing, number, amplitude;
        double delta, f0;
        int count;
    };
    const Case cases[] = {
        {0, 0, 1, -6.02, 220.0, 24},   // 144 dB down at the 24th
        {0, 1, 1, 0.0, 220.0, 100},    // all below 22050 Hz
        {0, 2, 3, 0.0, 220.0, 36},     // up to 8000 Hz
        {1, 1, 3, 0.0, 220.0, 7},      // octaves
        {0, 1, 3, 0.0, 30000.0, 0},    // above half the rate
        {9, 1, 3, 0.0, 220.0, 1},      // an unknown spacing keeps the fundamental
        {0, 1, 3, 0.0, 22050.0 / 4, 3}, // the limit itself does not count
    };
    profile.maxHarmonicFrequency = 8000;
    for (const Case& c : cases) {
        profile.overtoneSpacingType = c.spacing;
        profile.overtoneNumberType = c.number;
        profile.overtoneAmplitudeType = c.amplitude;
        profile.harmonicAmplitudeDelta = c.delta;
        EXPECT_EQ(Options::partialAmplitudes(profile, 44100.0, c.f0, 1000, amplitudes), c.count) << c.spacing;
        EXPECT_EQ(amplitudes.size(), std::size_t(c.count));
    }

    profile.overtoneSpacingType = 0;
    profile.overtoneNumberType = 0;
    profile.numHarmonics = 4;
    profile.overtoneAmplitudeType = ToneGeneratorOptions::TiltPerOctave;
    profile.harmonicAmplitudeDelta = -6.0;
    Options::partialAmplitudes(profile, 44100.0, 220.0, 1000, amplitudes);
    EXPECT_NEAR(20.0 * std::log10(amplitudes[3]), -12.0, 1e-9); // partial 4: two octaves up
    profile.overtoneAmplitudeType = ToneGeneratorOptions::DbPerOvertone;
    profile.harmonicAmplitudeDelta = 6.0;
    Options::partialAmplitudes(profile, 44100.0, 220.0, 1000, amplitudes);
    EXPECT_NEAR(20.0 * std::log10(amplitudes[0]), -18.0, 1e-9); // the highest partial loudest
    EXPECT_EQ(amplitudes[3], 1.0);
    profile.overtoneAmplitudeType = ToneGeneratorOptions::HalfPerOctave;
    Options::partialAmplitudes(profile, 44100.0, 220.0, 1000, amplitudes);
    EXPECT_EQ(amplitudes, (std::vector<double>{1.0, 0.5, 1.0 / 3.0, 0.25}));
    profile.overtoneAmplitudeType = ToneGeneratorOptions::CustomAmplitude;
    profile.customAmplitudes = {0.3, 0.2};
    Options::partialAmplitudes(profile, 44100.0, 220.0, 1000, amplitudes);
    EXPECT_EQ(amplitudes, (std::vector<double>{0.3, 0.2, 0.0, 0.0}));
    profile.waveformType = ToneGeneratorOptions::WhiteNoiseWaveform;
    EXPECT_EQ(Options::partialAmplitudes(profile, 44100.0, 220.0, 1000, amplitudes), 1);
}

} // namespace ToneGeneratorOptionsTesting
