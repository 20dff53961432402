/*
 * Keeps one probe result as a settings record of three entries: the environment key, the renderer
 * and the yes or no answer. At start-up the caller builds the key and asks storedAnswer, and on a
 * miss it probes and hands the result to storeAnswer. confirmRenderer then compares the record
 * with a live context and drops it on a mismatch. The presence of the availability entry marks
 * that a record exists.
 */
#include "render/OpenGLCheckCache.h"

#include "foundation/Log.h"
#include "foundation/StoredSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QSettings>
#include <QStringList>

namespace OpenGLCheckCache {

namespace {

// Joins path, size and modification time in milliseconds, so replacing a file changes the key
// without its contents being read. A missing file gives an empty string, which means that a driver
// file appearing or vanishing changes the key too.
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
    // Missing files and unset variables still take their place between the separators, so each
    // part keeps its position in the key.
    return parts.join(QLatin1Char('|'));
}

std::optional<bool> storedAnswer(QSettings& settings, const QString& key)
{
    // A stored "not available" is a real answer and comes back as false; only nullopt asks for a
    // new probe.
    if (!StoredSettings::OpenGLCheckAvailable.isStored(settings) || StoredSettings::OpenGLCheckKey.read(settings) != key)
        return std::nullopt;
    return StoredSettings::OpenGLCheckAvailable.read(settings);
}

void storeAnswer(QSettings& settings, const QString& key, const QString& renderer, bool available)
{
    StoredSettings::OpenGLCheckKey.write(settings, key);
    StoredSettings::OpenGLCheckRenderer.write(settings, renderer);
    StoredSettings::OpenGLCheckAvailable.write(settings, available);
}

bool confirmRenderer(QSettings& settings, const QString& renderer)
{
    // With no record there is nothing to confirm, so this is false without a log line.
    if (!StoredSettings::OpenGLCheckAvailable.isStored(settings))
        return false;
    if (StoredSettings::OpenGLCheckRenderer.read(settings) == renderer)
        return true;
    logPrintf(LogMessage, "The OpenGL renderer changed (%s); the OpenGL check runs again at the next start",
              qUtf8Printable(renderer));
    StoredSettings::OpenGLCheckGroup.remove(settings);
    return false;
}

} // namespace OpenGLCheckCache
