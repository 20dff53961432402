#include "machine/TaskbarPin.h"

#include "foundation/Log.h"

#include <QSettings>

void requestTaskbarPin()
{
    const QString key = QStringLiteral("RequestTaskbarPin");
    if (!QSettings().value(key, false).toBool())
        return;
    // The flag goes before anything else, so that the request is answered once per flag.
    {
        QSettings settings;
        settings.remove(key);
        settings.sync();
    }
    logWarning("Taskbar pinning is not supported on this system; the pin request was dropped");
}
