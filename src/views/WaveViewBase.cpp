#include "views/WaveViewBase.h"

#include "engine/control/facade/UpdateLevels.h"
#include "engine/control/viewmodel/FreqViewModelInput.h"
#include "engine/control/viewmodel/TimeRangeModel.h"
#include "engine/control/viewmodel/WaveViewModelOutput.h"
#include "foundation/FrameNumberFormatter.h"
#include "foundation/ScreenScale.h"
#include "options/ColorTable.h"
#include "options/SliderData.h"
#include "render/DocumentHost.h"
#include "render/MultiOpenGLMdiParentWindow.h"

#include <QContextMenuEvent>

#include <algorithm>
#include <cmath>
#include <cwchar>


WaveViewBase::WaveViewBase(render::FileSession* fileSession, WaveViewModelOutput* wave, TimeRangeModel* range,
                           WaveViewModelOutput* out, const ColourEntries& colours, MultiOpenGLWindow* host, int paneId)
    : RangedViewBase(fileSession, host, paneId)
    , colourEntries(colours)
    , waveModel(wave)
    , rangeRecord(range)
    , output(out)
{
    painter.minMaxEntry = colours.minMax;
    painter.rmsEntry = colours.rms;
    backgroundColour = ColorTable::color(colours.background);
    symmetric = viewOptions().windowLayout.symmetricWaveform;
    // Amplitude changes come from the engine's options; without an engine the defaults stay.
    if (render::AppEngine* e = engine())
        amplitudeSource = e->options();
    if (amplitudeSource)
        amplitudeSource->addAmplitudeChangeListener(this);
    onAmplitudeChanged();
}

WaveViewBase::~WaveViewBase()
{
    if (amplitudeSource)
        amplitudeSource->removeAmplitudeChangeListener(this);
}

bool WaveViewBase::backgroundColor(uint32_t& colour) const
{
    colour = backgroundColour;
    return true;
}

void WaveViewBase::customUIChanged()
{
    backgroundColour = ColorTable::color(colourEntries.background);
    if (painter.initialised)
        painter.reloadColours();
    invalidate();
}

void WaveViewBase::onAmplitudeChanged()
{
    const Options::BrisantoGraphOptions& options = viewOptions();
    if (rangeRecord)
        rangeRecord->lowerChangeLevel(TimeChangeLevel::GeometryChanged);
    symmetric = options.windowLayout.symmetricWaveform;
    dB = options.windowLayout.waveformUseDB;
    if (dB) {
        dbFloor = options.dbFloor;
        dbRange = options.dbRange;
        dbMap = WaveformDbMap::compute(dbFloor, dbFloor + dbRange, symmetric);
        axisBottom = dbFloor;
        axisTop = dbFloor + dbRange;
    } else {
        const double m = options.maxAmplitude > 0.0 ? options.maxAmplitude : 1.0;
        verticalScale = static_cast<float>(1.0 / m);
        axisTop = m;
        axisBottom = symmetric ? -m : 0.0;
    }
    invalidate();
}

double WaveViewBase::rowOfValue(double value) const
{
    const double h = paneHeight - topMargin - bottomMargin;
    if (axisTop == axisBottom)
        return topMargin;
    return topMargin + (axisTop - value) / (axisTop - axisBottom) * h;
}

double WaveViewBase::valueOfRow(double row) const
{
    const double h = paneHeight - topMargin - bottomMargin;
    if (h <= 0.0)
        return axisTop;
    return axisTop - (row - topMargin) / h * (axisTop - axisBottom);
}

LinearMapping WaveViewBase::timeMapping() const
{
    return rangeRecord ? rangeRecord->mapping : RangedViewBase::timeMapping();
}

void WaveViewBase::updateLayout()
{
    paneWidth = geometry.width();
    paneHeight = geometry.height();
    if (rangeRecord)
        rangeRecord->width = paneWidth;
    onAmplitudeChanged();
}

void WaveViewBase::resized(int width, int height)
{
    (void)width;
    (void)height;
    updateLayout();
    painter.setViewport(paneWidth, paneHeight, 1.0);
}

void WaveViewBase::updateMarks()
{
    const TimeRangeModel* range = session ? session->timeRangeModel() : nullptr;
    cursorColumn = -1;
    if (range && output && range->cursorFrame >= 0 && !range->recording)
        cursorColumn = static_cast<int>(
            std::floor((range->cursorFrame - output->centreFrame) * output->pixelsPerFrame + output->centrePixel));
    selectionEdges = {-1.0, -1.0};
    if (range && output && isInteractive() && range->markerPair.start < range->markerPair.end) {
        const auto column = [this](double frame) {
            return (frame - output->centreFrame) * output->pixelsPerFrame + output->centrePixel;
        };
        selectionEdges = {column(range->markerPair.start), column(range->markerPair.end)};
    }
}

WaveformPaintState WaveViewBase::paintState() const
{
    WaveformPaintState s;
    s.width = paneWidth;
    s.height = paneHeight;
    s.margin = leftMargin;
    s.symmetric = symmetric;
    s.dB = dB;
    s.dbMap = dbMap;
    s.verticalScale = verticalScale;
    s.hoverColumn = hoverColumn;
    s.hoverRow = hoverRow;
    s.selectionStart = selectionEdges[0];
    s.selectionEnd = selectionEdges[1];
    s.interactive = isInteractive();
    s.cursorColumn = cursorColumn;
    s.showPlaybackCursor = viewOptions().showPlaybackCursor;
    s.markerStart = markerColumns[0];
    s.markerEnd = markerColumns[1];
    if (!passClip.isEmpty()) {
        const QRect part = passClip.translated(-geometry.topLeft());
        s.drawnLeft = part.left();
        s.drawnRight = part.right();
    }
    return s;
}

void WaveViewBase::paintGL()
{
    if (!output)
        return;
    leftMargin = output->marginsFlag ? static_cast<int>(12.0 * ScreenScale::pixelScale()) : 0;
    secondsMapping = LinearMapping::fromRanges(timeRange[0], timeRange[1], leftMargin, leftMargin + output->columnCount);
    updateMarks();
    if (!painter.initialised) {
        if (!host || !host->parentWindow || !painter.initialize(host->parentWindow->programCache))
            return;
        painter.setViewport(paneWidth, paneHeight, 1.0);
    }
    painter.paint(paintState(), *output);
    if (painter.timeRulerMode) {
        const SliderData* sliders = session ? session->sliderData() : nullptr;
        if (sliders && !sliders->filters.isEmpty() && sliders->filters.active)
            drawFilterOverlay(painter.lineSink());
    }
}

int WaveViewBase::setHoverAt(int column, bool show, int row, bool searchPeak)
{
    hoverTime = secondsMapping.toValue(column);
    if (column >= 0 && column < paneWidth && searchPeak && peakHover && output) {
        const int first = std::max(0, column - 5);
        const int last = std::min(column + 5, paneWidth) - 1;
        int best = -1;
        float bestLevel = 0.0f;
        for (int c = first; c <= last; ++c) {
            const int i = c - leftMargin;
            if (i < 0 || i >= output->columnCount || i >= static_cast<int>(output->columns.size()))
                continue;
            const SummaryColumn& col = output->columns[static_cast<size_t>(output->ringSlot(output->currentRange.start + i))];
            if (best < 0 || col.levelDb > bestLevel) {
                best = c;
                bestLevel = col.levelDb;
            }
        }
        if (best >= 0) {
            hoverValue = bestLevel;
            row = static_cast<int>(std::lround(rowOfValue(bestLevel)));
            column = best;
        }
    } else {
        hoverValue = valueOfRow(row);
    }
    hoverColumn = show ? column : -1;
    hoverRow = show ? row : -1;
    return column;
}

int WaveViewBase::setHoverPoint(int x, bool timeFlag, int y)
{
    return setHoverAt(x, timeFlag, y, true);
}

void WaveViewBase::setHover(const QPoint& point, bool updateTime, bool updateValue, bool refresh)
{
    (void)refresh;
    QPoint p = point;
    snapPoint(p);
    setHoverAt(p.x(), updateTime, updateValue ? p.y() : -1, true);
    if (updateValue)
        publishHoverValue();
    if (updateTime)
        setHoverFromPixel(p.x());
    invalidate();
}

void WaveViewBase::hideHover()
{
    hoverTime = secondsMapping.toValue(-1);
    hoverValue = valueOfRow(hoverRow);
    hoverColumn = -1;
    hoverRow = -1;
    invalidate();
}

void WaveViewBase::setHoverFromPixel(int x)
{
    FreqViewModelInput* in = input();
    if (!in)
        return;
    const int frame = x < 0 ? -1 : static_cast<int>(std::lround(timeMapping().toValue(x)));
    in->setHoverSample(frame);
    if (in->useHoverCursor)
        if (render::AppEngine* e = engine())
            e->updateViews();
}

void WaveViewBase::clearSessionHover()
{
    if (render::AppEngine* e = engine())
        e->clearHoverPosition();
}

void WaveViewBase::startDragTimer()
{
    if (!edgeScrollTimer.isActive())
        edgeScrollTimer.start(25, this);
}

void WaveViewBase::stopDragTimer()
{
    edgeScrollTimer.stop();
}

void WaveViewBase::contextMenu(QContextMenuEvent* event)
{
    render::AppEngine* e = engine();
    if (!e || !event)
        return;
    e->setHoverFrame(static_cast<int>(std::lround(timeMapping().toValue(event->pos().x()))));
    if (render::MainApp* app = e->mainAppWindow())
        app->showContextMenu(contextMenuKind(), event->globalPos(), this, false);
}

bool WaveViewBase::wheel(int modifiers, int delta, const QPoint& point)
{
    if (!(point.x() > leftMargin && point.x() < geometry.width()))
        return false;
    if (render::AppEngine* e = engine())
        e->zoomTimeAtPosition(delta, point.x() - leftMargin, secondsMapping.toValue(point.x()),
                              (modifiers & Qt::ControlModifier) != 0);
    return true;
}

void WaveViewBase::fillStatus(StatusRecord& record) const
{
    record.time = hoverTime;
    if (hoverTime >= 0.0) {
        wchar_t buffer[64] = {};
        const FrameNumberFormatter* format = session ? session->timeFormat() : nullptr;
        if (format)
            format->type().formatFractional(buffer, 64, 2, hoverTime, true, true);
        else
            std::swprintf(buffer, 64, L"%.2fs", hoverTime);
        record.timeText = QString::fromWCharArray(buffer);
    }
    if (hoverValue < 0.0 && levelTextShown)
        record.levelText = std::isfinite(hoverValue) ? QString::asprintf("%.1f dB", hoverValue) : QString();
    else
        record.levelText.clear();
}
