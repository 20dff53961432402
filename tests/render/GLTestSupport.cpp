#include "GLTestSupport.h"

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
    if (!context.create() || !context.makeCurrent(&surface))
        return;
    fbo = std::make_unique<QOpenGLFramebufferObject>(w, h);
    ok = fbo->bind();
}

GLTestContext::~GLTestContext()
{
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
