#include "views/document/DocumentLayout.h"

#include "options/WindowLayout.h"

#include <algorithm>
#include <cmath>

namespace DocumentLayoutDetail {

namespace Bits {
using Layout = Options::WindowLayout;
constexpr uint32_t Piano = Layout::PianoBit, Staff = Layout::StaffViewBit, SpectrogramTime = Layout::SpectrogramTimeScaleBit,
                   Timeline = Layout::TimelineBit, StripTimeScales = Layout::SecondaryTimeScalesBit,
                   Intensity = Layout::SpectrumIntensityScaleBit, FrequencyScale = Layout::FrequencyScaleBit,
                   Waveform = Layout::WaveformBit, ShortTermAudio = Layout::ShortTermAudioBit,
                   ShortTermEgg = Layout::ShortTermEggBit, TimelineAmplitude = Layout::TimelineAmplitudeScaleBit,
                   EggHistory = Layout::EggHistoryBit, SpectrogramMarkers = Layout::SpectrogramMarkersBit,
                   TimelineMarkers = Layout::TimelineMarkersBit, WaveformScale = Layout::WaveformLayoutBit,
                   TimelineTime = Layout::TimelineTimeScaleBit, SpectrumPiano = Layout::SpectrumPianoBit,
                   SpectrumStaff = Layout::SpectrumStaffViewBit, EveryStripTimeScale = Layout::AllSecondaryTimeScalesBit,
                   Vibrato = Layout::VibratoViewBit, Legend = Layout::ColorLegendBit;
} // namespace Bits

int roundHalfAway(double value)
{
    return static_cast<int>(value < 0 ? -std::floor(-value + 0.5) : std::floor(value + 0.5));
}

// A timeline strip of the table below: its splits and panes, and whether it shows and carries a
// time scale.
struct TimelineStrip
{
    bool shown;
    int stripId, gapId, scaleId, timeId;
    int gapPane, scalePane, viewPane, timePane;
    int pair;  // 0 the waveform, 1 the EGG history, 2 the vibrato
    bool firstOfPair;
    bool carries = false;
};

// One pass: the quantities that every table reads and the tree it fills.
class LayoutPass
{
public:
    LayoutPass(const DocumentLayoutInput& in, HitTestGrid& grid) : in(in), tree(grid) {}

    uint32_t run();

private:
    bool bit(uint32_t b) const { return (bits & b) != 0; }
    int x(int pane) const { return tree.item(pane).rect.left; }
    int w(int pane) const { return tree.item(pane).rect.width(); }
    int h(int pane) const { return tree.item(pane).rect.height(); }
    void splitH(int id, int size, int parent, int side, int first, int second, int border = -1, int hit = 0)
    {
        tree.addSplit(id, false, size, border, parent, side, first, second, hit);
    }
    void splitV(int id, int size, int parent, int side, int first, int second, int border = -1, int hit = 0)
    {
        tree.addSplit(id, true, size, border, parent, side, first, second, hit);
    }
    void fractionH(int id, double fraction, int parent, int side, int first, int second)
    {
        tree.addSplitFraction(id, false, fraction, -1, parent, side, first, second, 0);
    }
    void fractionV(int id, double fraction, int parent, int side, int first, int second)
    {
        tree.addSplitFraction(id, true, fraction, -1, parent, side, first, second, 0);
    }
    void orient(int pane, bool horizontal) { HitTestGrid::setScaleOrientation(tree.item(pane), horizontal); }

    void correctBits();
    void frame();
    void columnArrangement(int anchor, bool spectrumOnly, bool sideBySide, bool extras);
    void spectrumColumnArrangement();
    void horizontalArrangement();
    void timelineStrips(int anchor, int scaleColumn);
    // The share of the anchor's first part that the strips take: the window layout's, or more
    // when that leaves a shown strip lower than the least strip height.
    double stripsShare(int anchor);
    void stripTable(TimelineStrip (&strips)[5], int& n, int& m) const;

    const DocumentLayoutInput& in;
    HitTestGrid& tree;
    uint32_t bits = 0;
    double s = 1.0;
    int F = 5, G = 3, P = 70, T = 0, U = 0, W = 0, L = 0;
    int allH = 0, allV = 0;
    bool spectrumShown = false, spectrumBeside = false, markersOverSpectrogram = false;
    bool pianoShown = false, staffShown = false, rulerOnTop = false;
};

void LayoutPass::correctBits()
{
    bits = in.visibility;
    if (!in.pianoAndStaffAllowed) {
        bits &= ~(Bits::Piano | Bits::Staff);
        if (in.usesSpectrumPainter)
            bits &= ~(Bits::SpectrumPiano | Bits::SpectrumStaff);
    }
    if (!in.showsTimeScale)
        bits &= ~Bits::SpectrogramTime;
    bits = bit(Bits::Waveform) ? bits | Bits::WaveformScale : bits & ~Bits::WaveformScale;
    if (!in.showsSpectrum)
        bits = bit(Bits::SpectrogramTime) ? bits | Bits::Intensity : bits & ~Bits::Intensity;
}

uint32_t LayoutPass::run()
{
    s = in.scale;
    F = DocumentLayout::frameWidth(s);
    G = DocumentLayout::gapWidth(s);
    P = static_cast<int>(70 * s);
    correctBits();
    T = in.timeScaleHorizontal;
    U = in.timeScaleStrip;
    if (bit(Bits::FrequencyScale)) {
        W = in.frequencyScaleVertical;
        if (bit(Bits::WaveformScale))
            W = std::max(W, in.waveAmplitudeVertical);
        if (bit(Bits::EggHistory))
            W = std::max(W, in.contactQuotientVertical);
        if (bit(Bits::Vibrato))
            W = std::max(W, in.vibratoScaleVertical);
    }
    L = bit(Bits::Legend) ? 2 * in.legendLabelWidth : 0;
    spectrumShown = in.showsSpectrumBeside || in.usesSpectrumPainter;
    spectrumBeside = in.showsSpectrumBeside;
    markersOverSpectrogram = bit(Bits::SpectrogramMarkers) && in.hasVisibleMarkerTypes;
    pianoShown = bit(Bits::Piano);
    staffShown = bit(Bits::Staff);
    rulerOnTop = in.timeRulerPlacement == 1 ? true : in.timeRulerPlacement == 2 ? false : in.timeRulerOnTop;

    tree.reset(in.area, 73);
    allH = in.area.bottom;
    allV = in.area.right;

    frame();

    if (in.usesSpectrumPainter) {
        pianoShown = bit(Bits::SpectrumPiano);
        staffShown = bit(Bits::SpectrumStaff);
        if (in.spectrumFrequencyVertical)
            columnArrangement(6, true, false, true);
        else
            horizontalArrangement();
    } else if (in.spectrogramFrequencyVertical) {
        if (in.spectrumFrequencyVertical || !in.showsSpectrumBeside)
            columnArrangement(6, false, in.showsSpectrumBeside, true);
        else
            spectrumColumnArrangement();
    } else {
        horizontalArrangement();
    }

    const int areaLeft = in.area.left;
    HitTestGrid::PaneRecord& timeScale = tree.item(5);
    timeScale.axisOffset = x(0) - areaLeft;
    timeScale.axisLength = std::max(0, h(0));
    HitTestGrid::PaneRecord& intensity = tree.item(6);
    intensity.axisOffset = spectrumBeside ? 0 : x(0) - areaLeft;
    intensity.axisLength = spectrumBeside ? h(1) : h(0);
    HitTestGrid::PaneRecord& rulerTime = tree.item(34);
    rulerTime.axisOffset = static_cast<int>(12 * s);
    rulerTime.crossOffset = static_cast<int>(2 * s);
    tree.item(23).axisLength = h(4);
    return bits;
}

void LayoutPass::frame()
{
    const bool timeline = bit(Bits::Timeline);
    const double rulerFraction =
        rulerOnTop ? (timeline ? in.timeRulerHeight2 : 0.0) : (timeline ? -in.timeRulerHeight2 : 1.0);
    fractionH(18, rulerFraction, -1, 0, rulerOnTop ? -1 : 14, rulerOnTop ? 14 : -1);
    const int rulerSide = rulerOnTop ? 0 : 1;
    const int mainSide = rulerOnTop ? 1 : 0;
    splitH(26, rulerOnTop ? -F : F, 18, rulerSide, rulerOnTop ? 45 : 24, rulerOnTop ? 24 : 45, 7, rulerOnTop ? 2 : 1);

    // The marker strip and the ruler's time scale give way when the timeline is too low.
    int C = bit(Bits::TimelineMarkers) && in.markerFontHeight >= 0 ? in.markerFontHeight + 3 : 0;
    int E = bit(Bits::TimelineTime) ? T : 0;
    const int H45 = h(45);
    if (C > 0 && E > 0) {
        if (H45 < 3 * E + C)
            C = 0;
        if (H45 < 3 * E)
            E = 0;
    } else if (C > 0) {
        if (H45 < 3 * C)
            C = 0;
    } else if (E > 0) {
        if (H45 < 3 * E)
            E = 0;
    }
    const int A =
        bit(Bits::TimelineAmplitude) && in.timelineAmplitudeVertical >= 0 ? in.timelineAmplitudeVertical : 0;

    splitH(36, C, 26, rulerOnTop ? 0 : 1, -1, -1);
    splitV(69, A, 36, 0, -1, 38);
    splitV(22, A, 36, 1, 23, -1);
    splitH(32, bit(Bits::TimelineTime) && E > 0 ? -T : allH, 22, 1, 4, 34);

    const bool shortTerm = bit(Bits::ShortTermAudio) || bit(Bits::ShortTermEgg);
    if (shortTerm)
        fractionV(6, in.videoViewWidth, 18, mainSide, 31, -1);
    else
        splitV(6, allV, 18, mainSide, 31, -1);
    splitV(5, F, 6, 1, 15, -1, 11, 1);
    const bool a = bit(Bits::ShortTermAudio) && (in.displayShortTermAudio || in.displayShortTermDAudio);
    const bool b = bit(Bits::ShortTermEgg) && (in.displayShortTermEgg || in.displayShortTermDEgg);
    fractionH(15, a ? (b ? 0.5 : 1.0) : 0.0, 5, 1, -1, -1);
    splitH(44, a && b ? -G : allH, 15, 0, -1, 43);
    splitH(4, U, 44, 0, 19, 18);
    splitH(16, -T, 15, 1, -1, 21);
    splitH(7, U, 16, 0, 22, 20);
}

void LayoutPass::columnArrangement(int anchor, bool spectrumOnly, bool sideBySide, bool extras)
{
    const bool showIntensity = (sideBySide || spectrumOnly) && bit(Bits::Intensity);
    const int Lc = extras ? L : 0;
    const int legendPane = extras && bit(Bits::Legend) ? 70 : -1;
    const int R = in.harmonicsLabel && (spectrumOnly || sideBySide) && in.displaySpectrum ? in.harmonicsLabelWidth : 0;
    const int t = staffShown ? in.ambitusThickness0 : 0;
    const int p = pianoShown ? P : 0;
    const bool wave = bit(Bits::Waveform) || bit(Bits::EggHistory) || bit(Bits::Vibrato);
    orient(7, false);
    orient(6, true);
    orient(5, true);
    orient(50, true);
    orient(34, true);

    fractionH(21, wave ? stripsShare(anchor) : 0.0, anchor, 0, -1, -1);
    splitH(30, -F, 21, 0, -1, 33, 6, 2);
    splitH(3, bit(Bits::SpectrogramTime) || showIntensity ? -T : allH, 21, 1, -1, -1);
    splitH(28, markersOverSpectrogram ? std::max(0, in.markerFontHeight) + 3 : 0, 3, 0, -1, -1);
    splitV(1, t, 28, 1, 3, -1, 5, 0);
    splitV(11, p, 1, 1, 2, -1);
    splitV(8, W, 11, 1, 7, -1);
    splitV(65, Lc ? -Lc : allV, 8, 1, -1, legendPane);
    splitV(70, R ? -R : allV, 65, 0, 13, 28);
    if (sideBySide)
        fractionV(13, in.secondarySpectrumWidth, 70, 0, 0, -1);
    else
        splitV(13, allV, 70, 0, 0, -1);
    splitV(14, sideBySide ? F : allV, 13, 1, sideBySide ? 27 : -1, sideBySide ? 1 : -1, 8, 1);
    const int K = sideBySide ? w(1) + F + R + Lc : Lc;
    splitV(33, K ? -K : allV, 28, 0, -1, -1);
    splitV(37, -w(0), 33, 0, 39, 26);
    splitV(34, F, 33, 1, 35, 40, 8, 1);
    splitV(12, K ? -K : allV, 30, 0, -1, 10);
    splitV(10, t + p, 12, 0, 9, -1);
    timelineStrips(10, W);
    splitV(66, Lc + R ? -(Lc + R) : allV, 3, 1, -1, 72);
    splitV(9, sideBySide ? -(w(1) + F) : (showIntensity ? 0 : allV), 66, 0, 5, -1);
    splitV(35, sideBySide ? F : 0, 9, 1, 36, showIntensity ? 6 : -1, 8, 1);
    if (sideBySide) {
        tree.uniteBorderParts(8, 37, 0, static_cast<int>(s));
        tree.item(1).companion = 28;
    } else if (spectrumOnly) {
        tree.item(0).companion = 28;
    }
}

void LayoutPass::spectrumColumnArrangement()
{
    const int t = staffShown ? in.ambitusThickness0 : 0;
    const int p = pianoShown ? P : 0;
    const int Ei = bit(Bits::Intensity) ? in.intensityScaleVertical : 0;
    const int c0 = t + p + W;
    const int f = roundHalfAway((tree.item(31).rect.width() - c0) * in.secondarySpectrumWidth);
    const int g = in.harmonicsLabel && in.displaySpectrum ? in.harmonicsLabelHeight : 0;

    splitV(38, c0 + f, 6, 0, -1, -1);
    splitV(39, F, 38, 1, 37, -1, 9, 1);
    columnArrangement(38, false, false, false);
    splitV(67, bit(Bits::Legend) ? -L : allV, 39, 1, -1, 70);
    splitH(71, g, 67, 0, -1, -1);
    splitV(72, Ei, 71, 0, 30, 29);
    splitV(40, Ei, 71, 1, 6, -1);
    splitH(42, bit(Bits::SpectrumStaff) ? -in.ambitusThickness1 : allH, 40, 1, -1, 42);
    splitH(43, bit(Bits::SpectrumPiano) ? -P : allH, 42, 0, -1, 41);
    splitH(41, bit(Bits::FrequencyScale) ? -in.frequencyScale1Horizontal : allH, 43, 0, 1, 8);
    orient(6, false);
    orient(8, true);
    tree.item(1).companion = 29;
}

void LayoutPass::horizontalArrangement()
{
    const int g = in.harmonicsLabel && in.displaySpectrum && spectrumShown ? in.harmonicsLabelHeight : 0;
    int b = 0;
    if (bit(Bits::SpectrogramTime) || bit(Bits::Intensity)) {
        bits |= Bits::SpectrogramTime | Bits::Intensity;
        if (bit(Bits::WaveformScale))
            b = std::max(b, std::max(0, in.waveAmplitudeVertical));
        if (bit(Bits::EggHistory))
            b = std::max(b, in.contactQuotientVertical);
        if (bit(Bits::Vibrato))
            b = std::max(b, in.vibratoScaleVertical);
        b = std::max(b, in.timeScaleVertical);
        b = std::max(b, in.intensityScaleVertical);
    }
    const bool wave = bit(Bits::Waveform) || bit(Bits::EggHistory) || bit(Bits::Vibrato);

    fractionH(21, wave ? stripsShare(6) : 0.0, 6, 0, -1, -1);
    splitH(30, -F, 21, 0, -1, 33, 6, 2);
    splitV(10, 0, 30, 0, -1, -1);
    timelineStrips(10, b);
    splitH(71, g, 21, 1, -1, -1);
    splitV(72, b, 71, 0, 30, 29);
    splitV(3, b, 71, 1, -1, -1);
    splitH(1, staffShown ? -in.ambitusThickness0 : allH, 3, 1, -1, 3, 4, 0);
    splitH(11, pianoShown ? -P : allH, 1, 0, -1, 2);
    splitH(8, bit(Bits::FrequencyScale) ? -in.frequencyScaleHorizontal : allH, 11, 0, 13, 7);
    if (spectrumBeside)
        fractionH(13, -in.secondarySpectrumWidth, 8, 0, -1, 0);
    else
        splitH(13, 0, 8, 0, -1, 0);
    splitH(39, -F, 13, 0, 1, 27, 10, 2);
    splitH(27, spectrumBeside && bit(Bits::Intensity) ? h(1) + F : allH, 3, 0, -1, 5);
    splitH(29, spectrumShown ? -F : allH, 27, 0, 6, 35, 10, 2);
    orient(5, false);
    tree.item(5).axisLength = h(0);
    orient(7, true);
    orient(6, false);
    if (spectrumBeside) {
        tree.uniteBorderParts(10, 37, 0, 0);
        tree.item(1).companion = 29;
    } else {
        tree.item(0).companion = 29;
    }
}


// The timeline strips in table order, which of them are shown and carry a time scale; n counts
// the shown strips and m is the height their time scales take.
void LayoutPass::stripTable(TimelineStrip (&strips)[5], int& n, int& m) const
{
    const bool egg = bit(Bits::EggHistory);
    const bool vibrato = bit(Bits::Vibrato);
    const bool egg1 = egg && (in.eggHistoryShowWavegram || !in.eggHistoryShowDEggWavegram);
    const bool egg2 = egg && in.eggHistoryShowDEggWavegram;
    const bool rate = vibrato && (in.showRate || !in.showExtent);
    const bool extent = vibrato && in.showExtent;
    // The strip of a pair that carries the time scale uses the pane of its own time scale (56 for
    // the EGG history, 65 for the vibrato), also when it is the second strip shown alone.
    const TimelineStrip table[] = {
        {bit(Bits::Waveform), 47, 45, 46, 48, 47, 48, 49, 50, 0, false},
        {egg1, 51, 49, 50, 52, 53, 54, 55, egg2 ? 60 : 56, 1, true},
        {egg2, 55, 53, 54, 56, 57, 58, 59, 56, 1, false},
        {rate, 59, 57, 58, 60, 62, 63, 64, extent ? 69 : 65, 2, true},
        {extent, 63, 61, 62, 64, 66, 67, 68, 65, 2, false},
    };
    std::copy(std::begin(table), std::end(table), std::begin(strips));
    const bool secondShown[] = {false, egg2, false, extent, false};

    n = 0;
    for (size_t i = 0; i < 5; ++i) {
        TimelineStrip& strip = strips[i];
        if (!strip.shown)
            continue;
        ++n;
        strip.carries = !(strip.firstOfPair && secondShown[i]);
    }
    m = 0;
    if (!bit(Bits::StripTimeScales)) {
        for (TimelineStrip& strip : strips)
            strip.carries = false;
    } else if (bit(Bits::EveryStripTimeScale)) {
        bool counted[3] = {false, false, false};
        int k = 0;
        for (const TimelineStrip& strip : strips) {
            if (strip.shown && !counted[strip.pair]) {
                counted[strip.pair] = true;
                ++k;
            }
        }
        m = T * k;
    } else {
        TimelineStrip* last = nullptr;
        for (TimelineStrip& strip : strips) {
            strip.carries = false;
            if (strip.shown)
                last = &strip;
        }
        if (last)
            last->carries = true;
        m = T;
    }
}

double LayoutPass::stripsShare(int anchor)
{
    TimelineStrip strips[5];
    int n = 0, m = 0;
    stripTable(strips, n, m);
    if (n == 0 || in.minimumStripHeight <= 0)
        return in.waveViewHeight2;
    GridRect first, second;
    tree.splitRects(anchor, first, second);
    const int region = first.height();
    if (region <= 0)
        return in.waveViewHeight2;
    // The strips, their gaps and time scales, and the frame bar above them.
    const int needed = n * in.minimumStripHeight + (n - 1) * G + m + F;
    return std::max(in.waveViewHeight2, std::min(double(needed) / region, DocumentLayoutInput::kMaxStripsShare));
}

void LayoutPass::timelineStrips(int anchor, int scaleColumn)
{
    TimelineStrip strips[5];
    int n = 0, m = 0;
    stripTable(strips, n, m);

    GridRect first, second;
    tree.splitRects(anchor, first, second);
    const int H10 = second.height();
    const int avail = std::max(0, H10 - (n - 1) * G - m);
    const int base = n > 0 ? avail / n : 0;
    const int rem = n > 0 ? avail % n : 0;
    int previous = -1;
    int k = 0;
    for (const TimelineStrip& strip : strips) {
        if (!strip.shown)
            continue;
        const int gap = k > 0 ? G : 0;
        const int extra = k < rem ? 1 : 0;
        const int size = base + extra + gap + (strip.carries ? T : 0);
        if (previous < 0)
            splitH(strip.stripId, size, anchor, 1, -1, -1);
        else
            splitH(strip.stripId, size, previous, 1, -1, -1);
        splitH(strip.gapId, gap, strip.stripId, 0, strip.gapPane, -1);
        splitV(strip.scaleId, scaleColumn, strip.gapId, 1, strip.scalePane, -1);
        splitH(strip.timeId, strip.carries ? -T : allH, strip.scaleId, 1, strip.viewPane, strip.timePane);
        tree.item(strip.scalePane).axisLength = h(strip.viewPane);
        orient(strip.scalePane, false);
        previous = strip.stripId;
        ++k;
    }
}

} // namespace DocumentLayoutDetail


int DocumentLayout::frameWidth(double scale)
{
    return DocumentLayoutDetail::roundHalfAway(5 * scale);
}

int DocumentLayout::gapWidth(double scale)
{
    return DocumentLayoutDetail::roundHalfAway(frameWidth(scale) * 0.618);
}

uint32_t DocumentLayout::run(const DocumentLayoutInput& input, HitTestGrid& tree)
{
    DocumentViewMetrics::current() = DocumentViewMetrics::forScale(input.scale);
    DocumentLayoutDetail::LayoutPass pass(input, tree);
    return pass.run();
}

DocumentViewMetrics DocumentViewMetrics::forScale(double scale)
{
    DocumentViewMetrics metrics;
    metrics.pianoThickness = static_cast<int>(70 * scale);
    metrics.two = 2;
    metrics.unit = static_cast<int>(scale);
    metrics.twelve = static_cast<int>(12 * scale);
    metrics.double2 = static_cast<int>(2 * scale);
    return metrics;
}

DocumentViewMetrics& DocumentViewMetrics::current()
{
    static DocumentViewMetrics metrics;
    return metrics;
}
