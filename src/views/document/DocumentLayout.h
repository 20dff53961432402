#pragma once
// One layout pass of a document window: from the window layout's fractions, the visibility bits,
// the display mode and the thicknesses of the scales and strips to the rectangles of every pane
// region, filled into a split layout tree in a fixed order. The pass is a pure function of its
// input, so the controller gathers the input from options, session and sizers, and tests give it
// directly. GUI thread only (it touches nothing shared).

#include "views/document/HitTestGrid.h"

#include <cstdint>

namespace Options {
class WindowLayout;
}

struct DocumentLayoutInput
{
    // The most of the window's main region that the timeline strips take to reach their least
    // height; beyond it the strips come out lower.
    static constexpr double kMaxStripsShare = 0.6;

    GridRect area;
    // The pixel scale: screen scale x factor times the device-pixel ratio.
    double scale = 1.0;
    // "windowVisibility" of the application's window layout, before corrections.
    uint32_t visibility = 0;
    // Fractions and "timeRulerOnTop" (possibly a scratch copy of the window layout).
    double timeRulerHeight2 = 0.2;
    double waveViewHeight2 = 0.25;
    double secondarySpectrumWidth = 0.618;
    double videoViewWidth = 0.618;
    bool timeRulerOnTop = false;
    // Orientation flags of the application's window layout.
    bool spectrogramFrequencyVertical = true;
    bool spectrumFrequencyVertical = true;
    // Display-mode queries.
    bool showsSpectrumBeside = false;
    bool usesSpectrumPainter = false;
    bool showsTimeScale = true;
    bool showsSpectrum = false;
    // Session.
    bool pianoAndStaffAllowed = true;
    // 1 on top, 2 at the bottom, other values follow timeRulerOnTop.
    int timeRulerPlacement = 0;
    bool hasVisibleMarkerTypes = true;
    // Marker strip font height; negative when there is no marker sizer.
    int markerFontHeight = -1;
    // Thicknesses reported by the sizers.
    int timeScaleHorizontal = 0;       // T
    int timeScaleStrip = 0;            // U
    int timeScaleVertical = 0;
    int intensityScaleVertical = 0;
    int frequencyScaleVertical = 0;    // first frequency sizer
    int frequencyScaleHorizontal = 0;  // first frequency sizer
    int frequencyScale1Horizontal = 0; // second frequency sizer
    int waveAmplitudeVertical = 0;
    // Negative: the timeline has no amplitude sizer.
    int timelineAmplitudeVertical = 0;
    int contactQuotientVertical = 0;
    int vibratoScaleVertical = 0;
    int legendLabelWidth = 0;          // label width of a kind-5 axis painter
    int ambitusThickness0 = 0;
    int ambitusThickness1 = 0;
    int harmonicsLabelWidth = 0;       // Rw
    int harmonicsLabelHeight = 0;      // Rh
    // The least height of one timeline strip (its scale's title and two labels); the strips'
    // share of the window grows to give every shown strip that much, up to kMaxStripsShare.
    int minimumStripHeight = 0;
    // Display settings.
    bool harmonicsLabel = false;
    bool displaySpectrum = false;
    bool displayShortTermAudio = false;
    bool displayShortTermDAudio = false;
    bool displayShortTermEgg = true;
    bool displayShortTermDEgg = true;
    bool eggHistoryShowWavegram = true;
    bool eggHistoryShowDEggWavegram = true;
    bool showRate = true;
    bool showExtent = true;
};

// The view metrics that depend on the pixel scale, truncated: piano thickness int(70 s), 2,
// int(s), int(12 s) and int(2 s).
struct DocumentViewMetrics
{
    int pianoThickness = 70;
    int two = 2;
    int unit = 1;
    int twelve = 12;
    int double2 = 2;

    static DocumentViewMetrics forScale(double scale);
    // The process-wide copy, recomputed by every layout pass and after a screen change.
    static DocumentViewMetrics& current();
};

class DocumentLayout
{
public:
    // Frame width round(5 s) and gap round(F x 0.618), half away from zero.
    static int frameWidth(double scale);
    static int gapWidth(double scale);

    // Fills `tree` (reset to the area with 73 pane records) and returns the corrected bits.
    static uint32_t run(const DocumentLayoutInput& input, HitTestGrid& tree);
};
