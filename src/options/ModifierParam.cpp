#include "options/ModifierParam.h"

#include "options/XmlFieldTable.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

// The attributes of each modifier after "enabled", in the order they are written. The ranges are
// those of the modulation page's edits: profiles come from files users exchange.
namespace ModifierParamXml {

using Options::GradientParam;
using Options::NoiseParam;
using Options::SineWaveParam;
using XmlFieldTable::Field;
using XmlFieldTable::Read;

const Field<NoiseParam> NoiseFields[] = {
    {L"frequency", &NoiseParam::frequency, Read::Ranged, 0.0, 1000.0},
    {L"amplitude", &NoiseParam::amplitude, Read::Ranged, 0.0, 2400.0},
    {L"numOvertones", &NoiseParam::numOvertones, Read::Ranged, 1, 20},
    {L"lacunarity", &NoiseParam::lacunarity, Read::Ranged, 0.0, 10.0},
    {L"dbDelta", &NoiseParam::dbDelta, Read::Ranged, -32.0, 32.0},
};

const Field<SineWaveParam> SineWaveFields[] = {
    {L"frequency", &SineWaveParam::frequency, Read::Ranged, 0.0, 20.0},
    {L"amplitude", &SineWaveParam::amplitude, Read::Ranged, 0.0, 1200.0},
};

// "unit" follows, written from unit() and read by the record's own code.
const Field<GradientParam> GradientFields[] = {
    {L"type", &GradientParam::type, Read::RangedChoice, 0, GradientParam::Steps, 0, GradientParam::StraightLine},
    {L"returnToStart", &GradientParam::returnToStart, Read::IfValue},
    {L"isLog", &GradientParam::isLog, Read::IfValue},
    {L"from", &GradientParam::from, Read::Ranged, -2400.0, 2400.0},
    {L"to", &GradientParam::to, Read::Ranged, -2400.0, 2400.0},
    {L"stepSize", &GradientParam::stepSize, Read::Ranged, -2400.0, 2400.0},
};

} // namespace ModifierParamXml

namespace Options {

namespace ModifierParamDetail {

constexpr std::array<ModifierTarget, kModifierTargetCount> kModifierTargets = {{
    {kModifierRootParent, 0, PitchRootKind, kNoModifierGroup},
    {0, 1, IrregularityKind, 0},
    {0, 2, SineWaveKind, 0},
    {2, 3, FrequencyFolderKind, kNoModifierGroup},
    {3, 4, GradientKind, 2},
    {3, 5, IrregularityKind, 2},
    {3, 6, SineOnSineKind, 2},
    {2, 7, AmplitudeFolderKind, kNoModifierGroup},
    {7, 8, GradientKind, 3},
    {7, 9, IrregularityKind, 3},
    {7, 10, SineOnSineKind, 3},
    {kModifierRootParent, 11, VolumeRootKind, kNoModifierGroup},
    {11, 12, GradientKind, 1},
    {11, 13, IrregularityKind, 1},
    {11, 14, SineWaveKind, 1},
    {14, 15, FrequencyFolderKind, kNoModifierGroup},
    {15, 16, GradientKind, 4},
    {15, 17, IrregularityKind, 4},
    {15, 18, SineOnSineKind, 4},
    {14, 19, AmplitudeFolderKind, kNoModifierGroup},
    {19, 20, GradientKind, 5},
    {19, 21, IrregularityKind, 5},
    {19, 22, SineOnSineKind, 5},
}};

constexpr ModifierTarget kNoTarget{kModifierRootParent, -1, -1, kNoModifierGroup};

} // namespace ModifierParamDetail

using namespace ModifierParamDetail;

const ModifierTarget& modifierTarget(int id)
{
    if (id < 0 || id >= kModifierTargetCount)
        return kNoTarget;
    return kModifierTargets[static_cast<std::size_t>(id)];
}

int modifierGroup(int id)
{
    return modifierTarget(id).group;
}

bool isFrequencyGroup(int group)
{
    return group == 0 || group == 2 || group == 4;
}

bool isBaseGroup(int group)
{
    return static_cast<unsigned>(group) <= 1u;
}

double convertGradientValue(double x, int fromUnit, int toUnit)
{
    if (fromUnit == toUnit)
        return x;
    if (fromUnit == PercentUnit && toUnit == DecibelUnit)
        return x > 0.0 ? 20.0 * std::log10(x / 100.0) : -150.0;
    if (fromUnit == PercentUnit && toUnit == CentsUnit)
        return x > 0.0 ? 1200.0 * std::log2(x / 100.0) : -2400.0;
    if (fromUnit == DecibelUnit && toUnit == PercentUnit)
        return x > -150.0 ? 100.0 * std::pow(10.0, x / 20.0) : 0.0;
    if (fromUnit == DecibelUnit && toUnit == CentsUnit)
        return x > -150.0 ? 1200.0 * std::log2(std::pow(10.0, x / 20.0)) : -2400.0;
    if (fromUnit == CentsUnit && toUnit == PercentUnit)
        return 100.0 * std::exp2(x / 1200.0);
    if (fromUnit == CentsUnit && toUnit == DecibelUnit)
        return 100.0 * std::exp2(x / 1200.0) > 0.0 ? 20.0 * std::log10(std::exp2(x / 1200.0)) : -150.0;
    return x;
}

// ---- ModifierParam

ModifierParam::Client::~Client() = default;

ModifierParam::ModifierParam() = default;
ModifierParam::ModifierParam(const ModifierParam& other) = default;
ModifierParam& ModifierParam::operator=(const ModifierParam& other) = default;
ModifierParam::~ModifierParam() = default;

void ModifierParam::readFromNode(AdvXMLParser::Element* element)
{
    XmlFieldRules::readBoolIfValue(element, L"enabled", enabled);
}

void ModifierParam::writeToNode(AdvXMLParser::Element* element)
{
    XmlFieldRules::writeBool(element, L"enabled", enabled);
}

void ModifierParam::accept(Client&, int) const {}

// ---- NoiseParam

void NoiseParam::readFromNode(AdvXMLParser::Element* element)
{
    ModifierParam::readFromNode(element);
    XmlFieldTable::readFields(element, *this, ModifierParamXml::NoiseFields);
}

void NoiseParam::writeToNode(AdvXMLParser::Element* element)
{
    ModifierParam::writeToNode(element);
    XmlFieldTable::writeFields(element, *this, ModifierParamXml::NoiseFields);
}

void NoiseParam::accept(Client& client, int group) const
{
    client.showNoiseParam(group);
}

// ---- SineWaveParam

void SineWaveParam::readFromNode(AdvXMLParser::Element* element)
{
    ModifierParam::readFromNode(element);
    XmlFieldTable::readFields(element, *this, ModifierParamXml::SineWaveFields);
}

void SineWaveParam::writeToNode(AdvXMLParser::Element* element)
{
    ModifierParam::writeToNode(element);
    XmlFieldTable::writeFields(element, *this, ModifierParamXml::SineWaveFields);
}

void SineWaveParam::accept(Client& client, int group) const
{
    client.showSineWaveParam(group);
}

// ---- GradientParam

int GradientParam::unit() const
{
    if (!isLog)
        return PercentUnit;
    if (target == kVolumeGradientTarget)
        return DecibelUnit;
    if (target >= 0 && target < kModifierTargetCount && isFrequencyGroup(modifierGroup(target)))
        return CentsUnit;
    return PercentUnit;
}

double GradientParam::clampToUnit(double x) const
{
    switch (unit()) {
    case DecibelUnit:
        return std::clamp(x, -150.0, 0.0);
    case CentsUnit:
        return std::clamp(x, -2400.0, 2400.0);
    default:
        return std::clamp(x, 0.0, 1000.0);
    }
}

void GradientParam::convertFromUnit(int oldUnit)
{
    const int newUnit = unit();
    if (oldUnit == newUnit)
        return;
    from = clampToUnit(convertGradientValue(from, oldUnit, newUnit));
    to = clampToUnit(convertGradientValue(to, oldUnit, newUnit));
    if (stepSize != 0.0)
        stepSize = clampToUnit(from + convertGradientValue(stepSize, oldUnit, newUnit)) - from;
}

void GradientParam::setRange(double fromValue, double toValue)
{
    from = clampToUnit(fromValue);
    to = clampToUnit(toValue);
}

int32_t GradientParam::stepCount() const
{
    if (stepSize == 0.0 || to == from)
        return 1;
    // Computed in double and held within 32 bits: a tiny step from a file must not overflow.
    const double steps = std::fabs(std::round((to - from) / stepSize));
    if (!(steps >= 1.0))
        return 1;
    return steps >= double(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                                 : static_cast<int32_t>(steps);
}

void GradientParam::readFromNode(AdvXMLParser::Element* element)
{
    ModifierParam::readFromNode(element);
    XmlFieldTable::readFields(element, *this, ModifierParamXml::GradientFields);
    // Documents written before the unit was stored kept the volume's logarithmic values in percent.
    int32_t storedUnit = -1;
    XmlFieldRules::readIntIfValue(element, L"unit", storedUnit);
    if (storedUnit < 0 && isLog && target == kVolumeGradientTarget) {
        from = from > 0.0 ? 20.0 * std::log10(from / 100.0) : -150.0;
        to = to > 0.0 ? 20.0 * std::log10(to / 100.0) : -150.0;
    }
}

void GradientParam::writeToNode(AdvXMLParser::Element* element)
{
    ModifierParam::writeToNode(element);
    XmlFieldTable::writeFields(element, *this, ModifierParamXml::GradientFields);
    XmlFieldRules::writeInt(element, L"unit", unit());
}

void GradientParam::accept(Client& client, int group) const
{
    client.showGradientParam(group);
}

} // namespace Options
