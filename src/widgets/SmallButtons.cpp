#include "widgets/SmallButtons.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QStyleOptionToolButton>

CircularButton::CircularButton(QWidget* parent)
    : QToolButton(parent)
{
    setStyleSheet(QStringLiteral("background:transparent;"));
}

void CircularButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QSize s = iconSize();
    int x = width() / 2 - s.width() / 2;
    int y = height() / 2 - s.height() / 2;
    QIcon::Mode mode = QIcon::Normal;
    if (isDown()) {
        QStyleOptionToolButton option;
        option.initFrom(this);
        x += style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this);
        y += style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this);
        mode = QIcon::Selected;
    } else if (underMouse()) {
        mode = QIcon::Selected;
    }
    painter.drawPixmap(x, y, icon().pixmap(s, mode, QIcon::Off));
}

namespace SmallButtonsDetail {

void paintBranch(QToolButton* button, bool open, bool hovered)
{
    QPainter painter(button);
    QStyleOption option(1);
    option.rect = button->rect();
    option.palette = button->palette();
    option.state = QStyle::State_Children;
    if (open)
        option.state |= QStyle::State_Open;
    if (hovered)
        option.state |= QStyle::State_MouseOver;
    button->style()->drawPrimitive(QStyle::PE_IndicatorBranch, &option, &painter, nullptr);
}

} // namespace SmallButtonsDetail

DownArrowButton::DownArrowButton(QWidget* parent)
    : QToolButton(parent)
{
}

void DownArrowButton::paintEvent(QPaintEvent*)
{
    SmallButtonsDetail::paintBranch(this, true, hovered_);
}

// Only the flag changes; the highlight shows at the next repaint.
void DownArrowButton::enterEvent(QEnterEvent*) { hovered_ = true; }
void DownArrowButton::leaveEvent(QEvent*) { hovered_ = false; }

RightArrowButton::RightArrowButton(QWidget* parent)
    : QToolButton(parent)
{
}

void RightArrowButton::paintEvent(QPaintEvent*)
{
    SmallButtonsDetail::paintBranch(this, false, hovered_);
}

void RightArrowButton::enterEvent(QEnterEvent*) { hovered_ = true; }
void RightArrowButton::leaveEvent(QEvent*) { hovered_ = false; }

ClickableLabel::ClickableLabel(QWidget* parent)
    : QLabel(parent)
{
}

void ClickableLabel::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    emit clicked();
}

void ClickableLabel::enterEvent(QEnterEvent* event)
{
    setStyleSheet(QStringLiteral("QLabel { text-decoration: underline; }"));
    QLabel::enterEvent(event);
}

void ClickableLabel::leaveEvent(QEvent* event)
{
    setStyleSheet(QStringLiteral("QLabel { color: black; }"));
    QLabel::leaveEvent(event);
}
