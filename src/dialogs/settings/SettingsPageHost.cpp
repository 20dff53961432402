#include "dialogs/settings/SettingsPageHost.h"

namespace SettingsPageHostDetail {
SettingsPageHost* current = nullptr;
}

SettingsPageHost* SettingsPageHost::installed()
{
    return SettingsPageHostDetail::current;
}

void SettingsPageHost::install(SettingsPageHost* host)
{
    SettingsPageHostDetail::current = host;
}
