#pragma once
// What the frequency views of one window are to show and on which analysis grid: the width in
// columns, the hop, the frame length, the requested and shown columns, the time range, the hover
// position, the colour map and how strongly it changed since the views were last brought up to
// date (0 strongest, 8 nothing pending). A value record: copied and merged by value on the GUI
// thread and by the update threads; it owns nothing (the display-mode strategy and the reticule
// state are shared, stateless objects).

#include "foundation/LinearMapping.h"
#include "engine/signal/dsp/FrameRange.h"
#include "engine/control/facade/UpdateLevels.h"

#include <cstdint>

class AnalyzerDisplayMode;

// value v -> pixel (v - centre) * pixelsPerValue + centrePixel.
class FreqViewModelInput
{
public:
    // Whether the shown range follows the play and cursor positions; stateless singletons.
    class ReticuleSyncState
    {
    public:
        virtual bool keepsPosition(const FreqViewModelInput& input, int sample) const = 0;
        virtual void revealPosition(FreqViewModelInput& input, int sample) const = 0;
        virtual void followPosition(FreqViewModelInput& input, int sample) const = 0;
        virtual bool isSynchronized() const = 0;

    protected:
        ~ReticuleSyncState() = default;
    };

    FreqViewModelInput();

    // Takes over other's fields except columnMapping; analysisChanged and rangeRestart are ORed,
    // changeLevel takes the smaller value.
    void mergeFrom(const FreqViewModelInput& other);
    // Lowers the change level to level (never raises it).
    void invalidate(FreqViewChangeLevel level);
    void clearChanges();
    void commitRequestedRange();
    bool hasPendingRange() const { return !(requestedColumns == shownColumns); }

    void setWidth(int columns);
    void setHopSize(int hop);
    void setFrameSize(int windowLength, int halfTransform);
    // 0 scrolls smoothly, 1 turns pages.
    void setScrollType(int type);
    void setLtasDuration(float seconds);
    // The strategy for an "analyzerDisplayMode" value; false when it is already the current one.
    bool setDisplayMode(int kind, int sample);
    void refreshDisplayMode();
    void setColorMap(double top, double range);
    void setFileLength(int samples);
    void resetFileLength();
    void setIsRecording(bool recording);
    int analysableLength() const;
    // Clamped to the file; false when it equals the shown columns.
    bool requestColumns(const FrameRange& range);
    // Marked sample range of the views (the time ruler's marker pair).
    void setSelection(const FrameRange& samples);
    // The time range in seconds from a sample range (ends in order).
    void setTimeFromSamples(const FrameRange& samples);
    // Shows the sample range: its columns become the requested ones (clamped to the file).
    void requestSampleRange(const FrameRange& samples);
    // As requestSampleRange, but not clamped to the file end.
    void jumpToSampleRange(const FrameRange& samples);
    void setTimeRange(const FrameRange& samples);
    void setTimeRangeAndSave(const FrameRange& samples);
    void setDisplayRange(const FrameRange& samples);
    // Fits hop and columns to the sample range; answers the first requested sample.
    int setVisibleRange(const FrameRange& samples);
    void showAround(int sample, int halfSpan);
    void centreOnSample(int sample);
    void zoomInAt(int sample);
    void zoomOutAt(int sample);
    void resetRange();
    void scrollBy(double pages);
    void pageContaining(int sample, FrameRange& page, FrameRange& nextPage) const;
    int snapToColumn(int sample) const;
    int sampleAtPixel(double x) const;
    int shownSampleSpan() const;
    int fitSpan(int span, int& outSpan, int& outHop) const;

    int setHoverSample(int sample);
    int setHoverPixel(int x);
    void setUseHoverCursor(bool use);
    void setCursorSample(int sample);

    void synchronizeReticule();
    void freezeRange();
    void setReticuleSyncMode(int mode);
    void syncReticule(int sample);
    void revealPosition(int sample);
    // Moves the requested columns along with a play position (centred or paged).
    void followPlayPosition(int sample);
    // A requested range that reaches past the end of the file (as one that ran ahead of a
    // recording does) is brought back: it ends at the file's end, or shows the whole file when the
    // file is shorter than it. False when it lay within the file already.
    bool fitRangeToFile();

    static const ReticuleSyncState* synchronizedReticule();
    static const ReticuleSyncState* frozenReticule();

    std::int32_t width = 0;
    std::int32_t defaultColumns = 500;
    std::int32_t frameLength = 512;
    std::int32_t hopSize = 512;
    std::int32_t halfTransformSize = 0;
    const AnalyzerDisplayMode* displayMode = nullptr;
    std::int32_t fileFirstColumn = 0;
    std::int32_t fileColumns = 0;
    FrameRange shownColumns;
    std::int32_t shownHopSize = 0;
    std::int32_t fileLength = 0;
    float followFraction = 0.0f;
    // 0.5 while the window's sliders are temporal, else 0 (set with the slider mode).
    float temporalSliderValue = 0.0f;
    double timeRange[2] = {0.0, 0.0};
    double secondsPerSample = 1.0;
    FrameRange requestedColumns;
    double savedTimeRange[2] = {0.0, 0.0};
    std::int32_t hoverPixel = -1;
    std::int32_t hoverSample = -1;
    bool useHoverCursor = true;
    bool isRecording = false;
    bool analysisChanged = true;
    FreqViewChangeLevel changeLevel = FreqViewChangeLevel::GridChanged;
    bool rangeRestart = true;
    const ReticuleSyncState* reticuleState = synchronizedReticule();
    bool smoothScrolling = true;
    bool preferSmoothScrolling = true;
    std::int32_t followState = 0;
    std::int32_t lastPosition = 0;
    FrameRange playRange;
    LinearMapping columnMapping;
    double colorMapTop = 0.0;
    double colorMapRange = 0.0;
    float ltasDuration = 0.0f;
    std::int32_t ltasColumns = 1;
    // The marked sample range the spectrogram shows as its selection (empty: none).
    FrameRange selection;
    // Non-zero while a selection is dragged with hover analysis on.
    std::int32_t dragState = 0;

private:
    void tellTimeRangeChanged();
    FrameRange clampToFile(const FrameRange& range) const;
};
