#include "app/cmdline/WebLinkSetting.h"

#include "foundation/StoredSettings.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTextStream>

bool setWebLinksEnabled(bool enable, QTextStream& out)
{
    // The user-scope store falls back to these values, so every user of the machine sees them.
    QSettings system(QSettings::NativeFormat, QSettings::SystemScope, QCoreApplication::organizationName(),
                     QCoreApplication::applicationName());
    bool written = system.isWritable();
    if (written) {
        StoredSettings::EnableWebLinks.write(system, enable);
        system.sync();
        written = system.status() == QSettings::NoError;
    }
    if (written)
        out << QStringLiteral("Opening weblinks was ") << (enable ? QStringLiteral("enabled") : QStringLiteral("disabled"));
    else
        out << QStringLiteral("Enabling/disabling weblinks requires admin rights.");
    out << '\n';
    out.flush();
    return written;
}
