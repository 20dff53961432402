/*
 * Copies the properties of Qt's screens into plain descriptions and passes OpenGL questions on to
 * SystemInfo, probing for the driver's strings only when none are remembered.
 */
#include "machine/display/DesktopDisplayProbe.h"

#include "machine/display/OpenGLInfo.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

std::optional<std::vector<ScreenDescription>> DesktopDisplayProbe::screens()
{
    // No value means there is no GUI application, or no application at all; an empty list means
    // there is one but it has no screens.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return std::nullopt;
    std::vector<ScreenDescription> described;
    for (QScreen* screen : QGuiApplication::screens()) {
        if (!screen)
            continue;
        ScreenDescription d;
        d.name = screen->name();
        d.devicePixelRatio = screen->devicePixelRatio();
        d.logicalDotsPerInchX = screen->logicalDotsPerInchX();
        d.logicalDotsPerInchY = screen->logicalDotsPerInchY();
        d.physicalDotsPerInchX = screen->physicalDotsPerInchX();
        d.physicalDotsPerInchY = screen->physicalDotsPerInchY();
        d.physicalSize = screen->physicalSize();
        d.virtualSize = screen->virtualSize();
        d.availableSize = screen->availableSize();
        d.size = screen->size();
        d.geometry = screen->geometry();
        d.refreshRate = screen->refreshRate();
        d.depth = screen->depth();
        described.push_back(d);
    }
    return described;
}

bool DesktopDisplayProbe::logOpenGLInfoOnce()
{
    return SystemInfo::logOpenGLInfoOnce();
}

SystemInfo::OpenGLIdentity DesktopDisplayProbe::openGLIdentity()
{
    // Before any view has described a context, the GUI thread asks one of its own.
    SystemInfo::OpenGLIdentity gl = SystemInfo::openGLIdentity();
    // An empty vendor marks that nothing has been read yet. A successful probe is remembered, so
    // later calls skip it; off the GUI thread the probe returns empty texts.
    if (gl.vendor.isEmpty())
        gl = SystemInfo::probeOpenGLIdentity();
    return gl;
}

DesktopDisplayProbe& desktopDisplayProbe()
{
    static DesktopDisplayProbe probe;
    return probe;
}
