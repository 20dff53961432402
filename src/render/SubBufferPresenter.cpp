/*
 * Shows part of a frame by copying a rectangle of the back buffer to the window through a GLX
 * extension, instead of swapping. prepare() looks up the functions and decides once whether this
 * works here; until it has succeeded, present() does nothing. Both need the context to be current,
 * since display and drawable are those of the current context.
 */
#include "render/SubBufferPresenter.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QtGui/qopenglcontext_platform.h>

namespace {

// GLX_SCREEN (GLX 1.3); the X headers stay out of this library because their macros clash with
// Qt names in a unity build.
constexpr int GlxScreen = 0x800C;

// Compares whole entries, because one extension name can be the beginning of another.
bool hasGlxExtension(const char* list, const char* name)
{
    if (!list)
        return false;
    const QByteArray all(list);
    for (const QByteArray& entry : all.split(' '))
        if (entry == name)
            return true;
    return false;
}

} // namespace

bool SubBufferPresenter::prepare(QOpenGLContext* context)
{
    if (looked)
        return ready;
    // Set before the checks so that a refusal is remembered too; later calls repeat the first
    // answer, whatever context they pass.
    looked = true;
#if QT_CONFIG(xcb_glx_plugin)
    if (!context || QGuiApplication::platformName() != QLatin1String("xcb")
        || !context->nativeInterface<QNativeInterface::QGLXContext>())
        return false;
    // A multisampled back buffer is resolved by a swap; a copied part of it would not be.
    if (context->format().samples() > 1)
        return false;
    auto resolve = [context](const char* name) { return context->getProcAddress(name); };
    currentDisplay = reinterpret_cast<GetCurrentDisplay>(resolve("glXGetCurrentDisplay"));
    currentDrawable = reinterpret_cast<GetCurrentDrawable>(resolve("glXGetCurrentDrawable"));
    copySubBuffer = reinterpret_cast<CopySubBuffer>(resolve("glXCopySubBufferMESA"));
    auto extensions = reinterpret_cast<QueryExtensionsString>(resolve("glXQueryExtensionsString"));
    auto currentContext = reinterpret_cast<GetCurrentContext>(resolve("glXGetCurrentContext"));
    auto queryContext = reinterpret_cast<QueryContext>(resolve("glXQueryContext"));
    if (!currentDisplay || !currentDrawable || !copySubBuffer || !extensions || !currentContext || !queryContext)
        return false;
    void* display = currentDisplay();
    void* native = currentContext();
    int screen = 0;
    if (!display || !native || queryContext(display, native, GlxScreen, &screen) != 0)
        return false;
    // A resolved address alone does not prove support, as GLX may return one for a function the
    // screen lacks.
    ready = hasGlxExtension(extensions(display, screen), "GLX_MESA_copy_sub_buffer");
#else
    (void)context;
#endif
    return ready;
}

void SubBufferPresenter::present(const QRect& rect, int framebufferHeight) const
{
    if (!ready || rect.isEmpty())
        return;
    // GLX counts y from the bottom, QRect from the top: in a framebuffer 600 high, a rectangle at
    // y = 100 with height 50 starts at 450.
    copySubBuffer(currentDisplay(), currentDrawable(), rect.x(), framebufferHeight - rect.y() - rect.height(),
                  rect.width(), rect.height());
}
