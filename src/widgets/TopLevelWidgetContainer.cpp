#include "widgets/TopLevelWidgetContainer.h"

#include <QResizeEvent>

TopLevelWidgetContainer::TopLevelWidgetContainer(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setFocusPolicy(Qt::NoFocus);
}

void TopLevelWidgetContainer::setWidget(QWidget* w)
{
    contained = w;
    if (w) {
        w->setParent(this);
        w->setGeometry(rect());
    }
}

void TopLevelWidgetContainer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (contained)
        contained->resize(event->size());
}
