#pragma once
// Presents parts of a window's back buffer without swapping (GLX_MESA_copy_sub_buffer). A window
// that presents every frame this way never swaps, so a frame that changed a few rectangles redraws
// and sends only those. Elsewhere (EGL, Wayland, other systems, multisampled surfaces) it reports
// itself unavailable and the window draws and swaps whole frames. GUI thread, with the window's
// context current.
//
// It also moves what the window shows sideways in the display server (a copy of the window onto
// itself), so a view that scrolls sends only its uncovered columns: the software renderer would
// otherwise move those pixels through its shaders twice (a blit within one framebuffer is
// undefined where source and destination overlap). Where part of the moved area was not on
// screen to be copied (covered by another window, or outside the screen), the server says so
// and the window is asked to draw everything again.

#include <QAbstractNativeEventFilter>
#include <QRect>

#include <cstdint>
#include <functional>

class QOpenGLContext;

class SubBufferPresenter final : public QAbstractNativeEventFilter
{
public:
    SubBufferPresenter() = default;
    SubBufferPresenter(const SubBufferPresenter&) = delete;
    SubBufferPresenter& operator=(const SubBufferPresenter&) = delete;
    ~SubBufferPresenter() override;

    // Looks up the GLX entry points once for the context; false when this cannot work with it.
    bool prepare(QOpenGLContext* context);
    bool available() const { return ready; }
    // Copies a top-left-origin device-pixel rectangle of the back buffer to the window.
    void present(const QRect& rect, int framebufferHeight) const;

    // Moves the pixels the window shows in a top-left-origin device-pixel rectangle by dx (left
    // when negative), clipped to the rectangle. What the back buffer holds there is not moved and
    // must not be presented again unless redrawn. False where the server cannot do it here.
    bool scrollOnScreen(const QRect& rect, int dx);
    // Called (on the GUI thread, from the event loop) when a move could not copy everything.
    std::function<void()> onUncopiedArea;
    // Frees the server's resources while the connection is still there.
    void release();

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    using GetCurrentDisplay = void* (*)();
    using GetCurrentDrawable = unsigned long (*)();
    using CopySubBuffer = void (*)(void*, unsigned long, int, int, int, int);
    using QueryExtensionsString = const char* (*)(void*, int);
    using GetCurrentContext = void* (*)();
    using QueryContext = int (*)(void*, void*, int, int*);

    bool ready = false;
    bool looked = false;
    GetCurrentDisplay currentDisplay = nullptr;
    GetCurrentDrawable currentDrawable = nullptr;
    CopySubBuffer copySubBuffer = nullptr;

    // The display server's connection (xcb) and the graphics context the moves use, made at the
    // first move for the window then current.
    void* connection = nullptr;
    std::uint32_t scrollContext = 0;
    std::uint32_t scrolledWindow = 0;
    bool scrollLooked = false;
    bool filtering = false;
};
