#pragma once
// The vibrato panes: the vibrato rate (Hz) and extent (cents) measured in the pitch track, each
// as a curve over the frequency view's time range, with vertical stripes at the vibrato cycle
// boundaries and horizontal ones at the value scale's ticks. Runs of measured values are drawn
// from the cycle boundary before their first value to the one after their last. The panes share
// the EGG history's gestures. GUI thread only.

#include "render/LineSink.h"
#include "views/EggHistoryView.h"
#include "views/RangedViewBase.h"
#include "views/ViewSession.h"

#include <QPointF>

#include <memory>
#include <vector>

class SmoothLineProgram;

// The pitch cache's vibrato track: one rate and one extent per position (frames), 0 where no
// vibrato was measured, and the ascending cycle boundaries (frames).
struct VibratoTrack
{
    std::vector<double> positions;
    std::vector<double> rates;
    std::vector<double> extents;
    std::vector<double> cyclePositions;
};

// Device y of a value on a pane whose bottom edge is `min` and top edge `max` (0 when equal).
double vibratoDeviceY(double value, double min, double max);

// The curve of one value list: points in device coordinates and the indices where polylines
// start. toDevice maps frames to device x; the walk stops after the first position beyond
// visibleEnd (device x).
void buildVibratoCurve(const VibratoTrack& track, const std::vector<double>& values, const LinearMapping& toDevice,
                       double visibleEnd, double min, double max, std::vector<QPointF>& points,
                       std::vector<int>& polylineStarts);

class VibratoView : public RangedViewBase2, public ViewCursorListener
{
    Q_OBJECT

public:
    VibratoView(ViewSession* session, MultiOpenGLWindow* host, int paneId, int hoverKind);
    ~VibratoView() override;

    bool backgroundColor(uint32_t& colour) const override;
    void paintGL() override;
    void resized(int width, int height) override;
    void contextMenu(QContextMenuEvent* event) override;
    void customUIChanged() override;
    void beginSelection(const QPoint& point, int mode) override;
    int setHoverPoint(int x, bool timeFlag, int y) override;
    void publishHoverValue() override;
    void hideHover() override { clearHover(0); }
    std::pair<int, int> sampleRange() const override;
    void waveViewRangeChanged(double startSeconds, double endSeconds) override;
    void waveViewRangeAdjusted() override;
    void initialiseGL(ShaderProgramCache& cache);

    // The pane's value range from the vibrato settings.
    virtual double minimum() const = 0;
    virtual double maximum() const = 0;
    virtual const std::vector<double>& values(const VibratoTrack& track) const = 0;
    // A value told by the other panes for this pane's kind.
    void cursorValueChanged(double value);

    // Cycle stripes and grid rows into the sink (nothing with "drawTempered" off).
    void addStripes(const VibratoTrack* track);
    // Frames to device x.
    LinearMapping deviceMapping() const;

    ViewSession* viewSession;
    int hoverKind;
    GuiControllerQt controller{false};
    bool initialised = false;
    LineSink sink;
    std::unique_ptr<SmoothLineProgram> program;
    uint32_t background = 0, curveColour = 0, stripeColour = 0;
    float curveWidth = 1;
    // Tick rows of the pane's value scale in pixels (not owned; null without a scale).
    const std::vector<double>* gridRows = nullptr;

protected:
    void readColours();
    void addLines(bool underlay);
    void drawSink();
    std::vector<QPointF> points_;
    std::vector<int> starts_;
};

class VibratoRateView : public VibratoView
{
    Q_OBJECT

public:
    VibratoRateView(ViewSession* session, MultiOpenGLWindow* host, int paneId);
    double minimum() const override;
    double maximum() const override;
    const std::vector<double>& values(const VibratoTrack& track) const override { return track.rates; }
    void vibratoRateCursorChanged(double value) override { cursorValueChanged(value); }
};

class VibratoExtentView : public VibratoView
{
    Q_OBJECT

public:
    VibratoExtentView(ViewSession* session, MultiOpenGLWindow* host, int paneId);
    double minimum() const override;
    double maximum() const override;
    const std::vector<double>& values(const VibratoTrack& track) const override { return track.extents; }
    void vibratoExtentCursorChanged(double value) override { cursorValueChanged(value); }
};
