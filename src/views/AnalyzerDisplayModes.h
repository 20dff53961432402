#pragma once
// The four display-mode strategies, one per "analyzerDisplayMode" value. Stateless process-wide
// objects: nobody creates or deletes them.

#include "options/AnalyzerDisplayMode.h"

namespace AnalyzerDisplayModes {

// Shared behaviour of the modes with a time axis (no analyzer, spectrogram, both).
class TimeBasedMode : public AnalyzerDisplayMode
{
public:
    bool usesSpectrogramColumns(const FrameRange& samples) const override;
    int visibleSampleSpan(const FreqViewModelInput& model) const override;
    bool auxiliaryCounterIsZero(const FreqViewModelInput& model) const override;
    void viewWidthChanged(FreqViewModelInput& model) const override;
    int hopForSpan(const FreqViewModelInput& model, int span, int& outSpan, int& outHop) const override;
    void visibleRangeChanged(FreqViewModelInput& model) const override;
    bool fitColumns(FreqViewModelInput& model) const override;
    void resetColumnCount(FreqViewModelInput& model) const override;
    void enterMode(FreqViewModelInput& model, const AnalyzerDisplayMode* previous, bool synchronised,
                   int position) const override;
    int updateAverageColumns(FreqViewModelInput& model) const override;
    void followPosition(FreqViewModelInput& model, int sample) const override;
    void followPlayPosition(FreqViewModelInput& model, int sample) const override;
    bool isPianoVisible(const Options::WindowLayout& layout) const override;
    bool isStaffViewVisible(const Options::WindowLayout& layout) const override;
    bool isSpectrumPianoVisible(const Options::WindowLayout& layout) const override;
    bool isSpectrumStaffViewVisible(const Options::WindowLayout& layout) const override;
    void togglePiano(Options::WindowLayout& layout) const override;
    void toggleStaffView(Options::WindowLayout& layout) const override;
    void toggleSpectrumPiano(Options::WindowLayout& layout) const override;
    void toggleSpectrumStaffView(Options::WindowLayout& layout) const override;
    bool cursorIgnoresTime() const override { return false; }
    bool hasTimeAxis() const override { return !isSpectrumOnly(); }
    bool isSpectrumOnly() const override { return false; }
    bool allowsTimeZoom(double, double) const override { return true; }
    bool showsSpectrogramTimeScale() const override { return true; }
    bool showsTimePanes() const override { return true; }
    bool allowsTimeSelection() const override { return true; }

protected:
    ~TimeBasedMode() = default;
};

class DisplayNoAnalyzer final : public TimeBasedMode
{
public:
    int displayType() const override { return 0; }
    bool showsSpectrogram() const override { return false; }
    bool showsAnalyzer() const override { return false; }
    bool usesSpectrogramColumns(const FrameRange&) const override { return false; }
    bool isNoAnalyzer() const override { return true; }
    // No read-out: the request's three flags are cleared.
    void updateCursorReadout(CursorReadoutRequest& request) const override;
    bool trackCursorReadout(CursorReadoutRequest&) const override { return false; }
    double snapToSpectralPeak(FileSessionViewData*, int, double frequency, int) const override { return frequency; }
    bool showsSpectrumPane() const override { return false; }
    bool showsBothPanes() const override { return false; }
    bool showsSpectrogramPane() const override { return false; }
};

class DisplaySpectrum final : public AnalyzerDisplayMode
{
public:
    int displayType() const override { return 1; }
    bool showsSpectrogram() const override { return false; }
    bool showsAnalyzer() const override { return true; }
    bool usesSpectrogramColumns(const FrameRange&) const override { return false; }
    bool isNoAnalyzer() const override { return false; }
    bool allowsTimeSelection() const override { return false; }
    int visibleSampleSpan(const FreqViewModelInput& model) const override;
    bool auxiliaryCounterIsZero(const FreqViewModelInput& model) const override;
    void viewWidthChanged(FreqViewModelInput& model) const override;
    int hopForSpan(const FreqViewModelInput& model, int span, int& outSpan, int& outHop) const override;
    void visibleRangeChanged(FreqViewModelInput&) const override {}
    bool fitColumns(FreqViewModelInput& model) const override;
    void resetColumnCount(FreqViewModelInput& model) const override;
    void enterMode(FreqViewModelInput& model, const AnalyzerDisplayMode* previous, bool synchronised,
                   int position) const override;
    int updateAverageColumns(FreqViewModelInput& model) const override;
    void followPosition(FreqViewModelInput& model, int sample) const override;
    void followPlayPosition(FreqViewModelInput& model, int sample) const override;
    bool isPianoVisible(const Options::WindowLayout& layout) const override;
    bool isStaffViewVisible(const Options::WindowLayout& layout) const override;
    bool isSpectrumPianoVisible(const Options::WindowLayout& layout) const override;
    bool isSpectrumStaffViewVisible(const Options::WindowLayout& layout) const override;
    void togglePiano(Options::WindowLayout& layout) const override;
    void toggleStaffView(Options::WindowLayout& layout) const override;
    void toggleSpectrumPiano(Options::WindowLayout& layout) const override;
    void toggleSpectrumStaffView(Options::WindowLayout& layout) const override;
    // The point of the shown curves (spectrum, its smoothed curve, the long-term averages)
    // nearest to the cursor gives frequency, level and label; the kind and the average's key go
    // to the auxiliary values, for trackCursorReadout to follow the same curve.
    void updateCursorReadout(CursorReadoutRequest& request) const override;
    bool trackCursorReadout(CursorReadoutRequest& request) const override;
    bool cursorIgnoresTime() const override { return true; }
    double snapToSpectralPeak(FileSessionViewData* viewData, int position, double frequency,
                              int otherPosition) const override;
    bool hasTimeAxis() const override { return !isSpectrumOnly(); }
    bool isSpectrumOnly() const override { return true; }
    bool allowsTimeZoom(double, double) const override { return false; }
    bool showsSpectrogramTimeScale() const override { return false; }
    bool showsSpectrumPane() const override { return true; }
    bool showsBothPanes() const override { return false; }
    bool showsTimePanes() const override { return false; }
    bool showsSpectrogramPane() const override { return false; }
};

class DisplaySpectrogram : public TimeBasedMode
{
public:
    int displayType() const override { return 2; }
    bool showsSpectrogram() const override { return true; }
    bool showsAnalyzer() const override { return true; }
    bool isNoAnalyzer() const override { return false; }
    bool isSpectrumPianoVisible(const Options::WindowLayout& layout) const override;
    bool isSpectrumStaffViewVisible(const Options::WindowLayout& layout) const override;
    void toggleSpectrumPiano(Options::WindowLayout& layout) const override;
    void toggleSpectrumStaffView(Options::WindowLayout& layout) const override;
    // The level of the current spectrum at the cursor frequency.
    void updateCursorReadout(CursorReadoutRequest& request) const override;
    bool trackCursorReadout(CursorReadoutRequest&) const override { return false; }
    double snapToSpectralPeak(FileSessionViewData* viewData, int position, double frequency,
                              int otherPosition) const override;
    bool showsSpectrumPane() const override { return false; }
    bool showsBothPanes() const override { return false; }
    bool showsSpectrogramPane() const override { return true; }
};

class DisplaySpectrogramAndSpectrum final : public DisplaySpectrogram
{
public:
    int displayType() const override { return 3; }
    bool isSpectrumPianoVisible(const Options::WindowLayout& layout) const override;
    bool isSpectrumStaffViewVisible(const Options::WindowLayout& layout) const override;
    void toggleSpectrumPiano(Options::WindowLayout& layout) const override;
    void toggleSpectrumStaffView(Options::WindowLayout& layout) const override;
    bool showsSpectrumPane() const override { return true; }
    bool showsBothPanes() const override { return true; }
};

const AnalyzerDisplayMode* noAnalyzer();
const AnalyzerDisplayMode* spectrum();
const AnalyzerDisplayMode* spectrogram();
const AnalyzerDisplayMode* spectrogramAndSpectrum();

// The strategy of an "analyzerDisplayMode" value: 1, 2 and 3 their own, anything else none.
const AnalyzerDisplayMode* displayModeFor(int type);

// Makes BrisantoGraphOptions::displayMode and the model inputs answer with these strategies.
void installProvider();

} // namespace AnalyzerDisplayModes
