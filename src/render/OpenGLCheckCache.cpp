#include "render/OpenGLCheckCache.h"

#include "foundation/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QSettings>
#include <QStringList>

namespace OpenGLCheckCache {

namespace {

const QString kKey = QStringLiteral("OpenGLCheck/Key");
const QString kRenderer = QStringLiteral("OpenGLCheck/Renderer");
const QString kAvailable = QStringLiteral("OpenGLCheck/Available");

QString fileStamp(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QString();
    return QStringLiteral("%1:%2:%3").arg(path).arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch());
}

} // namespace

QString environmentKey()
{
    QStringList parts;
    parts << QCoreApplication::applicationVersion() << QGuiApplication::platformName();
    // Variables through which a user or a session picks another driver or version.
    for (const char* name : {"LIBGL_ALWAYS_SOFTWARE", "LIBGL_ALWAYS_INDIRECT", "GALLIUM_DRIVER",
                             "MESA_LOADER_DRIVER_OVERRIDE", "MESA_GL_VERSION_OVERRIDE", "__GLX_VENDOR_LIBRARY_NAME",
                             "__EGL_VENDOR_LIBRARY_FILENAMES", "QT_XCB_GL_INTEGRATION", "QT_OPENGL", "DISPLAY",
                             "WAYLAND_DISPLAY"})
        parts << QString::fromLatin1(name) + QLatin1Char('=') + qEnvironmentVariable(name);
    // An updated driver package changes these files.
    const QString libraries = QLibraryInfo::path(QLibraryInfo::LibrariesPath);
    for (const char* file : {"dri", "libGLX_mesa.so.0", "libGLX_nvidia.so.0", "libGL.so.1", "libEGL_mesa.so.0",
                             "libEGL_nvidia.so.0"})
        parts << fileStamp(QDir(libraries).filePath(QString::fromLatin1(file)));
    return parts.join(QLatin1Char('|'));
}

std::optional<bool> storedAnswer(QSettings& settings, const QString& key)
{
    if (!settings.contains(kAvailable) || settings.value(kKey).toString() != key)
        return std::nullopt;
    return settings.value(kAvailable).toBool();
}

void storeAnswer(QSettings& settings, const QString& key, const QString& renderer, bool available)
{
    settings.setValue(kKey, key);
    settings.setValue(kRenderer, renderer);
    settings.setValue(kAvailable, available);
}

bool confirmRenderer(QSettings& settings, const QString& renderer)
{
    if (!settings.contains(kAvailable))
        return false;
    if (settings.value(kRenderer).toString() == renderer)
        return true;
    logPrintf(LogMessage, "The OpenGL renderer changed (%s); the OpenGL check runs again at the next start",
              qUtf8Printable(renderer));
    settings.remove(QStringLiteral("OpenGLCheck"));
    return false;
}

} // namespace OpenGLCheckCache
