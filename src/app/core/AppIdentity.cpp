#include "app/core/AppIdentity.h"

#include <QCoreApplication>
#include <QSettings>

namespace AppIdentity {

void setApplicationNames()
{
    QCoreApplication::setApplicationName(QString::fromLatin1(productName));
    QCoreApplication::setOrganizationName(QString::fromLatin1(organizationName));
    QCoreApplication::setOrganizationDomain(QString::fromLatin1(organizationDomain));
}

bool readUseAngleSetting()
{
    QSettings settings;
    return settings.value(QStringLiteral("useANGLE"), false).toBool();
}

void writeUseAngleSetting(bool on)
{
    QSettings settings;
    settings.setValue(QStringLiteral("useANGLE"), on);
}

} // namespace AppIdentity
