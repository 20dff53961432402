#pragma once
// One line of an overtone slider (its fundamental, an overtone or an undertone) with its note,
// colours, label text and the geometry the drawing pass stores, and the label text rule that
// other views also use to describe a frequency. GUI thread only.

#include "options/DrawContexts.h"

#include <climits>
#include <cstdint>
#include <string>

namespace Options {
class AmbitusData;
}

// Process-wide play state of the slider labels.
struct SliderPlayState
{
    static bool playSelectedColour;
    static bool playFocusColour;
    static int playCounter;
};

// The voice ranges that colour slider labels while their display mode is not 0; null: none.
// The application points this at its current voice-range set. Not owned.
const Options::AmbitusData* sliderVoiceRanges();
void setSliderVoiceRanges(const Options::AmbitusData* ranges);

class BaseLine
{
public:
    virtual ~BaseLine();
    bool selected = false;
};

class Line : public BaseLine
{
public:
    static constexpr int MaxLabelLength = 150;

    Line(int harmonic, float frequency, bool makeLabel, bool showNote, bool showFrequency, uint32_t lineColour,
         uint32_t labelBackground, int fundamentalMark, int rangeIndex, float rangeCents, bool showNumber);

    uint32_t lineDrawColour() const;
    uint32_t labelBackgroundDrawColour() const;
    void copySelectionFrom(const Line& other);
    void setSelected(bool on) { selected = on; }

    int harmonic = 0;
    float frequency = 0.0f;
    int noteIndex = 0;
    float cents = 0.0f;
    uint32_t lineColour = 0;
    uint32_t labelBackground = 0;
    int rangeIndex = -1;
    float rangeCents = 0.0f;
    std::wstring label;
    bool labelVisible = true;
    PixelRect labelRect[2];   // per drawing slot
    PixelPoint labelPlace;    // where the label went in the label image
    int fundamentalMark = INT_MIN;
    bool focused = false;
    int playStamp = 0;
    int position[2] = {0, 0};  // frequency-axis pixel per drawing slot
    bool highlighted = false;
};

// The label text of a line, at most 150 characters; empty without number, note and frequency.
std::wstring formatLineLabel(bool showNumber, bool showNote, bool showFrequency, int harmonic, float frequency,
                             bool sample, int rangeIndex, float rangeCents);
