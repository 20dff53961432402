#include "render/SubBufferPresenter.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QtGui/qguiapplication_platform.h>
#include <QtGui/qopenglcontext_platform.h>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#include <xcb/xproto.h>
#endif

namespace {

// GLX_SCREEN (GLX 1.3); the X headers stay out of this library because their macros clash with
// Qt names in a unity build.
constexpr int GlxScreen = 0x800C;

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
    copySubBuffer(currentDisplay(), currentDrawable(), rect.x(), framebufferHeight - rect.y() - rect.height(),
                  rect.width(), rect.height());
}

SubBufferPresenter::~SubBufferPresenter()
{
    release();
}

void SubBufferPresenter::release()
{
#if QT_CONFIG(xcb)
    if (filtering) {
        if (QCoreApplication* application = QCoreApplication::instance())
            application->removeNativeEventFilter(this);
        filtering = false;
    }
    if (scrollContext && connection && QGuiApplication::instance()) {
        xcb_free_gc(static_cast<xcb_connection_t*>(connection), scrollContext);
        xcb_flush(static_cast<xcb_connection_t*>(connection));
    }
#endif
    scrollContext = 0;
    scrolledWindow = 0;
    connection = nullptr;
    scrollLooked = false;
}

bool SubBufferPresenter::scrollOnScreen(const QRect& rect, int dx)
{
#if QT_CONFIG(xcb)
    if (!ready)
        return false;
    const auto window = static_cast<std::uint32_t>(currentDrawable());
    if (scrollLooked && window != scrolledWindow)
        release();
    if (!scrollLooked) {
        scrollLooked = true;
        auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        auto* xcb = x11 ? x11->connection() : nullptr;
        if (!xcb || !window)
            return false;
        connection = xcb;
        scrolledWindow = window;
        scrollContext = xcb_generate_id(xcb);
        // The server reports the parts it could not copy (GraphicsExpose), or that all was copied.
        const std::uint32_t exposures = 1;
        xcb_create_gc(xcb, scrollContext, window, XCB_GC_GRAPHICS_EXPOSURES, &exposures);
        QCoreApplication::instance()->installNativeEventFilter(this);
        filtering = true;
    }
    if (!scrollContext)
        return false;
    const QRect source = rect.intersected(rect.translated(-dx, 0));
    if (source.isEmpty())
        return true;
    auto* xcb = static_cast<xcb_connection_t*>(connection);
    xcb_copy_area(xcb, scrolledWindow, scrolledWindow, scrollContext, static_cast<std::int16_t>(source.x()),
                  static_cast<std::int16_t>(source.y()), static_cast<std::int16_t>(source.x() + dx),
                  static_cast<std::int16_t>(source.y()), static_cast<std::uint16_t>(source.width()),
                  static_cast<std::uint16_t>(source.height()));
    xcb_flush(xcb);
    return true;
#else
    (void)rect;
    (void)dx;
    return false;
#endif
}

bool SubBufferPresenter::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
#if QT_CONFIG(xcb)
    if (!scrollContext || eventType != QByteArrayLiteral("xcb_generic_event_t"))
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & 0x7f) {
    case XCB_GRAPHICS_EXPOSURE: {
        const auto* exposure = static_cast<const xcb_graphics_exposure_event_t*>(message);
        if (exposure->drawable != scrolledWindow)
            return false;
        // Moves issued since may have carried the uncopied part further: the whole window is
        // drawn again, once for the whole series (count is the number still to come).
        if (exposure->count == 0 && onUncopiedArea)
            onUncopiedArea();
        return true;
    }
    case XCB_NO_EXPOSURE:
        return static_cast<const xcb_no_exposure_event_t*>(message)->drawable == scrolledWindow;
    default:
        return false;
    }
#else
    (void)eventType;
    (void)message;
    return false;
#endif
}
