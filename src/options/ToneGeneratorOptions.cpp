#include "options/ToneGeneratorOptions.h"

#include "foundation/Log.h"
#include "foundation/XmlDocument.h"
#include "options/DistinctColor.h"
#include "options/FundamentalSequence.h"
#include "options/ToneGeneratorXml.h"
#include "options/XmlFieldRules.h"
#include "options/XmlFieldTable.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace Options {

namespace ToneGeneratorOptionsDetail {

// 1200 / ln 2: a natural-log ratio in cents.
constexpr double kProfileCentsPerNeper = 1731.2340490667561;

// The shared defaults that look-ups without creating answer; made once, then only read.
const NoiseParam& sharedNoiseDefault(int group)
{
    static const NoiseParam base;
    static const NoiseParam sub = [] {
        NoiseParam p;
        p.frequency = 1.0;
        return p;
    }();
    return isBaseGroup(group) ? base : sub;
}

const SineWaveParam& sharedSineDefault(int group)
{
    static const SineWaveParam base;
    static const SineWaveParam sub = [] {
        SineWaveParam p;
        p.frequency = 1.0;
        return p;
    }();
    return isBaseGroup(group) ? base : sub;
}

const GradientParam& sharedGradientDefault()
{
    static const GradientParam gradient;
    return gradient;
}

const ModifierParam& sharedInertParam()
{
    static const ModifierParam inert;
    return inert;
}

// The first child element named `name` of each container child named `container`.
template <class Visit>
void forEachChild(AdvXMLParser::Element* element, const wchar_t* name, Visit visit)
{
    for (const auto& child : element->getChildren()) {
        if (child->isNodeType(AdvXMLParser::ElementNode) && child->getName() == name)
            visit(static_cast<AdvXMLParser::Element*>(child.get()));
    }
}

// The group a modifier element names in "target"; false (skip the element) when it is missing,
// empty or not one of the six groups.
bool modifierElementGroup(AdvXMLParser::Element* element, int& group)
{
    std::wstring text;
    if (!XmlFieldRules::attributeText(element, L"target", text) || text.empty())
        return false;
    const int32_t value = XmlFieldRules::parseInt(text);
    if (static_cast<uint32_t>(value) >= static_cast<uint32_t>(kModifierGroupCount)) {
        logPrintf(LogWarning, "Tone generator profile: a modifier of group %d is skipped", int(value));
        return false;
    }
    group = value;
    return true;
}

template <class Map>
void readModifierList(AdvXMLParser::Element* element, const wchar_t* listName, const wchar_t* itemName, Map& map)
{
    AdvXMLParser::Element* list = element->findChildElement(listName);
    forEachChild(list, itemName, [&map](AdvXMLParser::Element* item) {
        int group = 0;
        if (!modifierElementGroup(item, group))
            return;
        auto& param = map[group];
        param.readFromNode(item);
    });
}

template <class Map>
void writeModifierList(AdvXMLParser::Element* element, const wchar_t* listName, const wchar_t* itemName, Map& map)
{
    AdvXMLParser::Element* list = nullptr;
    for (auto& [group, param] : map) {
        if (!param.enabled)
            continue;
        if (!list)
            list = element->addElement(listName);
        AdvXMLParser::Element* item = list->addElement(itemName);
        param.writeToNode(item);
        XmlFieldRules::writeInt(item, L"target", group);
    }
}

double profileRoundHalfAway(double x)
{
    return x < 0.0 ? -std::floor(-x + 0.5) : std::floor(x + 0.5);
}

// The integer count rule of the spacing policies: the number of whole k >= 1 below x.
int32_t countBelowPosition(double x)
{
    if (!(x >= 0.0))
        return 0;
    if (x >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    const auto t = static_cast<int32_t>(std::trunc(x));
    return (double(t) == std::ceil(x) && t != 0) ? t - 1 : t;
}

} // namespace ToneGeneratorOptionsDetail

using namespace ToneGeneratorOptionsDetail;

ToneGeneratorOptions::ToneGeneratorOptions()
{
    ensureGradientParams();
}

ToneGeneratorOptions::ToneGeneratorOptions(const ToneGeneratorOptions& other) = default;
ToneGeneratorOptions& ToneGeneratorOptions::operator=(const ToneGeneratorOptions& other) = default;
ToneGeneratorOptions::~ToneGeneratorOptions() = default;

void ToneGeneratorOptions::resetToDefaults()
{
    *this = ToneGeneratorOptions();
}

void ToneGeneratorOptions::applyProfile(const ToneGeneratorOptions& other, bool replaceResonances,
                                        bool replaceFrequencies)
{
    const ToneGeneratorOptions before = *this;
    *this = other;
    if (!other.overwriteAll && !replaceResonances) {
        defaultNode = before.defaultNode;
        nodes = before.nodes;
        selectedNodeIndex = before.selectedNodeIndex;
    }
    if (!other.overwriteAll && !replaceFrequencies) {
        fundamentalFrom = before.fundamentalFrom;
        fundamentalTo = before.fundamentalTo;
    }
}

bool ToneGeneratorOptions::isStepwiseFundamental() const
{
    return (fundamentalType >= SingleStep && fundamentalType <= MinorTriad) ||
           (fundamentalType >= FifthFourth && fundamentalType <= OvertoneSliderSteps);
}

int32_t ToneGeneratorOptions::fundamentalStepCount(int32_t maxSteps) const
{
    if (!isStepwiseFundamental())
        return 0;
    FundamentalSequence sequence;
    sequence.build(maxSteps, fundamentalFrom, fundamentalTo, returnToStart, fundamentalType, transitionFraction,
                   &customSteps);
    return std::max(0, sequence.count - 1);
}

void ToneGeneratorOptions::normalizeCustomSteps()
{
    if (fundamentalType != OvertoneSliderSteps)
        return;
    const std::vector<float> frequencies = customStepFrequencies(customSteps);
    if (frequencies.size() < 2)
        fundamentalType = ConstantPitch;
    if (!frequencies.empty())
        fundamentalFrom = frequencies.front();
}

void ToneGeneratorOptions::setWaveformType(int32_t v)
{
    if (static_cast<uint32_t>(v) <= 1u)
        waveformType = v;
}

void ToneGeneratorOptions::setFundamentalType(int32_t v)
{
    if (static_cast<uint32_t>(v) <= 12u)
        fundamentalType = v;
}

void ToneGeneratorOptions::setOvertoneNumberType(int32_t v)
{
    if (static_cast<uint32_t>(v) <= 2u)
        overtoneNumberType = v;
}

void ToneGeneratorOptions::setOvertoneSpacingType(int32_t v)
{
    if (static_cast<uint32_t>(v) <= 3u)
        overtoneSpacingType = v;
}

void ToneGeneratorOptions::setOvertoneAmplitudeType(int32_t v)
{
    if (static_cast<uint32_t>(v) <= 4u)
        overtoneAmplitudeType = v;
}

void ToneGeneratorOptions::setFormantModelType(int32_t v)
{
    if (static_cast<uint32_t>(v) <= 3u)
        formantModelType = v;
}

void ToneGeneratorOptions::setCustomAmplitude(int index, double value)
{
    if (index < 0 || index >= kMaxCustomAmplitudes)
        return;
    if (customAmplitudes.size() < static_cast<std::size_t>(index) + 1)
        customAmplitudes.resize(static_cast<std::size_t>(index) + 1, 0.0);
    customAmplitudes[static_cast<std::size_t>(index)] = value;
}

void ToneGeneratorOptions::setCustomAmplitudes(const std::vector<double>& values)
{
    customAmplitudes.resize(kMaxCustomAmplitudes, 0.0);
    const std::size_t n = std::min<std::size_t>(kMaxCustomAmplitudes, values.size());
    std::copy(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n), customAmplitudes.begin());
}

// ---- Modifiers

void ToneGeneratorOptions::ensureGradientParams()
{
    for (int id = 0; id < kModifierTargetCount; ++id) {
        const ModifierTarget& entry = modifierTarget(id);
        if (entry.kind == GradientKind)
            gradientParams[entry.group].target = id;
    }
}

ModifierParam* ToneGeneratorOptions::modifier(int id)
{
    const ModifierTarget& entry = modifierTarget(id);
    switch (entry.kind) {
    case IrregularityKind:
        return &noiseParams[entry.group];
    case SineWaveKind:
    case SineOnSineKind:
        return &sineWaveParams[entry.group];
    case GradientKind:
        return &gradientParams[entry.group];
    default:
        return nullptr;
    }
}

const ModifierParam& ToneGeneratorOptions::modifierOrDefault(int id) const
{
    const ModifierTarget& entry = modifierTarget(id);
    switch (entry.kind) {
    case IrregularityKind:
        return noiseParamOrDefault(entry.group);
    case SineWaveKind:
    case SineOnSineKind:
        return sineWaveParamOrDefault(entry.group);
    case GradientKind:
        return gradientParamOrDefault(entry.group);
    default:
        return sharedInertParam();
    }
}

GradientParam& ToneGeneratorOptions::gradientParam(int group)
{
    return gradientParams[group];
}

const GradientParam& ToneGeneratorOptions::gradientParamOrDefault(int group) const
{
    auto it = gradientParams.find(group);
    return it != gradientParams.end() ? it->second : sharedGradientDefault();
}

SineWaveParam& ToneGeneratorOptions::sineWaveParam(int group)
{
    return sineWaveParams[group];
}

const SineWaveParam& ToneGeneratorOptions::sineWaveParamOrDefault(int group) const
{
    auto it = sineWaveParams.find(group);
    return it != sineWaveParams.end() ? it->second : sharedSineDefault(group);
}

NoiseParam& ToneGeneratorOptions::noiseParam(int group)
{
    return noiseParams[group];
}

const NoiseParam& ToneGeneratorOptions::noiseParamOrDefault(int group) const
{
    auto it = noiseParams.find(group);
    return it != noiseParams.end() ? it->second : sharedNoiseDefault(group);
}

bool ToneGeneratorOptions::isModifierEnabled(int id) const
{
    return modifierOrDefault(id).enabled;
}

void ToneGeneratorOptions::setModifierEnabled(int id, bool on)
{
    if (ModifierParam* m = modifier(id))
        m->enabled = on;
}

bool ToneGeneratorOptions::hasEnabledChildModifier(int id) const
{
    for (int i = id + 1; i < kModifierTargetCount && modifierTarget(i).parent == id; ++i) {
        if (modifierOrDefault(i).enabled)
            return true;
    }
    return false;
}

void ToneGeneratorOptions::disableAllModifiers()
{
    for (int id = 0; id < kModifierTargetCount; ++id) {
        if (modifierOrDefault(id).enabled)
            modifier(id)->enabled = false;
    }
}

void ToneGeneratorOptions::visitModifier(int id, ModifierParam::Client& client) const
{
    modifierOrDefault(id).accept(client, modifierGroup(id));
}

void ToneGeneratorOptions::gradientFactors(const GradientParam& gradient, int id, double& from, double& to,
                                           double& reference) const
{
    switch (gradient.isLog ? gradient.unit() : PercentUnit) {
    case DecibelUnit:
        from = gradient.from <= -150.0 ? 0.0 : std::pow(10.0, gradient.from / 20.0);
        to = gradient.to <= -150.0 ? 0.0 : std::pow(10.0, gradient.to / 20.0);
        break;
    case CentsUnit:
        from = std::exp2(gradient.from / 1200.0);
        to = std::exp2(gradient.to / 1200.0);
        break;
    default:
        from = gradient.from / 100.0;
        to = gradient.to / 100.0;
        break;
    }
    const int group = modifierGroup(id);
    if (group == 1) {
        reference = 1.0;
        return;
    }
    int parent = modifierTarget(id).parent;
    if (modifierTarget(parent).group == kNoModifierGroup)
        parent = modifierTarget(parent).parent;
    const SineWaveParam& sine = sineWaveParamOrDefault(modifierGroup(parent));
    if (isFrequencyGroup(group)) {
        reference = sine.frequency;
        from *= reference;
        to *= reference;
    } else {
        reference = sine.amplitude;
    }
}

GradientParam ToneGeneratorOptions::gradientForRendering(int id, double rate) const
{
    GradientParam result = gradientParamOrDefault(modifierGroup(id));
    if (!result.enabled)
        return result;
    double from = 0.0;
    double to = 0.0;
    double reference = 0.0;
    gradientFactors(result, id, from, to, reference);
    if (!isFrequencyGroup(modifierGroup(id))) {
        if (result.isLog) {
            constexpr double floor = 3.1622776601683795e-08; // 10^-7.5
            from = std::log(std::max(from, floor)) * kProfileCentsPerNeper;
            to = std::log(std::max(to, floor)) * kProfileCentsPerNeper;
        }
    } else if (result.isLog) {
        from = (from > 0.0 && reference > 0.0) ? std::log(from / reference) * kProfileCentsPerNeper : 120000.0;
        to = (to > 0.0 && reference > 0.0) ? std::log(to / reference) * kProfileCentsPerNeper : 120000.0;
    } else {
        const double radiansPerHz = rate > 0.0 ? 2.0 * std::numbers::pi / rate : 0.0;
        from *= radiansPerHz;
        to *= radiansPerHz;
    }
    result.from = from;
    result.to = to;
    return result;
}

void ToneGeneratorOptions::setSelectedGradientSteps(int changedField, double from, double to, int32_t stepCount,
                                                    double stepSize)
{
    const ModifierTarget& entry = modifierTarget(selectedModifier);
    if (entry.kind != GradientKind)
        return;
    GradientParam& g = gradientParam(entry.group);
    const bool stepwise = isStepwiseFundamental();
    switch (changedField) {
    case 0:
    case 1:
    case 2: {
        g.from = g.clampToUnit(from);
        g.to = g.clampToUnit(to);
        const int32_t n = stepwise ? fundamentalStepCount(100) : std::max(1, stepCount);
        g.stepSize = n > 0 ? (g.to - g.from) / n : 0.0;
        break;
    }
    case 3:
        if (!stepwise) {
            g.from = g.clampToUnit(from);
            g.to = g.clampToUnit(to);
            g.stepSize = stepSize;
        } else {
            const int32_t n = fundamentalStepCount(100);
            if (n <= 0 || stepSize == 0.0) {
                g.stepSize = stepSize;
            } else {
                g.from = g.clampToUnit(from);
                g.to = g.clampToUnit(from + n * stepSize);
                g.stepSize = (g.to - g.from) / n;
            }
        }
        break;
    default:
        g.stepSize = stepSize;
        break;
    }
}

// ---- Resonances

void ToneGeneratorOptions::syncVisibleFilterCount(const ResonanceNode& node)
{
    const std::vector<FilterParam>& current = currentNode().filters();
    std::size_t visible = 0;
    for (std::size_t i = 0; i < current.size(); ++i) {
        if (current[i].enabled)
            visible = i + 1;
    }
    numVisibleFilterParams = static_cast<int32_t>(visible);
    if (node.filters().empty())
        return;
    const std::size_t n = std::min(visible, node.filters().size());
    numVisibleFilterParams = static_cast<int32_t>(n);
    // node may be the default node itself: growing from it is then a no-op.
    defaultNode.growFiltersFrom(n, node);
    std::vector<FilterParam>& defaults = defaultNode.filters();
    for (std::size_t i = n; i < defaults.size(); ++i)
        defaults[i].enabled = false;
    syncNodeFilters();
}

void ToneGeneratorOptions::syncNodeFilters()
{
    const std::vector<FilterParam>& defaults = defaultNode.filters();
    const std::size_t n = defaults.size();
    for (ResonanceNode& node : nodes) {
        std::vector<FilterParam>& list = node.filters();
        const std::size_t old = list.size();
        list.resize(n);
        for (std::size_t i = old; i < n; ++i)
            list[i] = defaults[i];
        for (std::size_t i = 0; i < n; ++i)
            list[i].enabled = defaults[i].enabled;
    }
}

void ToneGeneratorOptions::createNodes(const std::vector<double>& timeFractions, double smoothness, double duration)
{
    const std::size_t n = std::min(timeFractions.size(), kMaxNodes);
    nodes.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        ResonanceNode& node = nodes[i];
        node.setTimeFraction(timeFractions[i]);
        node.setSmoothnessAndDuration(smoothness, duration);
        node.color = distinctColor(static_cast<int>(i), 0);
    }
}

// ---- XML form

namespace ToneGeneratorXmlFields {

using Profile = ToneGeneratorOptions;
using XmlFieldTable::Field;
using XmlFieldTable::Read;

bool clickTrack(const Profile& p)
{
    return p.fundamentalType == Profile::ClickTrack;
}
bool addsSliderPerNote(const Profile& p)
{
    return p.addSliderPerNote;
}
bool never(const Profile&)
{
    return false;
}

// The stored attributes in their order. Ranged numbers are read within what their editors allow;
// choices are 0..high with the reading default for any other number.
const Field<Profile> Fields[] = {
    {L"readOnly", &Profile::readOnly, Read::IfValue},
    {L"isDefault", &Profile::isDefault, Read::IfValue},
    {L"overwriteAll", &Profile::overwriteAll, Read::IfValue, 0, 0, 0, 0, &never},
    {L"description", &Profile::description, Read::WriteOnly},
    {L"category", &Profile::category, Read::WriteOnly},
    {L"rngSeedValue", &Profile::rngSeedValue, Read::IfValue},
    {L"waveformType", &Profile::waveformType, Read::RangedChoice, 0, Profile::WhiteNoiseWaveform, 0, Profile::SineWaveform},
    {L"fundamentalType", &Profile::fundamentalType, Read::RangedChoice, 0, Profile::ClickTrack, 0, Profile::ConstantPitch},
    {L"duration", &Profile::duration, Read::Ranged, 0.0, Profile::kMaxDuration},
    {L"addToEndOfFile", &Profile::addToEndOfFile, Read::IfValue},
    {L"fundamentalFrom", &Profile::fundamentalFrom, Read::Ranged, 0.1, 20000.0},
    {L"fundamentalTo", &Profile::fundamentalTo, Read::Ranged, 0.1, 20000.0},
    {L"returnToStart", &Profile::returnToStart, Read::IfValue},
    {L"limitToOneOctave", &Profile::limitToOneOctave, Read::IfValue},
    {L"transitionFraction", &Profile::transitionFraction, Read::Ranged, 0.0, 100.0},
    {L"addSliderPerNote", &Profile::addSliderPerNote, Read::IfValue, 0, 0, 0, 0, &addsSliderPerNote},
    {L"clickTempo", &Profile::clickTempo, Read::Ranged, 1.0, 1000.0, 0, 0, &clickTrack},
    {L"beatsPerMeasure", &Profile::beatsPerMeasure, Read::Ranged, 1, 20, 0, 0, &clickTrack},
    {L"clickDuration", &Profile::clickDuration, Read::Ranged, 1, 100, 0, 0, &clickTrack},
    {L"breathiness", &Profile::breathiness, Read::Ranged, 0.0, 100.0},
    {L"overtoneNumberType", &Profile::overtoneNumberType, Read::RangedChoice, 0, Profile::UpToFrequency, 0, Profile::SpecifiedCount},
    {L"numHarmonics", &Profile::numHarmonics, Read::Ranged, 1, 100},
    {L"maxHarmonicFrequency", &Profile::maxHarmonicFrequency, Read::Ranged, 1, 24000},
    {L"overtoneSpacingType", &Profile::overtoneSpacingType, Read::RangedChoice, 0, Profile::FactorSpacing, 0, Profile::HarmonicSpacing},
    {L"addFactor", &Profile::addFactor, Read::Ranged, 0.0, 5.0},
    {L"lacunarity", &Profile::lacunarity, Read::Ranged, 0.0, 5.0},
    {L"overtoneAmplitudeType", &Profile::overtoneAmplitudeType, Read::RangedChoice, 0, Profile::CustomAmplitude, 0, Profile::DbPerOvertone},
    {L"harmonicAmplitudeDelta", &Profile::harmonicAmplitudeDelta, Read::Ranged, -32.0, 32.0},
    {L"applyFormantFilter", &Profile::applyFormantFilter, Read::IfValue},
    {L"formantModelType", &Profile::formantModelType, Read::RangedChoice, 0, Profile::LorentzModel, 0, Profile::BiQuadModel},
    {L"magnitudeType", &Profile::magnitudeType, Read::RangedChoice, 0, Profile::NoNormalisation, 0, Profile::NormaliseAfterFilters},
    {L"fromMagnitude", &Profile::fromMagnitude, Read::Ranged, -100.0, 0.0},
    {L"toMagnitude", &Profile::toMagnitude, Read::Ranged, -1000.0, 1000.0},
    {L"normalizationInterval", &Profile::normalizationInterval, Read::Ranged, 0.0, 120.0},
    {L"compressDynamicRange", &Profile::compressDynamicRange, Read::IfValue},
    {L"numVisibleFilterParams", &Profile::numVisibleFilterParams, Read::IfValue},
    {L"selectedModifier", &Profile::selectedModifier, Read::RangedChoice, 0, kModifierTargetCount - 1, 0, 0},
};

} // namespace ToneGeneratorXmlFields

void ToneGeneratorOptions::readFromNode(AdvXMLParser::Element* element)
{
    using namespace XmlFieldRules;

    namespace Bounded = ToneGeneratorXml;

    XmlFieldTable::readFields(element, *this, ToneGeneratorXmlFields::Fields);
    std::wstring text;
    readString(element, L"description", text);
    description = SchemaManagerDetail::translateName(text);
    text.clear();
    readString(element, L"category", text);
    category = SchemaManagerDetail::translateName(text);

    customSteps = SliderData();
    if (fundamentalType == OvertoneSliderSteps)
        customSteps.loadFromElement(element->findChildElement(L"CustomSteps"), false, true, false);

    customAmplitudes.clear();
    if (overtoneAmplitudeType == CustomAmplitude) {
        XmlFieldTable::readIndexed(
            element->findChildElement(L"CustomAmplitudes"), kMaxCustomAmplitudes,
            [this](int64_t index, const std::wstring& text) {
                const double amplitude = parseDouble(text);
                if (amplitude >= 0.0 && amplitude <= 1.0)
                    setCustomAmplitude(static_cast<int>(index), amplitude);
            },
            [](const std::wstring&) {});
    }

    if (formantModelType == FantModel)
        formantModelType = BiQuadModel;

    defaultNode.readFromNode(element->findChildElement(L"DefaultNode"));
    syncVisibleFilterCount(defaultNode);

    nodes.clear();
    forEachChild(element->findChildElement(L"Nodes"), L"Node", [this](AdvXMLParser::Element* item) {
        if (nodes.size() >= kMaxNodes) {
            logPrintf(LogWarning, "Tone generator profile: resonance nodes beyond %d are skipped", int(kMaxNodes));
            return;
        }
        ResonanceNode node;
        node.readFromNode(item);
        nodes.push_back(std::move(node));
    });
    std::stable_sort(nodes.begin(), nodes.end(),
                     [](const ResonanceNode& a, const ResonanceNode& b) { return a.timeFraction < b.timeFraction; });

    int32_t version = 0;
    readIntIfValue(element, L"version", version);
    if (version < 2 && nodes.size() >= 2) {
        // Older profiles placed the last node one step beyond the end of the sound.
        const double n = double(nodes.size());
        for (ResonanceNode& node : nodes)
            node.timeFraction = std::min(1.0, std::max(0.0, node.timeFraction * (n - 1.0) / n));
    }

    noiseParams.clear();
    sineWaveParams.clear();
    gradientParams.clear();
    ensureGradientParams();
    readModifierMaps(element);

    bool useVibrato = false;
    double vibratoFrequency = 0.0;
    double vibratoAmplitude = 0.0;
    readBoolIfValue(element, L"useVibrato", useVibrato);
    Bounded::readDouble(element, L"vibratoFrequency", vibratoFrequency, 0.0, 20.0);
    Bounded::readDouble(element, L"vibratoAmplitude", vibratoAmplitude, 0.0, 1200.0);
    if (useVibrato && vibratoFrequency > 0.0 && vibratoAmplitude > 0.0 && sineWaveParams.empty()) {
        SineWaveParam& sine = sineWaveParams[0];
        sine.enabled = true;
        sine.frequency = vibratoFrequency;
        sine.amplitude = vibratoAmplitude;
    }
}

void ToneGeneratorOptions::readModifierMaps(AdvXMLParser::Element* element)
{
    readModifierList(element, L"NoiseParams", L"NoiseParam", noiseParams);
    readModifierList(element, L"SineWaveParams", L"SineWaveParam", sineWaveParams);
    readModifierList(element, L"GradientParams", L"GradientParam", gradientParams);
    // The gradients' values stay within what their unit allows once the target is known.
    for (auto& [group, gradient] : gradientParams) {
        gradient.from = gradient.clampToUnit(gradient.from);
        gradient.to = gradient.clampToUnit(gradient.to);
    }
}

void ToneGeneratorOptions::writeModifierMaps(AdvXMLParser::Element* element)
{
    writeModifierList(element, L"NoiseParams", L"NoiseParam", noiseParams);
    writeModifierList(element, L"SineWaveParams", L"SineWaveParam", sineWaveParams);
    writeModifierList(element, L"GradientParams", L"GradientParam", gradientParams);
}

void ToneGeneratorOptions::writeToNode(AdvXMLParser::Element* element)
{
    using namespace XmlFieldRules;
    writeInt(element, L"version", 2);
    XmlFieldTable::writeFields(element, *this, ToneGeneratorXmlFields::Fields);

    if (overtoneAmplitudeType == CustomAmplitude && !customAmplitudes.empty()) {
        AdvXMLParser::Element* list = element->addElement(L"CustomAmplitudes");
        const std::size_t n = std::min<std::size_t>(kMaxCustomAmplitudes, customAmplitudes.size());
        for (std::size_t i = 0; i < n; ++i)
            writeDouble(list, XmlFieldTable::indexedName(L'h', i).c_str(), customAmplitudes[i]);
    }
    if (fundamentalType == OvertoneSliderSteps)
        customSteps.saveToElement(element->addElement(L"CustomSteps"), false, true, false);
    if (applyFormantFilter) {
        defaultNode.writeToNode(element->addElement(L"DefaultNode"));
        if (!nodes.empty()) {
            AdvXMLParser::Element* list = element->addElement(L"Nodes");
            for (ResonanceNode& node : nodes)
                node.writeToNode(list->addElement(L"Node"));
        }
    }
    writeModifierMaps(element);
}

// ---- Partials

int32_t partialCountBelow(int32_t spacingType, double addFactor, double lacunarity, double f0, double limit)
{
    double d = 0.0; // delta policy when above 0
    double L = 0.0; // lacunarity policy when above 1
    switch (spacingType) {
    case ToneGeneratorOptions::HarmonicSpacing:
        d = 1.0;
        break;
    case ToneGeneratorOptions::OctaveSpacing:
        L = 2.0;
        break;
    case ToneGeneratorOptions::MultiplySpacing:
        if (lacunarity > 1.0)
            L = lacunarity;
        break;
    case ToneGeneratorOptions::FactorSpacing:
        if (addFactor > 0.0)
            d = addFactor;
        break;
    default:
        break;
    }
    if (d > 0.0) {
        if (!(f0 > 0.0))
            return 0;
        return countBelowPosition(((d - 1.0) * f0 + limit) / (d * f0));
    }
    if (L > 1.0) {
        if (!(f0 > 0.0) || !(limit > 0.0))
            return 0;
        return countBelowPosition(std::log(limit / f0) * (1.0 / std::log(L)) + 1.0);
    }
    // Every partial lies on the fundamental.
    return 1;
}

double partialRatio(const ToneGeneratorOptions& profile, int32_t k)
{
    switch (profile.overtoneSpacingType) {
    case ToneGeneratorOptions::OctaveSpacing:
        return std::exp2(double(k));
    case ToneGeneratorOptions::MultiplySpacing:
        return std::pow(profile.lacunarity, double(k));
    case ToneGeneratorOptions::FactorSpacing:
        return 1.0 + k * std::fabs(profile.addFactor);
    default:
        return 1.0 + k;
    }
}

int32_t partialAmplitudes(const ToneGeneratorOptions& profile, double sampleRate, double f0, int32_t maxPartials,
                          std::vector<double>& amplitudes)
{
    int32_t count = 1;
    if (profile.waveformType == ToneGeneratorOptions::SineWaveform) {
        const auto below = [&profile, f0](double limit) {
            return partialCountBelow(profile.overtoneSpacingType, profile.addFactor, profile.lacunarity, f0, limit);
        };
        const double nyquist = sampleRate / 2.0;
        count = below(nyquist);
        if (profile.overtoneNumberType == ToneGeneratorOptions::SpecifiedCount)
            count = std::min(count, profile.numHarmonics);
        else if (profile.overtoneNumberType == ToneGeneratorOptions::UpToFrequency)
            count = below(std::min(nyquist, double(profile.maxHarmonicFrequency)));
    }
    count = std::max(0, std::min(count, maxPartials));

    const double d = profile.harmonicAmplitudeDelta;
    if (profile.overtoneAmplitudeType == ToneGeneratorOptions::DbPerOvertone && d != 0.0) {
        // Partials more than 144 dB below the loudest are dropped.
        count = std::min(count, static_cast<int32_t>(profileRoundHalfAway(144.0 / std::fabs(d))));
    }
    amplitudes.assign(static_cast<std::size_t>(count), 1.0);
    for (int32_t k = 0; k < count; ++k) {
        double& a = amplitudes[static_cast<std::size_t>(k)];
        switch (profile.overtoneAmplitudeType) {
        case ToneGeneratorOptions::TiltPerOctave:
            a = std::pow(10.0, std::log2(partialRatio(profile, k)) * d * 0.05);
            break;
        case ToneGeneratorOptions::DbPerOvertone:
            if (d < 0.0)
                a = std::pow(10.0, -k * std::fabs(d) / 20.0);
            else if (d > 0.0)
                a = std::pow(10.0, -(count - 1 - k) * std::fabs(d) / 20.0);
            break;
        case ToneGeneratorOptions::HalfPerOctave:
            a = 1.0 / partialRatio(profile, k);
            break;
        case ToneGeneratorOptions::CustomAmplitude:
            a = static_cast<std::size_t>(k) < profile.customAmplitudes.size()
                    ? profile.customAmplitudes[static_cast<std::size_t>(k)]
                    : 0.0;
            break;
        default:
            break;
        }
    }
    return count;
}

} // namespace Options
