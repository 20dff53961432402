#include "machine/TaskbarPin.h"

#include "foundation/Log.h"
#include "foundation/StoredSettings.h"

void requestTaskbarPin()
{
    if (!StoredSettings::RequestTaskbarPin.read())
        return;
    // The flag goes (and reaches the file) before anything else, so that the request is answered
    // once per flag.
    StoredSettings::RequestTaskbarPin.remove();
    logWarning("Taskbar pinning is not supported on this system; the pin request was dropped");
}
