#pragma once
// Presents parts of a window's back buffer without swapping (GLX_MESA_copy_sub_buffer). A window
// that presents every frame this way never swaps, so a frame that changed a few rectangles redraws
// and sends only those. Elsewhere (EGL, Wayland, other systems, multisampled surfaces) it reports
// itself unavailable and the window draws and swaps whole frames. GUI thread, with the window's
// context current.

#include <QRect>

class QOpenGLContext;

class SubBufferPresenter final
{
public:
    SubBufferPresenter() = default;
    SubBufferPresenter(const SubBufferPresenter&) = delete;
    SubBufferPresenter& operator=(const SubBufferPresenter&) = delete;

    // Looks up the GLX entry points once for the context; false when this cannot work with it.
    bool prepare(QOpenGLContext* context);
    bool available() const { return ready; }
    // Copies a top-left-origin device-pixel rectangle of the back buffer to the window.
    void present(const QRect& rect, int framebufferHeight) const;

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
};
