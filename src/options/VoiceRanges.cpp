#include "options/VoiceRanges.h"

#include "foundation/XmlDocument.h"
#include "foundation/XmlWriter.h"
#include "options/ColorTable.h"
#include "options/SpectralColor.h"
#include "options/XmlFieldRules.h"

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
        XmlFieldRules::readString(node, L"name", range.name);
        VoiceRangeData::setDisplayName(range);
        XmlFieldRules::readDouble(node, L"outerStart", range.outerStart);
        XmlFieldRules::readDouble(node, L"innerStart", range.innerStart);
        XmlFieldRules::readDouble(node, L"innerEnd", range.innerEnd);
        XmlFieldRules::readDouble(node, L"outerEnd", range.outerEnd);
        XmlFieldRules::readChoice<int32_t>(node, L"color", range.color, 0, 4, 0, 0);
        XmlFieldRules::readInt(node, L"customColor", range.customColor);
        XmlFieldRules::readInt(node, L"endColor", range.endColor);
        XmlFieldRules::readDouble(node, L"center", range.center);
        XmlFieldRules::readDouble(node, L"period", range.period);
        XmlFieldRules::readInt(node, L"octave", range.octave);
        XmlFieldRules::readInt(node, L"track", range.track);
        ranges.push_back(std::move(range));
    }

    std::wstring text;
    XmlFieldRules::readString(element, L"category", text);
    category = VoiceRangeData::translated(text);
    text.clear();
    XmlFieldRules::readString(element, L"description", text);
    description = VoiceRangeData::translated(text);

    int32_t border = int32_t(rangeBorder);
    XmlFieldRules::readInt(element, L"rangeBorder", border);
    rangeBorder = uint32_t(border);
    XmlFieldRules::readBool(element, L"readOnly", readOnly);
    XmlFieldRules::readBool(element, L"isDefault", isDefault);
    XmlFieldRules::readBool(element, L"isVisible", isVisible);
    XmlFieldRules::readBool(element, L"displayVoiceRanges", displayVoiceRanges);
    XmlFieldRules::readBool(element, L"displayNoteLines", displayNoteLines);
    XmlFieldRules::readBool(element, L"showCentDistOnLabels", showCentDistOnLabels);
    XmlFieldRules::readChoice<uint32_t>(element, L"displayMode", displayMode, 0, 2, RangesAsStored, RangesAsStored);
    XmlFieldRules::readDouble(element, L"centRadius", centRadius);
    XmlFieldRules::readBool(element, L"repeatAllOctaves", repeatAllOctaves);
    XmlFieldRules::readInt(element, L"numTracks", numTracks);

    recompute(false);
}

void AmbitusData::writeToNode(AdvXMLParser::Element* element)
{
    for (const AmbitusRange& range : ranges) {
        AdvXMLParser::Element* node = element->addElement(L"Range");
        setAttributeString(node->getOrAddAttribute(L"name"), range.name);
        setXmlDouble(node->getOrAddAttribute(L"center"), range.center);
        setXmlDouble(node->getOrAddAttribute(L"period"), range.period);
        setXmlInt(node->getOrAddAttribute(L"octave"), range.octave);
        setXmlInt(node->getOrAddAttribute(L"customColor"), range.customColor);
        setXmlInt(node->getOrAddAttribute(L"endColor"), range.endColor);
        setXmlDouble(node->getOrAddAttribute(L"outerStart"), range.outerStart);
        setXmlDouble(node->getOrAddAttribute(L"innerStart"), range.innerStart);
        setXmlDouble(node->getOrAddAttribute(L"innerEnd"), range.innerEnd);
        setXmlDouble(node->getOrAddAttribute(L"outerEnd"), range.outerEnd);
        setXmlInt(node->getOrAddAttribute(L"color"), range.color);
        setXmlInt(node->getOrAddAttribute(L"track"), range.track);
    }
    setXmlText(element->getOrAddAttribute(L"category"), category.c_str());
    setXmlText(element->getOrAddAttribute(L"description"), description.c_str());
    setXmlInt(element->getOrAddAttribute(L"rangeBorder"), int32_t(rangeBorder));
    setXmlBool(element->getOrAddAttribute(L"readOnly"), readOnly);
    setXmlBool(element->getOrAddAttribute(L"isDefault"), isDefault);
    setXmlBool(element->getOrAddAttribute(L"isVisible"), isVisible);
    setXmlBool(element->getOrAddAttribute(L"displayVoiceRanges"), displayVoiceRanges);
    setXmlBool(element->getOrAddAttribute(L"displayNoteLines"), displayNoteLines);
    setXmlBool(element->getOrAddAttribute(L"showCentDistOnLabels"), showCentDistOnLabels);
    setXmlInt(element->getOrAddAttribute(L"displayMode"), int32_t(displayMode));
    setXmlDouble(element->getOrAddAttribute(L"centRadius"), centRadius);
    setXmlBool(element->getOrAddAttribute(L"repeatAllOctaves"), repeatAllOctaves);
    setXmlInt(element->getOrAddAttribute(L"numTracks"), numTracks);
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
            range.customColor = int32_t(toColorRef(frequencyColor(range.lightFrequency)));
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

int AmbitusData::nearestTone(float frequency, int& index, float& cents, QColor& colour) const
{
    colour = frequencyColor(frequency);
    const int packed = int(toColorRef(colour));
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
