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

TreeBranchButton::TreeBranchButton(bool open, QWidget* parent)
    : QToolButton(parent)
    , open_(open)
{
}

void TreeBranchButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOption option(1);
    option.rect = rect();
    option.palette = palette();
    option.state = QStyle::State_Children;
    if (open_)
        option.state |= QStyle::State_Open;
    if (hovered_)
        option.state |= QStyle::State_MouseOver;
    style()->drawPrimitive(QStyle::PE_IndicatorBranch, &option, &painter, nullptr);
}

void TreeBranchButton::enterEvent(QEnterEvent*) { hovered_ = true; }
void TreeBranchButton::leaveEvent(QEvent*) { hovered_ = false; }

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
