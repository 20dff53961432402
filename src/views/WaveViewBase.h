#pragma once
// The common base of the panes that draw the recording's waveform along the time axis: the
// signal as envelope columns or a sample line (WaveformPainter), the zero line, the selection
// edges, the play cursor and a hover cross-hair with a level read-out; the amplitude settings
// (linear or dB, symmetric or rectified) follow the options. GUI thread only.

#include "engine/control/facade/EngineListeners.h"
#include "foundation/LinearMapping.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "render/ContextMenuKinds.h"
#include "render/GuiController.h"
#include "views/RangedViewBase.h"
#include "views/StatusbarSource.h"
#include "views/WaveformPainter.h"

#include <QBasicTimer>

#include <array>
#include <cstdint>

class LineSink;
class TimeRangeModel;
class WaveViewModelOutput;

class WaveViewBase : public RangedViewBase,
                     public CustomUIListener,
                     public Options::AmplitudeChangeListener,
                     public StatusbarSource
{
    Q_OBJECT

public:
    // Colour-table entries: RMS, min/max, centre line, sample line, background.
    struct ColourEntries
    {
        int rms;
        int minMax;
        int centreLine;
        int sampleLine;
        int background;
    };

    // waveModel: the session's model of the whole recording; range: the pane's frame/pixel
    // record; output: the model output drawn. None owned.
    WaveViewBase(render::FileSession* session, WaveViewModelOutput* waveModel, TimeRangeModel* range,
                 WaveViewModelOutput* output, const ColourEntries& colours, MultiOpenGLWindow* host, int paneId);
    ~WaveViewBase() override;

    // Pane operations.
    bool backgroundColor(uint32_t& colour) const override;
    void paintGL() override;
    void resized(int width, int height) override;
    void contextMenu(QContextMenuEvent* event) override;

    // Ranged-view operations.
    LinearMapping timeMapping() const override;
    int timeExtent() const override { return paneWidth; }
    void clearSessionHover() override;
    void setHover(const QPoint& point, bool updateTime, bool updateValue, bool refresh = false) override;
    void hideHover() override;
    int setHoverPoint(int x, bool timeFlag, int y) override;
    void setHoverFromPixel(int x) override;
    void startDragTimer() override;
    void stopDragTimer() override;

    // Operations of the waveform panes.
    virtual void updateLayout();
    virtual void updateMarks();
    virtual bool visibilityRule() const { return true; }
    virtual bool isInteractive() const = 0;
    virtual void drawFilterOverlay(LineSink& lines) { (void)lines; }
    virtual int contextMenuKind() const { return ContextMenuWaveform; }

    // Listeners.
    void customUIChanged() override;
    void onAmplitudeChanged() override;
    const void* statusInfo() const override { return session; }
    void fillStatus(StatusRecord& record) const override;

    // Hover at a column (show: keep the cross-hair), a row (-1 none); with searchPeak and
    // peak-hover the loudest column within five pixels is taken. Answers the column used.
    int setHoverAt(int column, bool show, int row, bool searchPeak);
    // The wheel of the idle states: zooms the time axis; false outside the signal.
    bool wheel(int modifiers, int delta, const QPoint& point);
    // Amplitude axis: value <-> row (rows from the top).
    double rowOfValue(double value) const;
    double valueOfRow(double row) const;
    // The paint state handed to the painter.
    WaveformPaintState paintState() const;

    GuiControllerQt controller{false};
    int leftMargin = 0;
    WaveformPainter painter;
    uint32_t backgroundColour = 0xff000000u;
    ColourEntries colourEntries;
    bool symmetric = true;
    bool dB = true;
    double dbFloor = -35.0;
    double dbRange = 30.0;
    float verticalScale = 1.0f;
    WaveformDbMap dbMap;
    bool peakHover = true;
    // Seconds of the shown time range to pixel columns.
    LinearMapping secondsMapping;
    // Amplitude axis: the value at the top and at the bottom.
    double axisTop = 1.0;
    double axisBottom = -1.0;
    int paneWidth = 0;
    int paneHeight = 0;
    int topMargin = 0;
    int bottomMargin = 0;
    double hoverTime = -1.0;
    int hoverColumn = -1;
    bool levelTextShown = true;
    int hoverRow = -1;
    double hoverValue = 0.0;
    std::array<double, 2> selectionEdges{-1.0, -1.0};
    int cursorColumn = -1;
    std::array<int, 2> markerColumns{-1, -1};
    QBasicTimer edgeScrollTimer;
    std::array<double, 2> timeRange{0.0, 0.0};
    WaveViewModelOutput* waveModel;
    TimeRangeModel* rangeRecord;
    WaveViewModelOutput* output;

private:
    Options::BrisantoGraphOptions* amplitudeSource = nullptr;
};
