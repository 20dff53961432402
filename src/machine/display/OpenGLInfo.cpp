/*
 * Reads the driver's strings from an OpenGL context, remembers them for other threads and logs a
 * description of the context once per process. Both logOpenGLInfo and probeOpenGLIdentity go
 * through readIdentity, which stores what openGLIdentity later returns. Where no context is
 * current, withOwnContext supplies a temporary one on the GUI thread. The remembered strings and
 * the once-only flag have a mutex each.
 */
#include "machine/display/OpenGLInfo.h"

#include "foundation/Log.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QSurfaceFormat>
#include <QTextStream>
#include <QThread>

#include <mutex>

namespace OpenGLInfoDetail {

// Two mutexes are needed: logOpenGLInfoOnce holds describedMutex while readIdentity locks
// identityMutex, and a single non-recursive mutex would deadlock there.
std::mutex identityMutex;
SystemInfo::OpenGLIdentity identity;
std::mutex describedMutex;
bool described = false;

bool onGuiThread()
{
    // The cast gives null for a console application as well as for none, so both count as not
    // being on the GUI thread.
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

// Indexed by the value of QOpenGLContext::openGLModuleType, so the order matters.
const char* const moduleTypeNames[] = {"Desktop", "GLES 2", "GLES 1"};

// The context that owns these functions must be current. The lock is taken only to store the
// result, not during the driver calls.
SystemInfo::OpenGLIdentity readIdentity(QOpenGLFunctions* gl)
{
    auto glText = [gl](GLenum name) {
        const GLubyte* value = gl->glGetString(name);
        return value ? QString::fromLatin1(reinterpret_cast<const char*>(value)) : QString();
    };
    SystemInfo::OpenGLIdentity read{glText(GL_VENDOR), glText(GL_RENDERER), glText(GL_VERSION)};
    std::lock_guard lock(identityMutex);
    identity = read;
    return read;
}

// Runs the function with a context of the default format current on an offscreen surface, or
// with none current when no context can be made. GUI thread.
template <typename Function>
void withOwnContext(Function function)
{
    // Declared before the context, so it is destroyed after it. Both get the same format, since a
    // context can only be made current on a compatible surface.
    QOffscreenSurface surface;
    surface.setFormat(QSurfaceFormat::defaultFormat());
    surface.create();
    QOpenGLContext context;
    context.setFormat(QSurfaceFormat::defaultFormat());
    const bool made = surface.isValid() && context.create() && context.makeCurrent(&surface);
    // Runs even when no context could be made, so the function has to check for a current one
    // itself.
    function();
    if (made)
        context.doneCurrent();
}

} // namespace OpenGLInfoDetail

namespace SystemInfo {

void logSurfaceFormat(QTextStream& stream, const QSurfaceFormat& format)
{
    stream << "OpenGL version: " << format.majorVersion() << "." << format.minorVersion() << "\n";
    const char* const profiles[] = {"none", "core", "compatibility"};
    const int profile = int(format.profile());
    // The names follow the order of Qt's enum; a value outside the table writes no line instead of
    // reading past its end.
    if (profile >= 0 && profile < 3)
        stream << "Profile: " << profiles[profile] << "\n";
    stream << "Options: ";
    const std::pair<QSurfaceFormat::FormatOption, const char*> options[] = {
        {QSurfaceFormat::DeprecatedFunctions, "deprecated functions (not forward compatible)"},
        {QSurfaceFormat::DebugContext, "debug context"},
        {QSurfaceFormat::StereoBuffers, "stereo buffers"},
    };
    for (const auto& [option, name] : options) {
        if (format.testOption(option))
            stream << name << " ";
    }
    stream << "\n";
    const char* const renderables[] = {"default", "OpenGL", "OpenGL ES"};
    const int renderable = int(format.renderableType());
    // Qt's values here are flags, so OpenVG, with value 4, falls outside the table and its line is
    // left out.
    if (renderable >= 0 && renderable < 3)
        stream << "Renderable type: " << renderables[renderable] << "\n";
    stream << "Depth buffer size:   " << format.depthBufferSize() << "\n";
    stream << "Stencil buffer size: " << format.stencilBufferSize() << "\n";
    stream << "Samples:             " << format.samples() << "\n";
    stream << "Red buffer size:     " << format.redBufferSize() << "\n";
    stream << "Green buffer size:   " << format.greenBufferSize() << "\n";
    stream << "Blue buffer size:    " << format.blueBufferSize() << "\n";
    stream << "Alpha buffer size:   " << format.alphaBufferSize() << "\n";
    stream << "Swap interval:       " << format.swapInterval() << "\n";
}

void logOpenGLInfo()
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context) {
        logError("no valid GL context available for SystemInfo::logOpenGLInfo");
        return;
    }
    QOpenGLFunctions* gl = context->functions();
    const OpenGLIdentity read = OpenGLInfoDetail::readIdentity(gl);
    const GLubyte* shadingText = gl->glGetString(0x8B8C); // GL_SHADING_LANGUAGE_VERSION
    const QString shading = shadingText ? QString::fromLatin1(reinterpret_cast<const char*>(shadingText)) : QString();
    // Stays 0, and is logged as 0, if the driver does not answer.
    GLint maxTextureSize = 0;
    gl->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);

    QString text;
    QTextStream stream(&text, QIODevice::WriteOnly);
    stream << "*** Context information ***\n";
    stream << "Vendor: " << read.vendor << "\n";
    stream << "Renderer: " << read.renderer << "\n";
    stream << "OpenGL version: " << read.version << "\n";
    stream << "GLSL version: " << shading << "\n";
    stream << "Max Texture Size: " << maxTextureSize << "\n";
    stream << "\n*** QSurfaceFormat from context ***\n";
    logSurfaceFormat(stream, context->format());
    stream << "\n*** Qt build information ***\n";
    const int moduleType = int(QOpenGLContext::openGLModuleType());
    stream << "Qt OpenGL configuration: "
           << (moduleType >= 0 && moduleType < 3 ? OpenGLInfoDetail::moduleTypeNames[moduleType] : "") << "\n";
    stream.flush();
    logMessage(text.toUtf8().constData());
}

bool logOpenGLInfoOnce()
{
    const bool current = QOpenGLContext::currentContext() != nullptr;
    // A context of our own needs an offscreen surface, which only the GUI thread can make.
    if (!current && !OpenGLInfoDetail::onGuiThread())
        return false;
    // Held until the block is written: a second caller waits, then finds the flag set and returns
    // false.
    std::lock_guard lock(OpenGLInfoDetail::describedMutex);
    if (OpenGLInfoDetail::described)
        return false;
    // Set before the attempt, so a context that cannot be made uses up the one chance too: the
    // error line is logged once and the call returns true.
    OpenGLInfoDetail::described = true;
    if (current) {
        logOpenGLInfo();
        return true;
    }
    // Without a context logOpenGLInfo writes its error line.
    OpenGLInfoDetail::withOwnContext([] { logOpenGLInfo(); });
    return true;
}

OpenGLIdentity probeOpenGLIdentity()
{
    OpenGLIdentity read;
    if (OpenGLInfoDetail::onGuiThread()) {
        OpenGLInfoDetail::withOwnContext([&read] {
            // Without a context the result stays empty and the strings remembered earlier are not
            // overwritten.
            if (QOpenGLContext* context = QOpenGLContext::currentContext())
                read = OpenGLInfoDetail::readIdentity(context->functions());
        });
    }
    return read;
}

OpenGLIdentity openGLIdentity()
{
    // The copy is made while the lock is held, so a caller never sees strings of two different
    // contexts mixed.
    std::lock_guard lock(OpenGLInfoDetail::identityMutex);
    return OpenGLInfoDetail::identity;
}

} // namespace SystemInfo
