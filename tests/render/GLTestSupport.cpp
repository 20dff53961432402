#include "GLTestSupport.h"

#include "render/ShaderProgramCache.h"

#include <QGuiApplication>
#include <QOpenGLFunctions>
#include <QSurfaceFormat>

GLTestContext::GLTestContext(int w, int h)
    : width(w)
    , height(h)
{
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    surface.setFormat(format);
    surface.create();
    context.setFormat(format);
    // A fixture that fails says which step did, for the test's log.
    if (!surface.isValid())
        qWarning("GL test context: the offscreen surface could not be created");
    if (!context.create()) {
        qWarning("GL test context: no OpenGL 3.3 core context on platform %s", qPrintable(QGuiApplication::platformName()));
        return;
    }
    if (!context.makeCurrent(&surface)) {
        qWarning("GL test context: the context could not be made current on the offscreen surface");
        return;
    }
    fbo = std::make_unique<QOpenGLFramebufferObject>(w, h);
    ok = fbo->bind();
    if (!ok)
        qWarning("GL test context: the %dx%d framebuffer could not be bound", w, h);
}

GLTestContext::~GLTestContext()
{
    // The process-wide GL function tables a test set up were made for this context: they go with
    // it. Kept past it, they would hold Qt's per-context function tables alive for good.
    releaseGLFunctions();
    if (ok) {
        context.makeCurrent(&surface);
        fbo.reset();
        context.doneCurrent();
    }
}

void GLTestContext::clear()
{
    QOpenGLFunctions* f = context.functions();
    f->glViewport(0, 0, width, height);
    f->glClearColor(0, 0, 0, 1);
    f->glClear(GL_COLOR_BUFFER_BIT);
}

QImage GLTestContext::read() const
{
    return fbo->toImage();
}
