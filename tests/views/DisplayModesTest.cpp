// The display-mode strategies: every answer of the four modes, the provider behind the options
// record, the piano and staff-view bits and the cursor read-out texts.

#include "views/AnalyzerDisplayModes.h"
#include "views/CursorReadout.h"
#include "views/FrequencyViewRenderer.h"

#include "engine/signal/analysis/FrequencyAnalyzer.h"
#include "engine/signal/frames/FreqViewModelSpectrum.h"
#include "engine/control/session/FileSessionViewData.h"
#include "foundation/StringTable.h"
#include "options/AnalyzerDisplayType.h"

#include "engine/signal/dsp/FrameRange.h"
#include "engine/control/viewmodel/FreqViewModelInput.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/WindowLayout.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace DisplayModesTestDetail {

using Options::WindowLayout;
using Mode = AnalyzerDisplayMode;

// Built on the first call and then kept. The index is the number passed to displayModeFor, so
// position i of an expected array belongs to mode i.
const std::array<const Mode*, 4>& modes()
{
    static const std::array<const Mode*, 4> all = {
        AnalyzerDisplayModes::displayModeFor(0), AnalyzerDisplayModes::displayModeFor(1),
        AnalyzerDisplayModes::displayModeFor(2), AnalyzerDisplayModes::displayModeFor(3)};
    return all;
}

// A model showing samples [start, end) at 1 sample per time unit.
FreqViewModelInput model(int width, int hop, int start, int end)
{
    // The hop divides the file length below, so it must not be zero; the width may be, and some
    // cases pass 0 to reach that branch. The display mode is not set here: cases that enter a mode
    // set it themselves.
    FreqViewModelInput m;
    m.width = width;
    m.hopSize = hop;
    m.frameLength = 512;
    m.fileLength = 1000000;
    m.fileColumns = 1000000 / hop;
    m.timeRange[0] = start;
    m.timeRange[1] = end;
    return m;
}

// A window's view data whose spectrum analyser runs at 8 kHz with 256 points (31.25 Hz per bin)
// and whose current spectrum falls by 1 dB per bin either side of its peak at 1000 Hz (bin 32,
// -10 dB); its smoothed curve lies at -80 dB but for a peak at 1500 Hz (bin 48) at -20 dB. The
// spectrum pane is 400 pixels for 0-4000 Hz (10 Hz per pixel) and its level axis 100 pixels for
// -100..0 dB. The request's fields are the pane's cursor.
struct ReadoutRig
{
    // Fills the model by hand instead of running an analysis, so every level can be worked out on
    // paper. The request receives addresses of this object's own members, so a rig must stay where
    // it was built; a copy's request would still write into the first one.
    ReadoutRig()
    {
        viewData.spectrumAnalyzer.init(8000.0, 256, 256, 2, 0.0);
        FreqViewModelSpectrum& m = viewData.spectrumModel;
        m.frameCache.analyzer = &viewData.spectrumAnalyzer;
        m.scale.setScaleMode(0, false);
        m.scale.setRange(0.0, 4000.0, false);
        m.scale.setViewExtent(400);
        // The scale needs its range and extent first, because the bin map is built from it. At 10
        // Hz per pixel one bin of 31.25 Hz is 3.125 pixels wide.
        m.binMap.init(400, 128, 8000, m.scale, 0, 0);
        SpectrumResult& r = *m.frontBuffer();
        // Half of the 256 points: 128 bins of 31.25 Hz reach 4000 Hz, the upper end of the scale.
        r.spectrum.resize(128);
        for (int k = 0; k < 128; ++k)
            r.spectrum[static_cast<size_t>(k)] = -10.0f - static_cast<float>(std::abs(k - 32));
        r.display.assign(128, -80.0f);
        r.display[48] = -20.0f;
        // The extremes of the curve filled above: bin 127 lies 95 bins from the peak, so it holds
        // -10 - 95 = -105 dB.
        r.minimum = -105.0f;
        r.maximum = -10.0f;
        r.sampleRange = FrameRange(0, 256);
        // The fields are set directly, so they have to agree with each other: 100 dB around -50 dB
        // at pixel 50, one pixel per dB, cover pixels 0 to 100.
        levelAxis.valueSpan = 100.0;
        levelAxis.centre = -50.0;
        levelAxis.centrePixel = 50.0;
        levelAxis.pixelsPerValue = levelAxis.valuesPerPixel = 1.0;
        request.spectrumModel = &m;
        request.intensityAxis = &levelAxis;
        request.cursorFrequency = &frequency;
        request.cursorIntensity = &intensity;
        request.intensityValid = &intensityValid;
        request.cursorTimePixel = &levelPixel;
        request.cursorFrequencyPixel = &frequencyPixel;
        request.valuesValid = &valuesValid;
        request.auxiliary = auxiliary;
        request.viewNumber = &viewNumber;
        request.cursorLabel = &label;
    }
    // The cursor at a frequency and a level, as the pane hands it over.
    CursorReadoutRequest& at(double hz, double db)
    {
        // Only the position changes here. The intensity, the label and the auxiliary values keep
        // what an earlier read-out wrote, which lets a test move the cursor and then track the
        // curve chosen before.
        frequency = hz;
        frequencyPixel = hz / 10.0;
        levelPixel = levelAxis.toPixel(db);
        return request;
    }

    FileSessionViewData viewData{nullptr};
    LinearMapping levelAxis;
    CursorReadoutRequest request;
    double frequency = -1.0;
    float intensity = 0.0f;
    bool intensityValid = false;
    double levelPixel = 0.0;
    double frequencyPixel = 0.0;
    // Starts true, unlike the other flag, so a mode that has no read-out must clear it to be seen
    // doing so.
    bool valuesValid = true;
    double auxiliary[3] = {0.0, 0.0, 0.0};
    int viewNumber = 1;
    QString label;
};

// One operation and its answer for N, S, G and B (as a number; bools as 0/1).
struct Answer
{
    const char* operation;
    // Returns a double so that flags, counts and levels fit one table. The expected numbers are
    // all whole, so the comparison can be exact.
    std::function<double(const Mode&)> ask;
    std::array<double, 4> expected;
};

} // namespace DisplayModesTestDetail

using namespace DisplayModesTestDetail;

TEST(DisplayModes, EveryOperationAnswersAsItsModeDemands)
{
    const FrameRange anyRange(0, 100);
    // Each entry builds its own model or rig inside the lambda, so no mode sees what another one
    // changed. Where an operation changes two or three values, they are packed into one number by
    // decimal places.
    const std::vector<Answer> answers = {
        {"displayType", [](const Mode& m) { return m.displayType(); }, {0, 1, 2, 3}},
        {"showsSpectrogram", [](const Mode& m) { return m.showsSpectrogram(); }, {0, 0, 1, 1}},
        {"showsAnalyzer", [](const Mode& m) { return m.showsAnalyzer(); }, {0, 1, 1, 1}},
        {"usesSpectrogramColumns", [&](const Mode& m) { return m.usesSpectrogramColumns(anyRange); }, {0, 0, 1, 1}},
        {"isNoAnalyzer", [](const Mode& m) { return m.isNoAnalyzer(); }, {1, 0, 0, 0}},
        {"allowsTimeSelection", [](const Mode& m) { return m.allowsTimeSelection(); }, {1, 0, 1, 1}},
        {"visibleSampleSpan",
         [](const Mode& m) { return m.visibleSampleSpan(model(300, 4, 0, 1200)); }, {1200, 4, 1200, 1200}},
        {"auxiliaryCounterIsZero (0)",
         [](const Mode& m) { return m.auxiliaryCounterIsZero(model(300, 4, 0, 1200)); }, {0, 1, 0, 0}},
        {"auxiliaryCounterIsZero (3)",
         [](const Mode& m) {
             // With a drag state other than 0 the spectrum mode answers no as well, while the
             // entry before has it answer yes for the untouched model.
             FreqViewModelInput in = model(300, 4, 0, 1200);
             in.dragState = 3;
             return m.auxiliaryCounterIsZero(in);
         },
         {0, 0, 0, 0}},
        {"viewWidthChanged: requested end",
         [](const Mode& m) {
             // The shown range starts at column 5. The spectrum mode asks for that single column,
             // so its end is 6; the others ask for as many columns as the view is wide.
             FreqViewModelInput in = model(300, 7, 0, 1200);
             in.shownColumns = FrameRange(5, 9);
             m.viewWidthChanged(in);
             return in.requestedColumns.end;
         },
         {300, 6, 300, 300}},
        {"hopForSpan: result",
         [](const Mode& m) {
             // 1000 samples over 300 columns give hop 3 by whole division, and 3 * 300 = 900
             // samples are really covered. The spectrum mode answers with one frame, 512 samples,
             // whatever the span.
             int span = 0, hop = 7;
             return m.hopForSpan(model(300, 7, 0, 1200), 1000, span, hop);
         },
         {900, 512, 900, 900}},
        {"hopForSpan: hop",
         [](const Mode& m) {
             int span = 0, hop = 7;
             m.hopForSpan(model(300, 7, 0, 1200), 1000, span, hop);
             return hop;
         },
         {3, 7, 3, 3}},
        {"hopForSpan at width 0 keeps the hop",
         [](const Mode& m) {
             // The hop passed in differs from the model's 7, which tells the two apart: without a
             // width to divide by, the time modes leave the caller's 5, and the spectrum mode
             // writes the model's 7.
             int span = 0, hop = 5;
             m.hopForSpan(model(0, 7, 0, 1200), 1000, span, hop);
             return hop;
         },
         {5, 7, 5, 5}},
        {"hopForSpan at width 0 with no hop",
         [](const Mode& m) {
             // A hop of 0 comes back as 1 from the time modes, so a caller may divide by it even
             // before the view has a width.
             int span = 0, hop = 0;
             m.hopForSpan(model(0, 7, 0, 1200), 1000, span, hop);
             return hop;
         },
         {1, 7, 1, 1}},
        {"visibleRangeChanged: saved end",
         [](const Mode& m) {
             // The spectrum mode leaves the saved range untouched. It thus still holds the last
             // range seen on a time axis, which enterMode needs on the way back to the
             // spectrogram.
             FreqViewModelInput in = model(300, 4, 100, 900);
             m.visibleRangeChanged(in);
             return in.savedTimeRange[1];
         },
         {900, 0, 900, 900}},
        {"fitColumns: hop",
         [](const Mode& m) {
             // Hop 3 would show just 900 of the 1000 samples in 300 columns, so the hop is rounded
             // up to 4. The spectrum mode takes the frame length, 512.
             FreqViewModelInput in = model(300, 8, 2, 1002);
             m.fitColumns(in);
             return in.hopSize;
         },
         {4, 512, 4, 4}},
        {"fitColumns: requested range",
         [](const Mode& m) {
             FreqViewModelInput in = model(300, 8, 2, 1002);
             m.fitColumns(in);
             return in.requestedColumns.start * 1000 + in.requestedColumns.end;
         },
         {300, 1, 300, 300}},
        {"resetColumnCount: columns to compute",
         [](const Mode& m) {
             // Packs both fields: 300 * 10000 + 300 for the time modes. In the spectrum mode both
             // become 1, so the width in the model is changed too.
             FreqViewModelInput in = model(300, 8, 0, 1000);
             m.resetColumnCount(in);
             return in.defaultColumns * 10000 + in.width;
         },
         {3000300, 10001, 3000300, 3000300}},
        {"enterMode: requested range",
         [](const Mode& m) {
             FreqViewModelInput in = model(300, 8, 2, 1002);
             in.displayMode = &m;
             m.enterMode(in, AnalyzerDisplayModes::spectrogram(), false, 0);
             return in.requestedColumns.start * 1000 + in.requestedColumns.end;
         },
         {300, 1, 300, 300}},
        {"updateAverageColumns",
         [](const Mode& m) {
             // One second is 48000 samples, or 100 columns at hop 480. The count is both returned
             // and stored, giving 100 * 1000 + 100 in every mode.
             FreqViewModelInput in = model(300, 480, 0, 1000);
             in.secondsPerSample = 1.0 / 48000;
             in.ltasDuration = 1.0f;
             return m.updateAverageColumns(in) * 1000 + in.ltasColumns;
         },
         {100100, 100100, 100100, 100100}},
        {"followPosition far right, scrolling: requested start",
         [](const Mode& m) {
             // Sample 5003 lies in column 500. Scrolling makes it the last of the 100 columns, so
             // the range starts at 401, with follow state 2 in the last digit. The spectrum mode
             // goes to column 499 and state 0.
             FreqViewModelInput in = model(100, 10, 0, 1000);
             in.shownColumns = in.requestedColumns = FrameRange(0, 100);
             in.smoothScrolling = true;
             m.followPosition(in, 5003);
             return in.requestedColumns.start * 10 + in.followState;
         },
         {4012, 4990, 4012, 4012}},
        {"followPosition far right, paging: requested start",
         [](const Mode& m) {
             // Paging makes column 500 the first one shown, not the last, and the follow state is
             // 0.
             FreqViewModelInput in = model(100, 10, 0, 1000);
             in.shownColumns = in.requestedColumns = FrameRange(0, 100);
             in.smoothScrolling = false;
             m.followPosition(in, 5003);
             return in.requestedColumns.start * 10 + in.followState;
         },
         {5000, 4990, 5000, 5000}},
        {"followPosition inside the shown range",
         [](const Mode& m) {
             // Column 50 is already on show, so the time modes do not move. The spectrum mode
             // shows one column at a time and has to move even here.
             FreqViewModelInput in = model(100, 10, 0, 1000);
             in.shownColumns = in.requestedColumns = FrameRange(0, 100);
             m.followPosition(in, 503);
             return in.requestedColumns.start;
         },
         {0, 49, 0, 0}},
        {"followPlayPosition: requested start",
         [](const Mode& m) {
             // Unlike followPosition, this centres the play position: column 500 less half of the
             // 100 columns is 450. The spectrum mode takes column 500 itself.
             FreqViewModelInput in = model(100, 10, 0, 1000);
             in.shownColumns = in.requestedColumns = FrameRange(0, 100);
             m.followPlayPosition(in, 5003);
             return in.requestedColumns.start;
         },
         {450, 500, 450, 450}},
        {"cursorIgnoresTime", [](const Mode& m) { return m.cursorIgnoresTime(); }, {0, 1, 0, 0}},
        {"updateCursorReadout: values valid, level meaningful, level valid",
         [](const Mode& m) {
             // The hundreds, tens and units are the three flags. With a spectrogram on show the
             // level is valid but not marked as meaningful.
             ReadoutRig rig;
             m.updateCursorReadout(rig.at(1000.0, -10.0));
             return rig.valuesValid * 100 + rig.request.intensityMeaningful * 10 + rig.intensityValid;
         },
         {0, 111, 101, 101}},
        {"updateCursorReadout: level at the cursor's 1000 Hz",
         [](const Mode& m) {
             ReadoutRig rig;
             m.updateCursorReadout(rig.at(1000.0, -10.0));
             return rig.intensity;
         },
         {0, -10, -10, -10}},
        {"updateCursorReadout: level at 1200 Hz, far from the peak",
         [](const Mode& m) {
             // 1200 / 31.25 = 38.4, so the nearest bin is 38, six bins from the peak: -10 - 6 =
             // -16 dB.
             ReadoutRig rig;
             m.updateCursorReadout(rig.at(1200.0, -16.0));
             return rig.intensity;
         },
         {0, -16, -16, -16}},
        {"updateCursorReadout over an empty spectrum: level valid",
         [](const Mode& m) {
             // Only the plain curve is emptied, while the smoothed one keeps its 128 values. The
             // spectrum mode still reports a valid level, the two spectrogram modes do not.
             ReadoutRig rig;
             rig.viewData.spectrumModel.frontBuffer()->spectrum.clear();
             m.updateCursorReadout(rig.at(1000.0, -10.0));
             return rig.intensityValid;
         },
         {0, 1, 0, 0}},
        {"trackCursorReadout along the chosen curve to 1031 Hz",
         [](const Mode& m) {
             // Tracking needs a curve chosen by a read-out before it. One bin above the peak the
             // spectrum has fallen to -11 dB. The answer 1 stands for a refused track and cannot
             // be mistaken for a level, as all levels in the rig are negative.
             ReadoutRig rig;
             m.updateCursorReadout(rig.at(1000.0, -10.0));
             rig.at(1031.25, -10.0);
             const bool tracked = m.trackCursorReadout(rig.request);
             return tracked ? rig.intensity : 1.0;
         },
         {1, -11, 1, 1}},
        {"snapToSpectralPeak without view data",
         [](const Mode& m) { return m.snapToSpectralPeak(nullptr, 0, 440.0, 0); }, {440, 440, 440, 440}},
        {"snapToSpectralPeak from 950 Hz over a peak at 1000 Hz",
         [](const Mode& m) {
             ReadoutRig rig;
             return m.snapToSpectralPeak(&rig.viewData, 0, 950.0, 0);
         },
         {950, 1000, 1000, 1000}},
        {"hasTimeAxis", [](const Mode& m) { return m.hasTimeAxis(); }, {1, 0, 1, 1}},
        {"isSpectrumOnly", [](const Mode& m) { return m.isSpectrumOnly(); }, {0, 1, 0, 0}},
        {"allowsTimeZoom", [](const Mode& m) { return m.allowsTimeZoom(0.0, 1.0); }, {1, 0, 1, 1}},
        {"showsSpectrogramTimeScale", [](const Mode& m) { return m.showsSpectrogramTimeScale(); }, {1, 0, 1, 1}},
        {"showsSpectrumPane", [](const Mode& m) { return m.showsSpectrumPane(); }, {0, 1, 0, 1}},
        {"showsBothPanes", [](const Mode& m) { return m.showsBothPanes(); }, {0, 0, 0, 1}},
        {"showsTimePanes", [](const Mode& m) { return m.showsTimePanes(); }, {1, 0, 1, 1}},
        {"showsSpectrogramPane", [](const Mode& m) { return m.showsSpectrogramPane(); }, {0, 0, 1, 1}},
    };
    for (const Answer& a : answers)
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_EQ(a.ask(*modes()[i]), a.expected[i]) << a.operation << " of mode " << i;
}

// The spectrum read-out takes the nearest point of the curves on show, labels it, and later
// follows that curve alone.
TEST(DisplayModes, SpectrumReadoutTakesTheNearestShownCurveAndFollowsIt)
{
    StringTableQt strings;
    Options::AnalyzerDisplayType& display = Options::BrisantoGraphOptions::current().analyzerDisplayType();
    // A copy, whereas display refers to the current options themselves. The assignments below
    // change those options until the last statement writes the copy back.
    const Options::AnalyzerDisplayType saved = display;
    struct Case
    {
        const char* name;
        bool smoothedShown;
        double hz;
        double db;
        int kind;
        double frequency;
        float level;
        const char* label;
    };
    const Case cases[] = {
        {"at the spectrum's peak", true, 1000.0, -10.0, 2, 1000.0, -10.0f, "Spectrum:"},
        {"near the smoothed peak", true, 1510.0, -21.0, 4, 1500.0, -20.0f, "Spectrum (smoothed):"},
        {"near the smoothed peak, smoothed curve hidden", false, 1510.0, -21.0, 2, 1500.0, -26.0f, "Spectrum:"},
        // Both curves pass through -80 dB at 3187.5 Hz: the spectrum, examined first, keeps the tie.
        {"on both curves at once", true, 3187.5, -80.0, 2, 3187.5, -80.0f, "Spectrum:"},
    };
    const Mode& mode = *AnalyzerDisplayModes::spectrum();
    for (const Case& c : cases) {
        display.displaySpectrum = true;
        display.displaySmoothedCurve = c.smoothedShown;
        // The read-out writes its label while an average curve is switched on; the end of this
        // test shows the label left alone without one.
        display.displayAverageSpectrum = true;
        // A new rig for each case, so that no curve chosen in the case before is still stored.
        ReadoutRig rig;
        mode.updateCursorReadout(rig.at(c.hz, c.db));
        // Here 2 is the spectrum and 4 the smoothed curve. At 1510 Hz and -21 dB the nearest bin
        // is 48, where the smoothed curve is 1 dB away and the spectrum 5 dB, so hiding the
        // smoothed curve changes the choice.
        EXPECT_EQ(rig.auxiliary[0], c.kind) << c.name;
        EXPECT_DOUBLE_EQ(rig.frequency, c.frequency) << c.name;
        EXPECT_FLOAT_EQ(rig.intensity, c.level) << c.name;
        // The cursor is moved onto the point found: its pixel now matches the curve's level, not
        // the level the pointer was at.
        EXPECT_DOUBLE_EQ(rig.levelPixel, rig.levelAxis.toPixel(c.level)) << c.name;
        EXPECT_EQ(rig.label, QString::fromLatin1(c.label)) << c.name;
        // Tracking stays on the chosen curve: at 1500 Hz the smoothed curve reads -20 dB and the
        // spectrum -26 dB.
        rig.at(1500.0, -50.0);
        // At -50 dB the spectrum's -26 dB is nearer than the smoothed -20 dB. A fresh search would
        // thus leave the smoothed curve, and only true tracking still reads -20 dB.
        ASSERT_TRUE(mode.trackCursorReadout(rig.request)) << c.name;
        EXPECT_FLOAT_EQ(rig.intensity, c.kind == 4 ? -20.0f : -26.0f) << c.name;
    }
    // With no average on show the pane labels its curves itself: the label is left alone.
    display.displayAverageSpectrum = false;
    // Both average switches have to be off.
    display.displaySmoothedAverageSpectra = false;
    ReadoutRig rig;
    rig.label = QStringLiteral("before");
    mode.updateCursorReadout(rig.at(1000.0, -10.0));
    EXPECT_EQ(rig.label, QStringLiteral("before"));
    EXPECT_EQ(rig.auxiliary[0], 2.0);
    display = saved;
}

TEST(DisplayModes, OutOfRangeValuesGiveNoAnalyzer)
{
    // The value 4 must not be clamped to the last mode, nor -1 taken as an index.
    for (int type : {0, 4, -1, 1000})
        EXPECT_EQ(AnalyzerDisplayModes::displayModeFor(type), AnalyzerDisplayModes::noAnalyzer()) << type;
    // Guards against a lookup that gives the same mode for everything, which the loop alone would
    // accept.
    EXPECT_NE(AnalyzerDisplayModes::displayModeFor(2), AnalyzerDisplayModes::displayModeFor(3));
}

TEST(DisplayModes, OptionsRecordAnswersThroughTheInstalledProvider)
{
    AnalyzerDisplayModes::installProvider();
    Options::BrisantoGraphOptions options;
    for (int mode : {1, 2, 3}) {
        options.setAnalyzerDisplayMode(mode);
        ASSERT_NE(options.displayMode(), nullptr);
        EXPECT_EQ(options.displayMode()->displayType(), int(options.analyzerDisplayMode)) << mode;
    }
}

// The piano and staff-view commands and their check marks.
struct LayoutCase
{
    const char* name;
    int mode;
    bool sameOrientation;
    // Which bit each of the four toggles flips: piano, staff, spectrum piano, spectrum staff.
    std::array<std::uint32_t, 4> flipped;
};

class DisplayModeLayout : public testing::TestWithParam<LayoutCase>
{
};

TEST_P(DisplayModeLayout, TogglesFlipTheirBitAndTheCheckMarkReadsIt)
{
    const LayoutCase& c = GetParam();
    const Mode& mode = *AnalyzerDisplayModes::displayModeFor(c.mode);
    // The toggles, the checks and the expected bits share one index, so their order must stay the
    // same in all three arrays.
    const std::array<void (Mode::*)(WindowLayout&) const, 4> toggles = {
        &Mode::togglePiano, &Mode::toggleStaffView, &Mode::toggleSpectrumPiano, &Mode::toggleSpectrumStaffView};
    const std::array<bool (Mode::*)(const WindowLayout&) const, 4> checks = {
        &Mode::isPianoVisible, &Mode::isStaffViewVisible, &Mode::isSpectrumPianoVisible,
        &Mode::isSpectrumStaffViewVisible};
    for (std::size_t i = 0; i < 4; ++i) {
        // Starting from no bits and from all bits tests both directions. The exclusive or with the
        // start leaves exactly the changed bits, so a toggle that disturbs another bit fails too:
        // 0xFFFFFFFF becomes 0xFFDFFFFF for the bit 0x200000.
        for (std::uint32_t start : {0u, 0xFFFFFFFFu}) {
            WindowLayout layout;
            layout.spectrogramFrequencyVertical = true;
            layout.spectrumFrequencyVertical = c.sameOrientation;
            layout.windowVisibility = start;
            (mode.*toggles[i])(layout);
            EXPECT_EQ(layout.windowVisibility ^ start, c.flipped[i]) << c.name << " toggle " << i;
            // The check has to read the bit its toggle has just flipped: true after starting from
            // 0, false after starting from all bits.
            EXPECT_EQ((mode.*checks[i])(layout), (layout.windowVisibility & c.flipped[i]) != 0)
                << c.name << " check " << i;
        }
    }
}

// With both panes on one axis orientation the spectrum commands act on the spectrogram's bits 0x1
// and 0x2; with different orientations they have bits of their own. The tests are named by index
// because GoogleTest does not accept the spaces and commas of the case names.
INSTANTIATE_TEST_SUITE_P(
    AllModes, DisplayModeLayout,
    testing::Values(LayoutCase{"none", 0, true, {0x1, 0x2, 0x200000, 0x400000}},
                    LayoutCase{"spectrum", 1, true, {0x200000, 0x400000, 0x200000, 0x400000}},
                    LayoutCase{"spectrogram", 2, false, {0x1, 0x2, 0x1, 0x2}},
                    LayoutCase{"both, shared axis", 3, true, {0x1, 0x2, 0x1, 0x2}},
                    LayoutCase{"both, own axis", 3, false, {0x1, 0x2, 0x200000, 0x400000}}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return std::to_string(info.index); });

TEST(DisplayModes, EnteringTheSpectrogramFromTheSpectrumRecentresTheLastDisplayedRange)
{
    // The spectrum showed column 50 (hop 512); the last displayed range lies far to the left.
    FreqViewModelInput in = model(100, 512, 0, 0);
    // Counted in the old hop of 512, so the shown samples are 25600 to 26112 and their centre is
    // 25856. The hop in the model must therefore still be the old one when the mode is entered.
    in.shownColumns = FrameRange(50, 51);
    in.savedTimeRange[0] = 0;
    in.savedTimeRange[1] = 1000;
    // The new mode is already in place when enterMode runs; the one being left is passed as an
    // argument.
    in.displayMode = AnalyzerDisplayModes::spectrogram();
    AnalyzerDisplayModes::spectrogram()->enterMode(in, AnalyzerDisplayModes::spectrum(), false, 0);
    // The range's centre 500 moves to the shown centre 25856: samples [25356, 26356), 1,000
    // samples in 100 columns need hop 11 once the start's offset in its column counts.
    EXPECT_EQ(in.hopSize, 11);
    // At hop 11 the samples occupy columns 2305 to 2395, since 25356 / 11 is 2305 and 26356 / 11
    // is exactly 2396. These are 91 columns; of the 9 spare ones 4 lie before them and 5 after.
    EXPECT_EQ(in.requestedColumns, FrameRange(2301, 2401));
}

TEST(CursorReadoutTexts, FormatsAndClears)
{
    CursorReadout r;
    // A value of -1 means that there is nothing to show.
    EXPECT_EQ(r.timeValue, -1.0);
    EXPECT_EQ(r.frequencyValue, -1.0);
    r.setFrequencyText(440.0, 1);
    EXPECT_EQ(r.frequencyText, QStringLiteral("440.0 Hz"));
    // Follows a valid text on purpose: a value that is not finite has to clear the old text, not
    // leave it standing.
    r.setFrequencyText(std::numeric_limits<double>::quiet_NaN(), 1);
    EXPECT_TRUE(r.frequencyText.isEmpty());
    r.setLevelText(-12.34);
    EXPECT_EQ(r.levelText, QStringLiteral("-12.3 dB"));
    r.setLevelText(std::numeric_limits<double>::infinity());
    EXPECT_TRUE(r.levelText.isEmpty());

    r.timeValue = 2.0;
    r.frequencyValue = 100.0;
    r.timeText = QStringLiteral("t");
    r.levelText = QStringLiteral("l");
    r.furtherText = QStringLiteral("f");
    // With false the time stays, and the frequency and level go. With true the time goes as well.
    // The further text survives both calls, so whoever sets it has to clear it.
    r.clearCursorReadout(false);
    EXPECT_EQ(r.frequencyValue, -1.0);
    EXPECT_EQ(r.timeValue, 2.0);
    EXPECT_TRUE(r.levelText.isEmpty());
    r.clearCursorReadout(true);
    EXPECT_EQ(r.timeValue, -1.0);
    EXPECT_TRUE(r.timeText.isEmpty());
    EXPECT_EQ(r.furtherText, QStringLiteral("f"));
}
