#include "options/VoiceRanges.h"

#include "foundation/XmlDocument.h"
#include "foundation/XmlWriter.h"
#include "options/ColorTable.h"
#include "options/SpectralColor.h"
#include "options/XmlFieldTable.h"

#include <algorithm>
#include <cmath>

namespace VoiceRangeData {

constexpr double LnTwoOver1200 = 0.0005776226504666211;
constexpr double CentsPerNaturalLog = 1731.2340490667561;
// Tones of display mode 2 are doubled up to at least this (the lower end of visible light).
constexpr double LightFrequencyFloor = 3.8e14;
constexpr int RangeOvertoneEntry = 32;
constexpr int RangeVoiceEntry = 33;

std::wstring translated(const std::wstring& text)
{
    return SchemaManagerDetail::translateName(text);
}

void setDisplayName(Options::AmbitusRange& range)
{
    range.displayName = translated(range.name);
    range.displayText = QString::fromStdWString(range.displayName);
}

std::vector<Options::AmbitusRange> defaultRanges()
{
    using Options::AmbitusRange;
    return {
        AmbitusRange(L"Bass", 73.4, 87.3, 294.0, 330.0, 16750220, -1),
        AmbitusRange(L"Tenor", 124, 131, 494.0, 587.0, 16750220, -1),
        AmbitusRange(L"Alto", 147, 165, 784.0, 880.0, 16750220, -1),
        AmbitusRange(L"Soprano", 220, 260, 1047.0, 1319.0, 16750220, -1),
        AmbitusRange(L"Overtones", 330, 392, 2349.0, 3520.0, 33023, -1),
    };
}

} // namespace VoiceRangeData

// The stored attributes of a range and of the profile, in the order they are written. Category
// and description are read through the user-content translation by the record's own code.
namespace VoiceRangesXml {

using Options::AmbitusData;
using Options::AmbitusRange;
using XmlFieldTable::Field;
using XmlFieldTable::Read;

const Field<AmbitusRange> RangeFields[] = {
    {L"name", &AmbitusRange::name},
    {L"center", &AmbitusRange::center},
    {L"period", &AmbitusRange::period},
    {L"octave", &AmbitusRange::octave},
    {L"customColor", &AmbitusRange::customColor},
    {L"endColor", &AmbitusRange::endColor},
    {L"outerStart", &AmbitusRange::outerStart},
    {L"innerStart", &AmbitusRange::innerStart},
    {L"innerEnd", &AmbitusRange::innerEnd},
    {L"outerEnd", &AmbitusRange::outerEnd},
    {L"color", &AmbitusRange::color, Read::Choice, 0, 4, 0, 0},
    {L"track", &AmbitusRange::track},
};

const Field<AmbitusData> DataFields[] = {
    {L"category", &AmbitusData::category, Read::WriteOnly},
    {L"description", &AmbitusData::description, Read::WriteOnly},
    {L"rangeBorder", &AmbitusData::rangeBorder, Read::Signed},
    {L"readOnly", &AmbitusData::readOnly},
    {L"isDefault", &AmbitusData::isDefault},
    {L"isVisible", &AmbitusData::isVisible},
    {L"displayVoiceRanges", &AmbitusData::displayVoiceRanges},
    {L"displayNoteLines", &AmbitusData::displayNoteLines},
    {L"showCentDistOnLabels", &AmbitusData::showCentDistOnLabels},
    {L"displayMode", &AmbitusData::displayMode, Read::Choice, 0, 2, AmbitusData::RangesAsStored,
     AmbitusData::RangesAsStored},
    {L"centRadius", &AmbitusData::centRadius},
    {L"repeatAllOctaves", &AmbitusData::repeatAllOctaves},
    {L"numTracks", &AmbitusData::numTracks},
};

} // namespace VoiceRangesXml

namespace Options {

// ---- AmbitusRange

AmbitusRange::AmbitusRange(const std::wstring& rangeName, double outerStartHz, double innerStartHz, double innerEndHz,
                           double outerEndHz, int32_t custom, int32_t trackIndex)
    : name(rangeName), displayName(rangeName), displayText(QString::fromStdWString(rangeName)),
      outerStart(outerStartHz), innerStart(innerStartHz), innerEnd(innerEndHz), outerEnd(outerEndHz),
      color(CustomColor), customColor(custom), track(trackIndex)
{
}

double AmbitusRange::setBand(double radius)
{
    innerStart = center;
    innerEnd = center;
    outerEnd = center * std::exp(radius * VoiceRangeData::LnTwoOver1200);
    outerStart = center * std::exp(-radius * VoiceRangeData::LnTwoOver1200);
    return outerStart;
}

uint32_t AmbitusRange::rangeColor() const
{
    if (color == CustomColor)
        return uint32_t(customColor);
    const int entry = color == OvertoneColor ? VoiceRangeData::RangeOvertoneEntry : VoiceRangeData::RangeVoiceEntry;
    return ColorTable::instance().color(entry);
}

// ---- AmbitusData

AmbitusData::AmbitusData()
{
    setDefaults();
}

void AmbitusData::setDefaults()
{
    readOnly = true;
    isDefault = true;
    isVisible = true;
    displayVoiceRanges = true;
    displayNoteLines = true;
    showCentDistOnLabels = true;
    repeatAllOctaves = false;
    displayMode = RangesAsStored;
    centRadius = 20.0;
    numTracks = -1;
    ranges = VoiceRangeData::defaultRanges();
}

void AmbitusData::readFromNode(AdvXMLParser::Element* element)
{
    ranges.clear();
    for (const auto& child : element->getChildren()) {
        if (!child->isNodeType(AdvXMLParser::ElementNode) || child->getName() != L"Range")
            continue;
        auto* node = static_cast<AdvXMLParser::Element*>(child.get());
        AmbitusRange range;
        XmlFieldTable::readFields(node, range, VoiceRangesXml::RangeFields);
        VoiceRangeData::setDisplayName(range);
        ranges.push_back(std::move(range));
    }

    std::wstring text;
    XmlFieldRules::readString(element, L"category", text);
    category = VoiceRangeData::translated(text);
    text.clear();
    XmlFieldRules::readString(element, L"description", text);
    description = VoiceRangeData::translated(text);

    XmlFieldTable::readFields(element, *this, VoiceRangesXml::DataFields);

    recompute(false);
}

void AmbitusData::writeToNode(AdvXMLParser::Element* element)
{
    for (const AmbitusRange& range : ranges) {
        XmlFieldTable::writeFields(element->addElement(L"Range"), range, VoiceRangesXml::RangeFields);
    }
    XmlFieldTable::writeFields(element, *this, VoiceRangesXml::DataFields);
}

void AmbitusData::recompute(bool adoptDisplayNames)
{
    if (displayMode == TonesWithBand) {
        for (AmbitusRange& range : ranges)
            range.setBand(centRadius);
    } else if (displayMode == TonesFromPeriods) {
        for (AmbitusRange& range : ranges) {
            double tone = 0.0;
            // A period that is not a finite positive number gives no tone: a NaN must not reach
            // the sort below.
            if (range.period > 0.0 && std::isfinite(range.period)) {
                const double shift = std::pow(2.0, range.octave);
                tone = range.octave > 0 ? shift / range.period : shift * range.period;
            }
            range.center = tone;
            range.lightFrequency = tone;
            if (tone > 0.0)
                while (range.lightFrequency < VoiceRangeData::LightFrequencyFloor)
                    range.lightFrequency *= 2.0;
            range.customColor = int32_t(packedColour(frequencyColor(range.lightFrequency)));
            range.setBand(centRadius);
        }
        std::stable_sort(ranges.begin(), ranges.end(), [](const AmbitusRange& a, const AmbitusRange& b) {
            return a.lightFrequency < b.lightFrequency;
        });
    }
    if (adoptDisplayNames)
        for (AmbitusRange& range : ranges)
            range.name = range.displayName;
}

void AmbitusData::retranslateNames()
{
    for (AmbitusRange& range : ranges)
        VoiceRangeData::setDisplayName(range);
}

int AmbitusData::nearestTone(float frequency, int& index, float& cents, RgbaF& colour) const
{
    colour = frequencyColor(frequency);
    const int packed = int(packedColour(colour));
    if (displayMode == RangesAsStored)
        return packed;

    double smallest = 1e9;
    int winner = -1;
    double winnerCents = 0.0;
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        const double distance = std::log(double(frequency) / ranges[i].center) * VoiceRangeData::CentsPerNaturalLog;
        double m = std::fabs(distance);
        if (repeatAllOctaves) {
            m = std::fmod(m, 1200.0);
            if (m >= 600.0)
                m = 1200.0 - m;
        }
        if (m < smallest) {
            smallest = m;
            winner = int(i);
            winnerCents = distance;
        }
    }

    index = -1;
    if (winner >= 0 && smallest <= centRadius && showCentDistOnLabels) {
        index = winner;
        double reduced = std::fmod(winnerCents, 1200.0);
        if (reduced >= 600.0)
            reduced -= 1200.0;
        else if (reduced <= -600.0)
            reduced += 1200.0;
        cents = float(reduced);
    }
    return packed;
}

} // namespace Options
