#pragma once
// What the analysis views show (no analyzer, spectrum, spectrogram, or both) as a strategy: every
// place whose behaviour depends on "analyzerDisplayMode" asks one of these instead of testing the
// value. The strategies are stateless, process-wide objects built by the views library; this
// header only names what they work on.

#include <cstdint>

class FreqViewModelInput;
class FileSessionViewData;
struct CursorReadoutRequest;
struct FrameRange;

namespace Options {
class WindowLayout;
}

class AnalyzerDisplayMode
{
public:
    virtual int displayType() const = 0;
    virtual bool showsSpectrogram() const = 0;
    virtual bool showsAnalyzer() const = 0;
    virtual bool usesSpectrogramColumns(const FrameRange& samples) const = 0;
    virtual bool isNoAnalyzer() const = 0;
    virtual bool allowsTimeSelection() const = 0;

    // Operations on the frequency-view model input.
    virtual int visibleSampleSpan(const FreqViewModelInput& model) const = 0;
    virtual bool auxiliaryCounterIsZero(const FreqViewModelInput& model) const = 0;
    virtual void viewWidthChanged(FreqViewModelInput& model) const = 0;
    // Hop and span for a span of samples; outHop comes in as the caller's hop.
    virtual int hopForSpan(const FreqViewModelInput& model, int span, int& outSpan, int& outHop) const = 0;
    virtual void visibleRangeChanged(FreqViewModelInput& model) const = 0;
    // True when the columns requested differ from the computed ones.
    virtual bool fitColumns(FreqViewModelInput& model) const = 0;
    virtual void resetColumnCount(FreqViewModelInput& model) const = 0;
    virtual void enterMode(FreqViewModelInput& model, const AnalyzerDisplayMode* previous, bool synchronised,
                           int position) const = 0;
    virtual int updateAverageColumns(FreqViewModelInput& model) const = 0;
    virtual void followPosition(FreqViewModelInput& model, int sample) const = 0;
    virtual void followPlayPosition(FreqViewModelInput& model, int sample) const = 0;

    // Piano keyboard and staff view beside the main frequency axis and beside the spectrum.
    virtual bool isPianoVisible(const Options::WindowLayout& layout) const = 0;
    virtual bool isStaffViewVisible(const Options::WindowLayout& layout) const = 0;
    virtual bool isSpectrumPianoVisible(const Options::WindowLayout& layout) const = 0;
    virtual bool isSpectrumStaffViewVisible(const Options::WindowLayout& layout) const = 0;
    virtual void togglePiano(Options::WindowLayout& layout) const = 0;
    virtual void toggleStaffView(Options::WindowLayout& layout) const = 0;
    virtual void toggleSpectrumPiano(Options::WindowLayout& layout) const = 0;
    virtual void toggleSpectrumStaffView(Options::WindowLayout& layout) const = 0;

    virtual void updateCursorReadout(CursorReadoutRequest& request) const = 0;
    virtual bool trackCursorReadout(CursorReadoutRequest& request) const = 0;
    virtual bool cursorIgnoresTime() const = 0;
    // A result below 1 means "no snap".
    virtual double snapToSpectralPeak(FileSessionViewData* viewData, int position, double frequency,
                                      int otherPosition) const = 0;

    virtual bool hasTimeAxis() const = 0;
    virtual bool isSpectrumOnly() const = 0;
    virtual bool allowsTimeZoom(double start, double end) const = 0;
    virtual bool showsSpectrogramTimeScale() const = 0;
    virtual bool showsSpectrumPane() const = 0;
    virtual bool showsBothPanes() const = 0;
    virtual bool showsTimePanes() const = 0;
    virtual bool showsSpectrogramPane() const = 0;

protected:
    ~AnalyzerDisplayMode() = default;
};
