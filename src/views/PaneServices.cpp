#include "views/PaneServices.h"

namespace PaneServicesDetail {
PaneServices* installedServices = nullptr;
}

PaneServices::~PaneServices()
{
    if (PaneServicesDetail::installedServices == this)
        PaneServicesDetail::installedServices = nullptr;
}

PaneServices* PaneServices::installed()
{
    return PaneServicesDetail::installedServices;
}

void PaneServices::install(PaneServices* services)
{
    PaneServicesDetail::installedServices = services;
}

void PaneServicesCall::showContextMenu(int kind, const QPoint& globalPosition, OpenGLChildWindow* pane)
{
    if (PaneServices* s = PaneServices::installed())
        s->showContextMenu(kind, globalPosition, pane);
}

void PaneServicesCall::setCursor(int kind)
{
    if (PaneServices* s = PaneServices::installed())
        s->setCursor(kind);
}
