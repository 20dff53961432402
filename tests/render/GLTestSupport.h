#pragma once
// An OpenGL 3.3 core context on an offscreen surface with a framebuffer to draw into and read
// back. Tests skip nothing: without a context the fixture fails.

#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>

#include <memory>

struct GLTestContext
{
    GLTestContext(int width, int height);
    ~GLTestContext();
    bool valid() const { return ok; }
    // Clears the framebuffer to opaque black and sets the viewport to it.
    void clear();
    QImage read() const;

    QOffscreenSurface surface;
    QOpenGLContext context;
    std::unique_ptr<QOpenGLFramebufferObject> fbo;
    int width;
    int height;
    bool ok = false;
};
