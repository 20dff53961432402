#include "widgets/AdjustedControls.h"

#include <QMarginsF>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionSpinBox>

namespace AdjustedDetail {

// The spin boxes are drawn a little wider than the widget, so the widget's clip cuts the style's
// side strips off.
template <typename SpinBox>
void paintClippedSpinBox(SpinBox* box, std::unique_ptr<QPixmap>& pixmap,
                         void (SpinBox::*initOption)(QStyleOptionSpinBox*) const)
{
    const qreal d = box->devicePixelRatioF();
    const QMarginsF m = d == 2.0 ? QMarginsF(1.5, 0, 1.5, 0) : QMarginsF(1, 0, 1, 0);
    const QRectF r(QRectF(box->rect()).left() - m.left(), QRectF(box->rect()).top() - m.top(),
                   box->rect().width() + m.left() + m.right(), box->rect().height() + m.top() + m.bottom());
    const qreal s = static_cast<int>(d);
    const QSize needed(static_cast<int>(r.width() * s), static_cast<int>(r.height() * s));
    if (!pixmap || pixmap->size() != needed || pixmap->devicePixelRatio() != s) {
        pixmap = std::make_unique<QPixmap>(needed);
        pixmap->setDevicePixelRatio(s);
    }
    pixmap->fill(Qt::transparent);

    QPainter widgetPainter(box);
    QPainter pixmapPainter(pixmap.get());
    pixmapPainter.setRenderHint(QPainter::SmoothPixmapTransform);
    QStyleOptionSpinBox option;
    (box->*initOption)(&option);
    option.rect = QRect(0, 0, static_cast<int>(r.width()), static_cast<int>(r.height()));
    QRectF edit = box->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxEditField, nullptr);
    edit.adjust(-1, -1, 1, 1);
    const QColor base = box->palette().color(QPalette::Base);
    pixmapPainter.setPen(base);
    pixmapPainter.setBrush(base);
    pixmapPainter.drawRect(edit);
    box->style()->drawComplexControl(QStyle::CC_SpinBox, &option, &pixmapPainter, box);
    pixmapPainter.end();
    widgetPainter.drawPixmap(r, *pixmap, QRectF(QPointF(0, 0), QSizeF(pixmap->size())));
}

} // namespace AdjustedDetail

// initStyleOption is protected in the spin boxes; these subclasses pass their own.
QtAdjustedSpinBox::QtAdjustedSpinBox(QWidget* parent) : QSpinBox(parent) {}
QtAdjustedSpinBox::~QtAdjustedSpinBox() = default;
void QtAdjustedSpinBox::paintEvent(QPaintEvent*)
{
    AdjustedDetail::paintClippedSpinBox<QSpinBox>(this, pixmap_, &QtAdjustedSpinBox::initStyleOption);
}

QtAdjustedDoubleSpinBox::QtAdjustedDoubleSpinBox(QWidget* parent) : QDoubleSpinBox(parent) {}
QtAdjustedDoubleSpinBox::~QtAdjustedDoubleSpinBox() = default;
void QtAdjustedDoubleSpinBox::paintEvent(QPaintEvent*)
{
    AdjustedDetail::paintClippedSpinBox<QDoubleSpinBox>(this, pixmap_, &QtAdjustedDoubleSpinBox::initStyleOption);
}

QtAdjustedLineEdit::QtAdjustedLineEdit(QWidget* parent) : QLineEdit(parent) {}

void QtAdjustedLineEdit::paintEvent(QPaintEvent* event)
{
    QLineEdit::paintEvent(event);
    if (devicePixelRatioF() != 2.0)
        return;
    QPainter painter(this);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(177, 177, 177, 255), 0.5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawRect(QRectF(rect()).adjusted(0, 0, -0.5, -0.5));
    painter.setPen(QPen(QColor(240, 240, 240, 255), 0.5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -1, -1));
}

QtAdjustedRadioButton::QtAdjustedRadioButton(QWidget* parent) : QRadioButton(parent) {}

void QtAdjustedRadioButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRectF grown = QRectF(option.rect).adjusted(1, 0, 1, 0);
    option.rect = grown.toRect();
    style()->drawControl(QStyle::CE_RadioButton, &option, &painter, this);
}

AdjustedComboBox::AdjustedComboBox(QWidget* parent) : FontStyleComboBox(parent) {}
AdjustedPushButton::AdjustedPushButton(QWidget* parent) : QPushButton(parent) {}
AdjustedPushButton2::AdjustedPushButton2(QWidget* parent) : QPushButton(parent) {}
