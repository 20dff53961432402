#include "widgets/HXSlider.h"

#include "foundation/ScreenScale.h"
#include "widgets/UiUtilities.h"

#include <QContextMenuEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStyleOptionSlider>
#include <QStyleHintReturnMask>
#include <QTimer>
#include <QToolTip>

#include <cmath>

ToolTipLabel::ToolTipLabel(QWidget* parent)
    : QLabel(parent, Qt::ToolTip | Qt::BypassGraphicsProxyWidget)
{
    setForegroundRole(QPalette::ToolTipText);
    setBackgroundRole(QPalette::ToolTipBase);
    setPalette(QToolTip::palette());
    ensurePolished();
    setMargin(1 + style()->pixelMetric(QStyle::PM_ToolTipLabelFrameWidth, nullptr, this));
    setFrameStyle(QFrame::NoFrame);
    setAlignment(Qt::AlignLeft);
    setIndent(1);
    setWindowOpacity(style()->styleHint(QStyle::SH_ToolTipLabel_Opacity, nullptr, this) / 255.0);
}

void ToolTipLabel::setTextAndResize(const QString& text)
{
    setWordWrap(Qt::mightBeRichText(text));
    setText(text);
    QSize size = sizeHint();
    size.rwidth() += 1;
    const QFontMetrics metrics(font());
    if (metrics.descent() == 2 && metrics.ascent() > 10)
        size.rheight() += 1;
    resize(size);
}

void ToolTipLabel::placeAt(const QPoint& globalPoint)
{
    const QRect s = availableGeometryAt(globalPoint);
    const int w = width();
    const int h = height();
    const int right = s.x() + s.width();
    const int bottom = s.y() + s.height();
    int x = globalPoint.x();
    int y = globalPoint.y();
    if (x + w > right)
        x -= w + 4;
    if (y + h > bottom)
        y -= h + 24;
    if (y < s.y())
        y = s.y();
    if (x + w > right)
        x = right - w;
    if (x < s.x())
        x = s.x();
    if (y + h > bottom)
        y = bottom - h;
    move(x, y);
}

void ToolTipLabel::paintEvent(QPaintEvent* event)
{
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QStyleOptionFrame option;
        option.initFrom(this);
        style()->drawPrimitive(QStyle::PE_PanelTipLabel, &option, &painter, this);
    }
    QLabel::paintEvent(event);
}

void ToolTipLabel::resizeEvent(QResizeEvent* event)
{
    QStyleHintReturnMask mask;
    QStyleOption option;
    option.initFrom(this);
    if (style()->styleHint(QStyle::SH_ToolTip_Mask, &option, this, &mask))
        setMask(mask.region);
    QLabel::resizeEvent(event);
}

HXSlider::HXSlider(QWidget* parent)
    : QSlider(parent)
    , label_(this)
{
    connect(this, &QSlider::sliderPressed, this, &HXSlider::slotSliderPressed);
    connect(this, &QSlider::sliderMoved, this, &HXSlider::slotSliderMoved);
    connect(this, &QSlider::sliderReleased, this, &HXSlider::slotSliderReleased);
    connect(this, &QSlider::valueChanged, this, &HXSlider::slotValueChanged);
}

float HXSlider::relativePosition() const
{
    // The value over the range, as the toolbar sliders expect it; an empty range reads 0 rather
    // than dividing by zero.
    const int range = maximum() - minimum();
    if (range == 0)
        return 0.0f;
    return static_cast<float>(value()) / static_cast<float>(range);
}

void HXSlider::setRelativePosition(float fraction)
{
    setValue(static_cast<int>(std::round(minimum() + static_cast<double>(fraction) * (maximum() - minimum()))));
}

void HXSlider::setToolTipLabelText(const QString& text)
{
    if (showValueLabel)
        label_.setTextAndResize(text);
}

int HXSlider::defaultHeight()
{
    return static_cast<int>(std::round(ScreenScale::instance().scaleYRounded(21.0) * 0.9));
}

void HXSlider::slotSliderPressed()
{
    if (!showValueLabel)
        return;
    emit updateLabel();
    label_.show();
    QTimer::singleShot(0, this, &HXSlider::slotUpdatePosition);
}

void HXSlider::slotSliderMoved(int)
{
    if (showValueLabel)
        slotUpdatePosition();
}

void HXSlider::slotSliderReleased()
{
    if (showValueLabel)
        label_.close();
}

void HXSlider::slotValueChanged(int)
{
    if (showValueLabel)
        emit updateLabel();
}

void HXSlider::slotUpdatePosition()
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    const QPoint target(handle.center().x() - label_.width() / 2, -height());
    label_.placeAt(mapToGlobal(target));
}

bool HXSlider::event(QEvent* event)
{
    if (event->type() == QEvent::ContextMenu) {
        contextMenuEvent(static_cast<QContextMenuEvent*>(event));
        return true;
    }
    return QSlider::event(event);
}
