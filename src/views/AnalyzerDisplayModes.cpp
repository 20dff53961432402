#include "views/AnalyzerDisplayModes.h"

#include "Engine/dsp/FrameRange.h"
#include "Engine/viewmodel/FreqViewModelInput.h"
#include "options/BrisantoGraphOptions.h"
#include "options/WindowLayout.h"

#include <cmath>
#include <cstdint>

namespace AnalyzerDisplayModes {

namespace {

using Options::WindowLayout;

int samplesOf(double time, double secondsPerSample)
{
    return static_cast<int>(std::lround(secondsPerSample != 0.0 ? time / secondsPerSample : time));
}

int floorDivide(std::int64_t value, std::int64_t divisor)
{
    std::int64_t q = value / divisor;
    if (value % divisor != 0 && ((value < 0) != (divisor < 0)))
        --q;
    return static_cast<int>(q);
}

void toggleBit(WindowLayout& layout, std::uint32_t bit)
{
    layout.setVisibilityBit(bit, !layout.isVisible(bit));
}

// With both frequency axes the same way round the spectrum shares the spectrogram's axis, and
// with it the main piano and staff-view bits.
std::uint32_t sharedAxisBit(const WindowLayout& layout, std::uint32_t mainBit, std::uint32_t spectrumBit)
{
    return layout.spectrogramFrequencyVertical == layout.spectrumFrequencyVertical ? mainBit : spectrumBit;
}

int averageColumns(FreqViewModelInput& model)
{
    const long samples = std::lround(model.ltasDuration / model.secondsPerSample);
    model.ltasColumns = model.hopSize > 0 ? static_cast<int>(samples / model.hopSize) : 0;
    return model.ltasColumns;
}

const DisplayNoAnalyzer noAnalyzerMode;
const DisplaySpectrum spectrumMode;
const DisplaySpectrogram spectrogramMode;
const DisplaySpectrogramAndSpectrum bothMode;

class Provider final : public Options::DisplayModeProvider
{
public:
    const AnalyzerDisplayMode* displayModeFor(int mode) const override
    {
        return AnalyzerDisplayModes::displayModeFor(mode);
    }
};

const Provider provider;

} // namespace

// ---- time-based behaviour

bool TimeBasedMode::usesSpectrogramColumns(const FrameRange&) const
{
    return true;
}

int TimeBasedMode::visibleSampleSpan(const FreqViewModelInput& model) const
{
    return model.hopSize * model.width;
}

bool TimeBasedMode::auxiliaryCounterIsZero(const FreqViewModelInput&) const
{
    return false;
}

void TimeBasedMode::viewWidthChanged(FreqViewModelInput& model) const
{
    if (model.width != 0 && model.timeRange[0] < model.timeRange[1])
        fitColumns(model);
}

int TimeBasedMode::hopForSpan(const FreqViewModelInput& model, int span, int& outSpan, int& outHop) const
{
    if (model.width > 0)
        outHop = static_cast<int>(std::lround(static_cast<double>(span) / model.width));
    if (outHop <= 0)
        outHop = 1;
    outSpan = outHop * model.width;
    return outSpan;
}

void TimeBasedMode::visibleRangeChanged(FreqViewModelInput& model) const
{
    model.savedTimeRange[0] = model.timeRange[0];
    model.savedTimeRange[1] = model.timeRange[1];
}

bool TimeBasedMode::fitColumns(FreqViewModelInput& model) const
{
    const int w = model.width;
    if (w <= 0)
        return false;
    const int start = samplesOf(model.timeRange[0], model.secondsPerSample);
    const int end = samplesOf(model.timeRange[1], model.secondsPerSample);
    const std::int64_t n = static_cast<std::int64_t>(end) - start;
    std::int64_t hop = n > 0 ? (n + w - 1) / w : 1;
    if (hop < 1)
        hop = 1;
    while (hop * w < n + ((start % hop) + hop) % hop)
        ++hop;
    int first = static_cast<int>(start / hop);
    model.setHopSize(static_cast<int>(hop));
    first -= static_cast<int>((hop * w - n) / hop / 2);
    if (first <= 0)
        first = 0;
    return model.requestColumns(FrameRange(first, first + w));
}

void TimeBasedMode::resetColumnCount(FreqViewModelInput& model) const
{
    model.defaultColumns = model.width;
}

void TimeBasedMode::enterMode(FreqViewModelInput& model, const AnalyzerDisplayMode* previous, bool synchronised,
                              int position) const
{
    model.defaultColumns = model.width;
    FrameRange range(samplesOf(model.timeRange[0], model.secondsPerSample),
                     samplesOf(model.timeRange[1], model.secondsPerSample));
    if (previous && !previous->allowsTimeZoom(model.timeRange[0], model.timeRange[1])) {
        range = FrameRange(samplesOf(model.savedTimeRange[0], model.secondsPerSample),
                           samplesOf(model.savedTimeRange[1], model.secondsPerSample));
        const FrameRange computed(model.hopSize * model.shownColumns.start, model.hopSize * model.shownColumns.end);
        bool overlaps = false;
        if (!range.contains(computed, &overlaps) && !overlaps) {
            const long rangeCentre = std::lround((static_cast<double>(range.start) + range.end) * 0.5);
            const long computedCentre = std::lround((static_cast<double>(computed.start) + computed.end) * 0.5);
            const int shift = static_cast<int>(computedCentre - rangeCentre);
            range = FrameRange(range.start + shift, range.end + shift);
        }
    }
    model.setDisplayRange(range);
    if (synchronised) {
        model.shownColumns = model.requestedColumns;
        if (model.reticuleState)
            model.reticuleState->followPosition(model, position);
    }
}

int TimeBasedMode::updateAverageColumns(FreqViewModelInput& model) const
{
    return averageColumns(model);
}

void TimeBasedMode::followPosition(FreqViewModelInput& model, int sample) const
{
    const int hop = model.hopSize;
    if (hop <= 0)
        return;
    const int p = -floorDivide(-static_cast<std::int64_t>(sample), hop) * hop;
    const std::int64_t first = static_cast<std::int64_t>(hop) * model.shownColumns.start;
    const std::int64_t last = static_cast<std::int64_t>(hop) * model.shownColumns.end;
    if (p >= first && p < last)
        return;
    const int span = static_cast<int>(last - first);
    if (span <= 0)
        return;
    if (model.smoothScrolling) {
        model.requestSampleRange(FrameRange(p - span, p));
        model.followState = 2;
    } else {
        const int page = floorDivide(p, span);
        model.requestSampleRange(FrameRange(page * span, page * span + span));
        model.followState = 0;
    }
}

void TimeBasedMode::followPlayPosition(FreqViewModelInput& model, int sample) const
{
    model.followPlayPosition(sample);
}

bool TimeBasedMode::isPianoVisible(const WindowLayout& layout) const
{
    return layout.isVisible(WindowLayout::PianoBit);
}

bool TimeBasedMode::isStaffViewVisible(const WindowLayout& layout) const
{
    return layout.isVisible(WindowLayout::StaffViewBit);
}

bool TimeBasedMode::isSpectrumPianoVisible(const WindowLayout& layout) const
{
    return layout.isVisible(WindowLayout::SpectrumPianoBit);
}

bool TimeBasedMode::isSpectrumStaffViewVisible(const WindowLayout& layout) const
{
    return layout.isVisible(WindowLayout::SpectrumStaffViewBit);
}

void TimeBasedMode::togglePiano(WindowLayout& layout) const
{
    toggleBit(layout, WindowLayout::PianoBit);
}

void TimeBasedMode::toggleStaffView(WindowLayout& layout) const
{
    toggleBit(layout, WindowLayout::StaffViewBit);
}

void TimeBasedMode::toggleSpectrumPiano(WindowLayout& layout) const
{
    toggleBit(layout, WindowLayout::SpectrumPianoBit);
}

void TimeBasedMode::toggleSpectrumStaffView(WindowLayout& layout) const
{
    toggleBit(layout, WindowLayout::SpectrumStaffViewBit);
}

// ---- spectrum only

int DisplaySpectrum::visibleSampleSpan(const FreqViewModelInput& model) const
{
    return model.hopSize;
}

bool DisplaySpectrum::auxiliaryCounterIsZero(const FreqViewModelInput& model) const
{
    return model.dragState == 0;
}

void DisplaySpectrum::viewWidthChanged(FreqViewModelInput& model) const
{
    model.defaultColumns = 1;
    model.requestColumns(FrameRange(model.shownColumns.start, model.shownColumns.start + 1));
}

int DisplaySpectrum::hopForSpan(const FreqViewModelInput& model, int, int& outSpan, int& outHop) const
{
    outHop = model.hopSize;
    outSpan = model.frameLength;
    return outSpan;
}

bool DisplaySpectrum::fitColumns(FreqViewModelInput& model) const
{
    model.setHopSize(model.frameLength);
    const int first = model.hopSize > 0 ? samplesOf(model.timeRange[0], model.secondsPerSample) / model.hopSize : 0;
    return model.requestColumns(FrameRange(first, first + 1));
}

void DisplaySpectrum::resetColumnCount(FreqViewModelInput& model) const
{
    model.hopSize = model.frameLength;
    model.defaultColumns = 1;
    model.width = 1;
}

void DisplaySpectrum::enterMode(FreqViewModelInput& model, const AnalyzerDisplayMode*, bool synchronised,
                                int position) const
{
    model.defaultColumns = 1;
    model.setHopSize(model.frameLength);
    if (!synchronised)
        position = samplesOf(model.timeRange[0], model.secondsPerSample);
    const int hop = model.hopSize > 0 ? model.hopSize : 1;
    const int column = position / hop;
    model.requestedColumns = FrameRange(column, column + 1);
    model.setTimeRange(FrameRange(hop * column, hop * (column + 1)));
}

int DisplaySpectrum::updateAverageColumns(FreqViewModelInput& model) const
{
    return averageColumns(model);
}

void DisplaySpectrum::followPosition(FreqViewModelInput& model, int sample) const
{
    const int length = model.hopSize;
    if (length <= 0)
        return;
    const int k = floorDivide(sample, length);
    model.requestSampleRange(FrameRange((k - 1) * length, k * length));
}

void DisplaySpectrum::followPlayPosition(FreqViewModelInput& model, int sample) const
{
    const int length = model.hopSize;
    if (length <= 0)
        return;
    const int k = floorDivide(sample, length);
    model.requestSampleRange(FrameRange(k * length, (k + 1) * length));
}

bool DisplaySpectrum::isPianoVisible(const WindowLayout& layout) const
{
    return isSpectrumPianoVisible(layout);
}

bool DisplaySpectrum::isStaffViewVisible(const WindowLayout& layout) const
{
    return isSpectrumStaffViewVisible(layout);
}

bool DisplaySpectrum::isSpectrumPianoVisible(const WindowLayout& layout) const
{
    return layout.isVisible(WindowLayout::SpectrumPianoBit);
}

bool DisplaySpectrum::isSpectrumStaffViewVisible(const WindowLayout& layout) const
{
    return layout.isVisible(WindowLayout::SpectrumStaffViewBit);
}

void DisplaySpectrum::togglePiano(WindowLayout& layout) const
{
    toggleSpectrumPiano(layout);
}

void DisplaySpectrum::toggleStaffView(WindowLayout& layout) const
{
    toggleSpectrumStaffView(layout);
}

void DisplaySpectrum::toggleSpectrumPiano(WindowLayout& layout) const
{
    toggleBit(layout, WindowLayout::SpectrumPianoBit);
}

void DisplaySpectrum::toggleSpectrumStaffView(WindowLayout& layout) const
{
    toggleBit(layout, WindowLayout::SpectrumStaffViewBit);
}

// ---- spectrogram: the spectrum beside it uses the spectrogram's piano and staff view

bool DisplaySpectrogram::isSpectrumPianoVisible(const WindowLayout& layout) const
{
    return isPianoVisible(layout);
}

bool DisplaySpectrogram::isSpectrumStaffViewVisible(const WindowLayout& layout) const
{
    return isStaffViewVisible(layout);
}

void DisplaySpectrogram::toggleSpectrumPiano(WindowLayout& layout) const
{
    togglePiano(layout);
}

void DisplaySpectrogram::toggleSpectrumStaffView(WindowLayout& layout) const
{
    toggleStaffView(layout);
}

// ---- spectrogram and spectrum

bool DisplaySpectrogramAndSpectrum::isSpectrumPianoVisible(const WindowLayout& layout) const
{
    return layout.isVisible(sharedAxisBit(layout, WindowLayout::PianoBit, WindowLayout::SpectrumPianoBit));
}

bool DisplaySpectrogramAndSpectrum::isSpectrumStaffViewVisible(const WindowLayout& layout) const
{
    return layout.isVisible(sharedAxisBit(layout, WindowLayout::StaffViewBit, WindowLayout::SpectrumStaffViewBit));
}

void DisplaySpectrogramAndSpectrum::toggleSpectrumPiano(WindowLayout& layout) const
{
    toggleBit(layout, sharedAxisBit(layout, WindowLayout::PianoBit, WindowLayout::SpectrumPianoBit));
}

void DisplaySpectrogramAndSpectrum::toggleSpectrumStaffView(WindowLayout& layout) const
{
    toggleBit(layout, sharedAxisBit(layout, WindowLayout::StaffViewBit, WindowLayout::SpectrumStaffViewBit));
}

// ---- instances

const AnalyzerDisplayMode* noAnalyzer() { return &noAnalyzerMode; }
const AnalyzerDisplayMode* spectrum() { return &spectrumMode; }
const AnalyzerDisplayMode* spectrogram() { return &spectrogramMode; }
const AnalyzerDisplayMode* spectrogramAndSpectrum() { return &bothMode; }

const AnalyzerDisplayMode* displayModeFor(int type)
{
    switch (type) {
    case 1:
        return &spectrumMode;
    case 2:
        return &spectrogramMode;
    case 3:
        return &bothMode;
    default:
        return &noAnalyzerMode;
    }
}

void installProvider()
{
    Options::DisplayModeProvider::install(&provider);
}

} // namespace AnalyzerDisplayModes
