#pragma once
// Voice-range profiles: frequency ranges drawn beside the keyboard and in the ambitus view (voice
// types, singable overtones, resonances), or single reference tones with a band of cents around
// them, given directly or derived from a period and an octave count and coloured by the light
// colour of their pitch. Kept as "AmbitusData" profiles of the "AmbitusDataTable" manager.
// GUI thread only.

#include "foundation/LoadableFromXML.h"
#include "foundation/SchemaManager.h"
#include "options/ColourValues.h"

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace Options {

struct AmbitusRange
{
    // Colour modes.
    enum ColorMode : int32_t
    {
        OvertoneColor = 0,  // colour-table entry "Range Overtone"
        VoiceColor = 1,     // colour-table entry "Range Voice"
        CustomColor = 2,
        GradientColor = 3,  // the ambitus view draws customColor to endColor
        VoiceColor2 = 4,    // as VoiceColor
    };

    // The values of a range read from a document that names nothing.
    AmbitusRange() = default;
    // Colour mode CustomColor, endColor, center, period and octave 0.
    AmbitusRange(const std::wstring& name, double outerStart, double innerStart, double innerEnd, double outerEnd,
                 int32_t customColor, int32_t track);

    // A tone at center with a band of radius cents: inner bounds at the centre, outer bounds
    // radius cents away. Answers outerStart.
    double setBand(double radius);
    // Packed 0x00BBGGRR: the custom colour in mode 2, else the colour-table entry of the mode.
    uint32_t rangeColor() const;

    std::wstring name;
    std::wstring displayName;  // name after user-content translation
    QString displayText;       // the same as a Qt string
    double outerStart = 0.0;
    double innerStart = 0.1;
    double innerEnd = 0.9;
    double outerEnd = 1.0;
    int32_t color = CustomColor;
    int32_t customColor = 0;  // 0x00BBGGRR
    int32_t endColor = 0;     // 0x00BBGGRR
    double center = 0.0;
    double lightFrequency = 0.0;  // not stored; the sort key of display mode 2
    double period = 0.0;
    int32_t octave = 0;
    int32_t track = -1;
};

class AmbitusData : public LoadableFromXML
{
public:
    enum DisplayMode : uint32_t
    {
        RangesAsStored = 0,
        TonesWithBand = 1,
        TonesFromPeriods = 2,
    };

    AmbitusData();

    // Flags and display settings to their defaults and the five default ranges; category,
    // description and rangeBorder are kept.
    void setDefaults();

    // No reset: attributes that are absent keep their values (the range list is always replaced).
    void readFromNode(AdvXMLParser::Element* element) override;
    void writeToNode(AdvXMLParser::Element* element) override;
    std::wstring elementName() const override { return L"AmbitusData"; }
    bool isUserDefined() const override { return !isDefault; }
    std::wstring contentDescription() const override { return std::wstring(); }

    // Derives the tones of display modes 1 and 2; with adoptDisplayNames every range's name
    // becomes its display name afterwards.
    void recompute(bool adoptDisplayNames);
    // Display names again from the stored names (after the interface language changed).
    void retranslateNames();

    // The light colour of frequency (also in colour) packed as 0x00BBGGRR. In display modes 1 and
    // 2 the nearest tone within centRadius (octaves folded with repeatAllOctaves) sets index and
    // its distance in cents in (-600, 600); index -1 when none is near enough or labels show no
    // distance. In display mode 0 index and cents are left alone.
    int nearestTone(float frequency, int& index, float& cents, RgbaF& colour) const;

    std::vector<AmbitusRange> ranges;
    std::wstring category;
    std::wstring description;
    uint32_t rangeBorder = 3;
    bool readOnly = true;
    bool isDefault = true;
    bool isVisible = true;
    bool displayVoiceRanges = true;
    bool displayNoteLines = true;
    bool showCentDistOnLabels = true;
    bool repeatAllOctaves = false;
    uint32_t displayMode = RangesAsStored;
    double centRadius = 20.0;
    int32_t numTracks = -1;
};

} // namespace Options

using AmbitusDataSchemaManager = SchemaManager<Options::AmbitusData, IsCategorized>;
