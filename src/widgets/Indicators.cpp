/*
 * Draws a turning busy sign and a level bar, both from pixmaps prepared ahead of the paint. While
 * the sign is shown, a timer steps its angle and asks for a repaint, and the paint handler takes
 * that angle's frame from QPixmapCache, drawing it first if it is absent. The bar composes its
 * background and its full-length fill at each resize, so a repaint only copies the background and
 * the part of the fill that the level covers.
 */
#include "widgets/Indicators.h"

#include <QConicalGradient>
#include <QPainter>
#include <QPixmapCache>

#include <algorithm>
#include <cmath>

BusyIndicator::BusyIndicator(QWidget* parent)
    : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    color = palette().color(QPalette::WindowText);
    // Twelve steps of 30 degrees at 50 ms make one turn in about 600 ms.
    timer_.setInterval(50);
    connect(&timer_, &QTimer::timeout, this, &BusyIndicator::rotate);
}

// The indicator turns only while it is on screen: a hidden one would wake the program twenty
// times a second for nothing.
void BusyIndicator::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    timer_.start();
}

void BusyIndicator::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    timer_.stop();
}

// Style 0 draws twelve bars, 1 twelve dots and 2 a fading ring; any other value gives a
// transparent frame.
void BusyIndicator::setIndicatorStyle(int style)
{
    indicatorStyle = style;
    update();
}

QSize BusyIndicator::sizeHint() const { return QSize(size, size); }
QSize BusyIndicator::minimumSizeHint() const { return QSize(size, size); }

void BusyIndicator::rotate()
{
    // Wrapping (330 goes to 0) keeps the angle to twelve values when it starts at a multiple of
    // 30, so the cached frames are reused on each turn.
    angle = (angle + 30) % 360;
    update();
}

QString BusyIndicator::cacheKey() const
{
    // QPixmapCache is shared by the whole application, so the class name keeps these keys apart
    // from others.
    return QStringLiteral("%1:%2:%3:%4:%5")
        .arg(QLatin1String(metaObject()->className()))
        .arg(width())
        .arg(height())
        .arg(angle)
        .arg(indicatorStyle);
}

QPixmap BusyIndicator::generatePixmap(int side) const
{
    QPixmap pixmap(side, side);
    pixmap.fill(QColor(255, 255, 255, 0));
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(side / 2, side / 2);
    // From here the drawing uses a square from -100 to 100 whatever the side: at side 30 the scale
    // is 0.15, and a 16 x 35 bar comes out 2.4 x 5.25 pixels.
    painter.scale(side / 200.0, side / 200.0);
    switch (indicatorStyle) {
    case 0:
    case 1: {
        painter.setPen(Qt::NoPen);
        painter.rotate(angle);
        QBrush brush(color);
        for (int k = 1; k <= 12; ++k) {
            if (indicatorStyle == 0)
                painter.fillRect(QRectF(-8, -100, 16, 35), brush);
            else {
                painter.setBrush(brush);
                painter.drawEllipse(QRectF(-10, -100, 30, 30));
            }
            painter.rotate(30);
            // The first mark is drawn in the full colour, and the brush set here serves the next
            // one: the second gets alpha 1/12, the twelfth 11/12, so the marks fade out behind the
            // leading one as it turns clockwise.
            QColor c = color;
            c.setAlphaF(static_cast<float>(k / 12.0));
            brush = QBrush(c);
        }
        break;
    }
    case 2: {
        // Gradient angles run counter-clockwise while painter rotation runs clockwise, hence the
        // minus sign.
        QConicalGradient gradient(0, 0, -angle);
        QColor transparent = color;
        transparent.setAlpha(0);
        QColor opaque = color;
        opaque.setAlpha(255);
        gradient.setColorAt(0, color);
        gradient.setColorAt(0.8, transparent);
        gradient.setColorAt(1, opaque);
        painter.setPen(QPen(QBrush(gradient), 30));
        // Arc lengths are in sixteenths of a degree, so 5760 is the full circle. The 30 wide pen
        // on radius 85 covers 70 to 100, just inside the square.
        painter.drawArc(QRectF(-85, -85, 170, 170), 0, 5760);
        break;
    }
    default:
        break;
    }
    return pixmap;
}

void BusyIndicator::paintEvent(QPaintEvent*)
{
    const QString key = cacheKey();
    const int side = std::min(width(), height());
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = generatePixmap(side);
        QPixmapCache::insert(key, pixmap);
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2 - side / 2, height() / 2 - side / 2);
    painter.drawPixmap(QRect(0, 0, side, side), pixmap);
}

void drawThreeSlice(QPainter& painter, const QPixmap& image, int width, int height)
{
    if (image.isNull() || image.height() == 0)
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const int w = image.width();
    const int h = image.height();
    const int half = w / 2;
    // Width of an end cap once scaled to the target height: a 20 x 10 image drawn 30 high gives
    // caps of 30, leaving 40 of a 100 wide target to the middle.
    const double c = static_cast<double>(height) / h * half;
    painter.drawPixmap(QRectF(0, 0, c, height), image, QRectF(0, 0, half, h));
    painter.drawPixmap(QRectF(width - c, 0, c, height), image, QRectF(half, 0, half, h));
    painter.drawPixmap(QRectF(c, 0, width - 2 * c, height), image, QRectF(half, 0, 1, h));
}

LevelIndicator::LevelIndicator(QWidget* parent)
    : QWidget(parent)
{
}

namespace IndicatorsDetail {

QPixmap composeThreeSlice(const QString& resource, int width, int height, qreal ratio)
{
    // At least one pixel each way, since a painter cannot open on a null pixmap.
    QPixmap target(std::max(width, 1), std::max(height, 1));
    target.fill(Qt::transparent);
    {
        QPainter painter(&target);
        drawThreeSlice(painter, QPixmap(resource), width, height);
    }
    // Set only after painting, so that the slices above are laid out in device pixels.
    target.setDevicePixelRatio(ratio);
    return target;
}

} // namespace IndicatorsDetail

void LevelIndicator::resizeEvent(QResizeEvent*)
{
    const qreal r = devicePixelRatioF();
    const int w = static_cast<int>(width() * r);
    const int h = static_cast<int>(height() * r);
    background_ = IndicatorsDetail::composeThreeSlice(QStringLiteral(":/images/ProgressBarBackground.png"), w, h, r);
    bar_ = IndicatorsDetail::composeThreeSlice(
        red ? QStringLiteral(":/images/ProgressBarRed.png") : QStringLiteral(":/images/ProgressBarBlue.png"), w, h, r);
}

void LevelIndicator::paintEvent(QPaintEvent*)
{
    if (background_.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(QPointF(0, 0), background_);
    // Counted in device pixels, as the source rectangle below is: a 100 wide widget at ratio 2 has
    // a 200 pixel fill, and level 0.5 copies 100 of them.
    const int barWidth = static_cast<int>(std::round(bar_.width() * level));
    if (barWidth <= 0)
        return;  // an empty source rectangle would mean the whole pixmap
    painter.drawPixmap(QPointF(0, 0), bar_, QRectF(0, 0, barWidth, bar_.height()));
}
