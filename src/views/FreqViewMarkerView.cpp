/*
 * Draws a strip of file markers into a cached bitmap and converts between its pixels and audio
 * frames for mouse handling. Painting, hit testing and the pixel conversions all go through the
 * virtual frameMapping, and painting and hit testing also through visibleFrames, so the time
 * ruler's strip differs mainly by overriding these to read another session record. Mouse input
 * reaches the states through the controller, which is installed as an event filter on the pane.
 * The session and its records may be absent, and each accessor then falls back to a default value
 * or does nothing.
 */
#include "views/FreqViewMarkerView.h"

#include "engine/control/facade/UpdateLevels.h"
#include "engine/control/viewmodel/FreqViewModelInput.h"
#include "engine/control/viewmodel/TimeRangeModel.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/ColorTable.h"
#include "options-gui/QColorForms.h"
#include "options-gui/FontTable.h"
#include "options/WindowLayout.h"
#include "render/DocumentHost.h"
#include "views/states/FreqViewMarkerViewStates.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QPainter>

#include <cmath>

namespace FreqViewMarkerViewDetail {

constexpr int ScaleBackground = 68;

MarkerPixelMapping fromLinear(const LinearMapping& m)
{
    return MarkerPixelMapping{m.centre, m.pixelsPerValue, m.centrePixel};
}

// Stand-ins while a session lacks a record, so that a strip without one draws nothing.
FileMarkerData& noMarkers()
{
    // One list shared by all strips and handed out as mutable, so a marker added to it would show
    // up in every strip whose session has no markers.
    static FileMarkerData empty;
    return empty;
}

} // namespace FreqViewMarkerViewDetail

int FreqViewMarkerViewSizeCalculator::labelHeight() const
{
    // Measured from the same font that paintBitmap passes to the painter, so the label band fits
    // the text.
    return QFontMetrics(labelFont()).height();
}

QFont FreqViewMarkerViewSizeCalculator::labelFont() const
{
    QFont font;
    fontTableEntry(FontTable::Markers).fillFont(font, 1.0, true);
    return font;
}

FreqViewMarkerView::FreqViewMarkerView(render::FileSession* s, MultiOpenGLWindow* host, int paneId)
    : OpenGLBitmapChildWindow(host, paneId)
    , session(s)
    , controller(std::make_unique<GuiControllerQt>(false))
{
    using namespace FreqViewMarkerViewStates;
    controller->registerState(StateId::Wait, new WaitState(this));
    controller->registerState(StateId::Move, new FVMoveFileMarker(this));
    controller->registerState(StateId::ResizeLeft, new FVResizeFileMarkerLeft(this));
    controller->registerState(StateId::ResizeRight, new FVResizeFileMarkerRight(this));
    controller->registerState(StateId::ResizePoint, new FVResizeFileMarkerPoint(this));
    controller->setState(StateId::Wait);
    // Installed last, so that no event reaches the controller before its states exist and Wait is
    // current.
    installEventFilter(controller.get());
}

FreqViewMarkerView::~FreqViewMarkerView()
{
    removeEventFilter(controller.get());
}

MarkerPixelMapping FreqViewMarkerView::frameMapping() const
{
    const FreqViewModelInput* input = session ? session->freqViewModelInput() : nullptr;
    return input ? FreqViewMarkerViewDetail::fromLinear(input->columnMapping) : MarkerPixelMapping();
}

FrameRange FreqViewMarkerView::visibleFrames() const
{
    const FreqViewModelInput* input = session ? session->freqViewModelInput() : nullptr;
    if (!input)
        return FrameRange();
    // Columns become frames through the hop size: with a hop of 256, columns 10 to 20 give frames
    // 2560 to 5120.
    return FrameRange(input->hopSize * input->shownColumns.start, input->hopSize * input->shownColumns.end);
}

void FreqViewMarkerView::invalidateRange()
{
    if (FreqViewModelInput* input = session ? session->freqViewModelInput() : nullptr)
        input->invalidate(FreqViewChangeLevel::CursorMoved);
}

bool TimeRulerMarkerView::showsLabels() const
{
    return Options::BrisantoGraphOptions::current().windowLayout.isVisible(Options::WindowLayout::TimelineMarkersBit);
}

MarkerPixelMapping TimeRulerMarkerView::frameMapping() const
{
    const TimeRangeModel* range = session ? session->timeRangeModel() : nullptr;
    return range ? FreqViewMarkerViewDetail::fromLinear(range->mapping) : MarkerPixelMapping();
}

FrameRange TimeRulerMarkerView::visibleFrames() const
{
    const TimeRangeModel* range = session ? session->timeRangeModel() : nullptr;
    return range ? range->range : FrameRange();
}

void TimeRulerMarkerView::invalidateRange()
{
    if (TimeRangeModel* range = session ? session->timeRangeModel() : nullptr)
        range->lowerChangeLevel(TimeChangeLevel::DisplayChanged);
}

int FreqViewMarkerView::frameAt(double pixel) const
{
    const MarkerPixelMapping m = frameMapping();
    // A zero scale cannot be divided by, so every pixel then gives the origin frame.
    if (m.pixelsPerFrame == 0.0)
        return static_cast<int>(std::round(m.origin));
    // With origin 1000, offset 200 and 0.5 pixels per frame, pixel 250 gives 50 / 0.5 + 1000 =
    // 1100.
    return static_cast<int>(std::round((pixel - m.offset) / m.pixelsPerFrame + m.origin));
}

int FreqViewMarkerView::pixelOf(double frame) const
{
    const MarkerPixelMapping m = frameMapping();
    // Below one pixel per frame the round trip through frameAt is inexact: in that example frame
    // 1101 lands on pixel 251, which maps back to 1102.
    return static_cast<int>(std::round((frame - m.origin) * m.pixelsPerFrame + m.offset));
}

int FreqViewMarkerView::hitTest(int& x, FileMarker** marker)
{
    FileMarker* hit = nullptr;
    const int code = markers().hitTest(visibleFrames(), frameMapping(), x, &hit);
    if (marker)
        *marker = hit;
    return code;
}

FileMarker* FreqViewMarkerView::activeMarker()
{
    // Id 0 stands for no active marker and is never looked up.
    return activeMarkerId != 0 ? markers().findMarker(activeMarkerId) : nullptr;
}

int FreqViewMarkerView::labelBand() const
{
    return showsLabels() ? labelHeight() + 2 : 0;
}

bool FreqViewMarkerView::paintBitmap()
{
    // A valid image is kept as it is, so a change shows only after imageValid has been cleared.
    if (imageValid || image.isNull())
        return false;
    image.fill(tableQColor(FreqViewMarkerViewDetail::ScaleBackground));
    // Emptied before the strip painter receives them, so no entries of the previous painting
    // remain.
    for (auto& list : hitLists)
        list.clear();
    QPainter painter(&image);
    MarkerStripPainter strip{&painter, image.height(), labelBand(), &hitLists};
    strip.drawMarkers(labelFont(), markers(), frameMapping(), visibleFrames(),
                      session ? session->ltasRange() : FrameRange());
    imageValid = true;
    return true;
}

FileMarkerData& FreqViewMarkerView::markers()
{
    FileMarkerData* data = session ? session->fileMarkers() : nullptr;
    return data ? *data : FreqViewMarkerViewDetail::noMarkers();
}

void FreqViewMarkerView::contextMenu(QContextMenuEvent* event)
{
    render::AppEngine* engine = render::AppEngine::instance();
    if (render::MainApp* app = engine ? engine->mainAppWindow() : nullptr)
        app->showContextMenu(contextMenuKind(), event->globalPos(), this, false);
}
