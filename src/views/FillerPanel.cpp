/*
 * Draws two bitmap panes into the image inherited from the base class. Both paintBitmap methods
 * share the inherited imageValid flag: while it is set they return false and leave the image
 * alone, and true reports newly drawn pixels. The filler paints nothing until setImage has
 * supplied a picture, whereas the legend works out its bar from the image size, labelWidth and the
 * current options. labelWidth therefore has to be measured beforehand, in the constructor and
 * again after a UI change.
 */
#include "views/FillerPanel.h"

#include "foundation/ScreenScale.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/ColorTable.h"
#include "options-gui/QColorForms.h"
#include "render/DocumentHost.h"

#include <QContextMenuEvent>
#include <QPainter>

#include <cmath>

namespace FillerPanelDetail {

constexpr int Background = 7;
constexpr int ScaleBackground = 68;
constexpr int ScaleTicks = 71;
constexpr int DbTitle = 5;

} // namespace FillerPanelDetail

FillerPanel::FillerPanel(render::FileSession* session, MultiOpenGLWindow* host, int paneId)
    : OpenGLBitmapChildWindow(host, paneId)
{
    (void)session;
    setObjectName(QStringLiteral("FillerPanel"));
}

bool FillerPanel::backgroundColor(uint32_t& colour) const
{
    colour = ColorTable::color(FillerPanelDetail::ScaleBackground);
    return !hasImage;
}

void FillerPanel::setImage(const QImage& image)
{
    // The parameter hides the inherited image, which is the paint target; picture keeps the
    // unscaled source for later repaints.
    picture = image;
    hasImage = true;
    imageValid = false;
}

bool FillerPanel::paintBitmap()
{
    if (!hasImage || imageValid || image.isNull())
        return false;
    QPainter painter(&image);
    painter.drawImage(QRect(0, 0, image.width(), image.height()), picture);
    imageValid = true;
    return true;
}

ColorLegend::ColorLegend(render::FileSession* session, MultiOpenGLWindow* host, int paneId)
    : OpenGLBitmapChildWindow(host, paneId)
    , axisPainter(&axis, nullptr, true)
{
    (void)session;
    // The font has to be applied before labelWidth is taken, because the bar's right edge depends
    // on that width.
    axisPainter.applyFontAndColor();
    axisPainter.titleIndex = FillerPanelDetail::DbTitle;
    labelWidth = axisPainter.labelWidth(false);
}

void ColorLegend::customUIChanged()
{
    axisPainter.applyFontAndColor();
    labelWidth = axisPainter.labelWidth(false);
    invalidate();
}

void ColorLegend::contextMenu(QContextMenuEvent* event)
{
    render::AppEngine* engine = render::AppEngine::instance();
    if (render::MainApp* app = engine ? engine->mainAppWindow() : nullptr)
        app->showContextMenu(ContextMenuKind, event->globalPos(), this, false);
}

bool ColorLegend::paintBitmap()
{
    using namespace FillerPanelDetail;
    if (imageValid || image.isNull())
        return false;
    paneRect = QRect(0, 0, image.width(), image.height());
    const int paneRight = paneRect.left() + paneRect.width();
    const int paneBottom = paneRect.top() + paneRect.height();
    const double s = ScreenScale::pixelScale();
    // The margin is rounded once to whole pixels and then doubled for the left side: a scale of
    // 1.5 gives 11 and 22.
    const int m = static_cast<int>(std::round(7.0 * s));
    barLeft = paneRect.left() + static_cast<int>(std::round(2.0 * m));
    barRight = paneRight - labelWidth - 1;
    barTop = paneRect.top() + m;
    barBottom = paneBottom - m - 1;
    const int height = barBottom - barTop;

    Options::BrisantoGraphOptions& options = Options::BrisantoGraphOptions::current();
    gradientModel = options.colorGradient();
    // One table entry per pixel row lets the fill loop use the row number as index; a pane too low
    // for its margins asks for none.
    gradientTable.numTableEntries = std::max(height, 0);
    gradientTable.numFadeoutEntries = 0;
    gradientModel.fillTable(gradientTable, ColorTable::color(Background), 0.0);

    image.fill(tableQColor(ScaleBackground));
    QPainter painter(&image);
    QPen pen(tableQColor(ScaleTicks));
    pen.setWidthF(s);
    painter.setPen(pen);

    const double top = options.analyzerData.colorMapTop;
    const double range = options.analyzerData.colorMapRange;
    // The span is negative because decibels rise while y falls. With top 0, range 90, barTop 7 and
    // barBottom 187, pixelsPerValue is -2 and the centre -45 sits at 97, so 0 dB lands on 7.
    axis.valueSpan = -range;
    axis.centre = top - range / 2.0;
    axis.centrePixel = (barTop + barBottom) / 2.0;
    axis.pixelsPerValue = axis.valueSpan != 0.0 ? (barBottom - barTop) / axis.valueSpan : 0.0;
    axis.valuesPerPixel = barBottom != barTop ? axis.valueSpan / (barBottom - barTop) : 0.0;

    if (height < 0) {
        // Marked valid although no bar fits, so the same image is not tried again on the next
        // call.
        imageValid = true;
        return false;
    }
    const int width = barRight - barLeft;
    // Lowest entry at the bottom; the frame runs one pixel outside the bar.
    for (int i = 0; i < height && i < static_cast<int>(gradientTable.colors.size()); ++i)
        painter.fillRect(QRect(barLeft, barBottom - 1 - i, width, 1), fromColorRef(gradientTable.colors[size_t(i)] & 0xFFFFFFu));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(barLeft - 1, barTop - 1, width + 1, height + 1));
    axisPainter.drawVerticalLinearAxis(painter, static_cast<int>(barRight + s), paneRight, barTop, barBottom,
                                       top - range, top, true, false, true);
    imageValid = true;
    return true;
}
