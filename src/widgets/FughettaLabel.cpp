#include "widgets/FughettaLabel.h"

#include "foundation/ScreenScale.h"

#include <QPainter>

FughettaLabel::FughettaLabel(QWidget* parent) : QLabel(parent)
{
    ScreenScale& scale = ScreenScale::instance();
    setFixedSize(static_cast<int>(scale.scaleX(24)), static_cast<int>(scale.scaleY(24)));
}

void FughettaLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QFont font(fontFamily());
    font.setPointSize(24);
    painter.setFont(font);
    painter.setPen(palette().color(foregroundRole()));
    const int w = QFontMetrics(font).boundingRect(text()).width();
    // The baseline on the middle line: the signs stand above it.
    painter.drawText(QPoint((width() - w) / 2, height() / 2), text());
}

MyTooltipLabel::MyTooltipLabel(QWidget* parent) : QLabel(parent, Qt::ToolTip)
{
    setContentsMargins(3, 0, 3, 0);
}
