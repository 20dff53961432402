#pragma once
// What the machine's description asks of the display: its screens and the OpenGL driver. The
// program installs the desktop's probe (machine/display/DesktopDisplayProbe.h) at start-up;
// without one the log and the report say that the display was not described.

#include <QRect>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

namespace SystemInfo {

// What the last described OpenGL context reported; empty texts before any.
struct OpenGLIdentity
{
    QString vendor;
    QString renderer;
    QString version;
};

} // namespace SystemInfo

// One screen as the platform reports it; sizes and positions in device-independent pixels.
struct ScreenDescription
{
    QString name;
    qreal devicePixelRatio = 1;
    qreal logicalDotsPerInchX = 0;
    qreal logicalDotsPerInchY = 0;
    qreal physicalDotsPerInchX = 0;
    qreal physicalDotsPerInchY = 0;
    QSizeF physicalSize; // millimetres
    QSize virtualSize;
    QSize availableSize;
    QSize size;
    QRect geometry;
    qreal refreshRate = 0;
    int depth = 0;
};

class DisplayProbe
{
public:
    virtual ~DisplayProbe() = default;
    // The screens in the platform's order; nullopt when the process has no GUI application to
    // ask. GUI thread.
    virtual std::optional<std::vector<ScreenDescription>> screens() = 0;
    // Logs the OpenGL context block once per process (a view may have done so already); true
    // when this call logged. GUI thread.
    virtual bool logOpenGLInfoOnce() = 0;
    // The driver's strings of the context the program described, else of a context of the
    // probe's own (GUI thread only); empty texts when none can be had. Any thread.
    virtual SystemInfo::OpenGLIdentity openGLIdentity() = 0;
};

// The installed probe, or null. The probe must outlive its installation.
DisplayProbe* displayProbe();
void setDisplayProbe(DisplayProbe* probe);
