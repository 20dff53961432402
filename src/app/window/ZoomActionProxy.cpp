#include "app/window/ZoomActionProxy.h"

#include <QAction>
#include <QEvent>

ZoomActionProxy::ZoomActionProxy(std::function<void()> zoomIn, std::function<void()> zoomOut, QObject* parent)
    : QObject(parent), zoomInAtPointer(std::move(zoomIn)), zoomOutAtPointer(std::move(zoomOut))
{
}

void ZoomActionProxy::install(QAction* zoomIn, QAction* zoomOut)
{
    for (QAction* action : {zoomIn, zoomOut})
        if (action)
            action->installEventFilter(this);
    zoomInAction = zoomIn;
    zoomOutAction = zoomOut;
}

bool ZoomActionProxy::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Shortcut) {
        if (watched == zoomInAction && zoomInAction && zoomInAtPointer) {
            zoomInAtPointer();
            return true;
        }
        if (watched == zoomOutAction && zoomOutAction && zoomOutAtPointer) {
            zoomOutAtPointer();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
