#include "options/SliderLine.h"

#include "foundation/StringUtils.h"
#include "options/ColorTable.h"
#include "options/FrequencyConverter.h"
#include "options/SliderColours.h"
#include "options/VoiceRanges.h"

#include <cmath>

bool SliderPlayState::playSelectedColour = false;
bool SliderPlayState::playFocusColour = false;
int SliderPlayState::playCounter = 1;

namespace SliderLineState {
const Options::AmbitusData* voiceRanges = nullptr;
} // namespace SliderLineState

const Options::AmbitusData* sliderVoiceRanges()
{
    return SliderLineState::voiceRanges;
}

void setSliderVoiceRanges(const Options::AmbitusData* ranges)
{
    SliderLineState::voiceRanges = ranges;
}

BaseLine::~BaseLine() = default;

Line::Line(int harmonicNumber, float lineFrequency, bool makeLabel, bool showNote, bool showFrequency,
           uint32_t colour, uint32_t background, int mark, int range, float centsOfRange, bool showNumber)
    : harmonic(harmonicNumber), frequency(lineFrequency), lineColour(colour), labelBackground(background),
      rangeIndex(range), rangeCents(centsOfRange), fundamentalMark(mark)
{
    const FrequencyConverter& converter = FrequencyConverter::defaultInstance();
    noteIndex = converter.noteIndexOf(frequency, false);
    cents = float(1200.0 * std::log2(frequency / converter.noteFrequency(noteIndex)));
    if (makeLabel)
        label = formatLineLabel(showNumber, showNote, showFrequency, harmonic, frequency, false, rangeIndex, rangeCents);
}

uint32_t Line::lineDrawColour() const
{
    return highlighted ? ColorTable::color(SliderColour::MatchingLine) : lineColour;
}

uint32_t Line::labelBackgroundDrawColour() const
{
    if ((selected && SliderPlayState::playSelectedColour) || (focused && SliderPlayState::playFocusColour)
        || playStamp == SliderPlayState::playCounter)
        return ColorTable::color(SliderColour::Playing);
    if (selected)
        return ColorTable::color(SliderColour::Selected);
    return labelBackground;
}

void Line::copySelectionFrom(const Line& other)
{
    if (other.harmonic != harmonic)
        return;
    selected = other.selected;
    highlighted = other.highlighted;
}

std::wstring formatLineLabel(bool showNumber, bool showNote, bool showFrequency, int harmonic, float frequency,
                             bool sample, int rangeIndex, float rangeCents)
{
    std::wstring note = L"G#3";
    float deviation = 99.0f;
    if (!sample) {
        const FrequencyConverter& converter = FrequencyConverter::instance();
        const int index = converter.noteIndexOf(frequency, false);
        note = converter.noteNameWide(index);
        deviation = float(1200.0 * std::log2(double(frequency) / converter.noteFrequency(index)));
        if (!std::isfinite(deviation))
            deviation = 0.0f;
    }
    const int c = int(std::round(deviation));
    const bool withDeviation = std::fabs(deviation) >= 1.0f;
    const std::wstring number = harmonic >= 0 ? formatWide(L"%i", harmonic + 1) : formatWide(L"1/%i", 1 - harmonic);
    const double hz = frequency;

    std::wstring text;
    if (showNumber) {
        if (showNote && !showFrequency)
            text = withDeviation ? formatWide(L" %s: %s%+ict ", number.c_str(), note.c_str(), c)
                                 : formatWide(L" %s: %s ", number.c_str(), note.c_str());
        else if (showNote)
            text = withDeviation ? formatWide(L" %s: %s%+ict (%.*lfHz) ", number.c_str(), note.c_str(), c, 0, hz)
                                 : formatWide(L" %s: %s (%.*lfHz) ", number.c_str(), note.c_str(), 0, hz);
        else if (showFrequency)
            text = formatWide(L" %s: %.*lfHz ", number.c_str(), 0, hz);
        else
            text = number;
        const Options::AmbitusData* ranges = sliderVoiceRanges();
        if (rangeIndex != -1 && ranges && rangeIndex >= 0 && size_t(rangeIndex) < ranges->ranges.size())
            text += formatWide(L"- %s%+ict  ", ranges->ranges[size_t(rangeIndex)].displayName.c_str(),
                               int(std::round(rangeCents)));
    } else {
        if (showNote && !showFrequency)
            text = withDeviation ? formatWide(L" %s%+ict ", note.c_str(), c) : formatWide(L" %s ", note.c_str());
        else if (showNote)
            text = withDeviation ? formatWide(L" %s%+ict (%.*lfHz) ", note.c_str(), c, 0, hz)
                                 : formatWide(L" %s (%.*lfHz) ", note.c_str(), 0, hz);
        else if (showFrequency)
            text = formatWide(L" %.*lfHz ", 0, hz);
    }
    if (text.size() > size_t(Line::MaxLabelLength))
        text.resize(size_t(Line::MaxLabelLength));
    return text;
}
