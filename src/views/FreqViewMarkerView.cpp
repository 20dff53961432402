#include "views/FreqViewMarkerView.h"

#include "Engine/viewmodel/FreqViewModelInput.h"
#include "Engine/viewmodel/TimeRangeModel.h"
#include "options/BrisantoGraphOptions.h"
#include "options/ColorTable.h"
#include "options/FontTable.h"
#include "views/MarkerStripSession.h"
#include "views/PaneServices.h"
#include "views/states/FreqViewMarkerViewStates.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QPainter>

#include <cmath>

namespace FreqViewMarkerViewDetail {

constexpr int ScaleBackground = 68;
constexpr uint32_t MarkersOnTimeRuler = 0x40000;

MarkerPixelMapping fromLinear(const LinearMapping& m)
{
    return MarkerPixelMapping{m.centre, m.pixelsPerValue, m.centrePixel};
}

} // namespace FreqViewMarkerViewDetail

int FreqViewMarkerViewSizeCalculator::labelHeight() const
{
    return QFontMetrics(labelFont()).height();
}

QFont FreqViewMarkerViewSizeCalculator::labelFont() const
{
    QFont font;
    fontTableEntry(FontTable::Markers).fillFont(font, 1.0, true);
    return font;
}

FreqViewMarkerView::FreqViewMarkerView(MarkerStripSession* s, MultiOpenGLWindow* host, int paneId)
    : OpenGLBitmapChildWindow(host, paneId)
    , session(s)
    , controller(std::make_unique<GuiControllerQt>(false))
{
    using namespace FreqViewMarkerViewStates;
    controller->registerState(Wait, new WaitState(this));
    controller->registerState(Move, new FVMoveFileMarker(this));
    controller->registerState(ResizeLeft, new FVResizeFileMarkerLeft(this));
    controller->registerState(ResizeRight, new FVResizeFileMarkerRight(this));
    controller->registerState(ResizePoint, new FVResizeFileMarkerPoint(this));
    controller->setState(Wait);
    installEventFilter(controller.get());
}

FreqViewMarkerView::~FreqViewMarkerView()
{
    removeEventFilter(controller.get());
}

MarkerPixelMapping FreqViewMarkerView::frameMapping() const
{
    return FreqViewMarkerViewDetail::fromLinear(session->freqViewModelInput().columnMapping);
}

FrameRange FreqViewMarkerView::visibleFrames() const
{
    const FreqViewModelInput& input = session->freqViewModelInput();
    return FrameRange(input.hopSize * input.shownColumns.start, input.hopSize * input.shownColumns.end);
}

void FreqViewMarkerView::invalidateRange()
{
    session->freqViewModelInput().invalidate(5);
}

bool TimeRulerMarkerView::showsLabels() const
{
    return Options::BrisantoGraphOptions::current().windowLayout.isVisible(FreqViewMarkerViewDetail::MarkersOnTimeRuler);
}

MarkerPixelMapping TimeRulerMarkerView::frameMapping() const
{
    return FreqViewMarkerViewDetail::fromLinear(session->timeRangeModel().mapping);
}

FrameRange TimeRulerMarkerView::visibleFrames() const
{
    return session->timeRangeModel().range;
}

void TimeRulerMarkerView::invalidateRange()
{
    session->timeRangeModel().lowerChangeLevel(2);
}

int FreqViewMarkerView::frameAt(double pixel) const
{
    const MarkerPixelMapping m = frameMapping();
    if (m.pixelsPerFrame == 0.0)
        return static_cast<int>(std::round(m.origin));
    return static_cast<int>(std::round((pixel - m.offset) / m.pixelsPerFrame + m.origin));
}

int FreqViewMarkerView::pixelOf(double frame) const
{
    const MarkerPixelMapping m = frameMapping();
    return static_cast<int>(std::round((frame - m.origin) * m.pixelsPerFrame + m.offset));
}

int FreqViewMarkerView::hitTest(int& x, FileMarker** marker)
{
    FileMarker* hit = nullptr;
    const int code = session->fileMarkers().hitTest(visibleFrames(), frameMapping(), x, &hit);
    if (marker)
        *marker = hit;
    return code;
}

FileMarker* FreqViewMarkerView::activeMarker()
{
    return activeMarkerId != 0 ? session->fileMarkers().findMarker(activeMarkerId) : nullptr;
}

int FreqViewMarkerView::labelBand() const
{
    return showsLabels() ? labelHeight() + 2 : 0;
}

bool FreqViewMarkerView::paintBitmap()
{
    if (imageValid || image.isNull())
        return false;
    image.fill(ColorTable::qColor(FreqViewMarkerViewDetail::ScaleBackground));
    for (auto& list : hitLists)
        list.clear();
    QPainter painter(&image);
    MarkerStripPainter strip{&painter, image.height(), labelBand(), &hitLists};
    strip.drawMarkers(labelFont(), session->fileMarkers(), frameMapping(), visibleFrames(), session->ltasRange());
    imageValid = true;
    return true;
}

void FreqViewMarkerView::contextMenu(QContextMenuEvent* event)
{
    PaneServicesCall::showContextMenu(contextMenuKind(), event->globalPos(), this);
}
