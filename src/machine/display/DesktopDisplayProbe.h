#pragma once
// The desktop's display (QGuiApplication's screens, Qt's OpenGL) as the machine's display probe.

#include "machine/DisplayProbe.h"

class DesktopDisplayProbe final : public DisplayProbe
{
public:
    std::optional<std::vector<ScreenDescription>> screens() override;
    bool logOpenGLInfoOnce() override;
    SystemInfo::OpenGLIdentity openGLIdentity() override;
};

// The process's one desktop display probe, for setDisplayProbe.
DesktopDisplayProbe& desktopDisplayProbe();
