// Looks at another process's top-level window on the X display the tests run on: finds it by the
// process id the window carries, reads its pixels, and asks it to close as a window manager would.
// Only for program-level tests; nothing here works without an X display.
#pragma once

#include <QImage>

#include <cstdint>
#include <memory>

class X11WindowProbe
{
public:
    // On the display the environment names, or on the given one (":5").
    explicit X11WindowProbe(const char* display = nullptr);
    ~X11WindowProbe();
    X11WindowProbe(const X11WindowProbe&) = delete;
    X11WindowProbe& operator=(const X11WindowProbe&) = delete;

    // False when no X display could be reached.
    bool connected() const;
    // The largest shown top-level window of the process; 0 when it has none.
    std::uint32_t findWindow(std::int64_t pid) const;
    // The window's pixels as they are on the display (null on failure).
    QImage grab(std::uint32_t window) const;
    // Sends the window the close request of the window-manager protocol.
    bool requestClose(std::uint32_t window) const;

private:
    struct Connection;
    std::unique_ptr<Connection> x;
};
