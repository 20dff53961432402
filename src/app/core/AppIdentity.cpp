#include "app/core/AppIdentity.h"

#include "foundation/StoredSettings.h"

#include <QCoreApplication>

namespace AppIdentity {

void setApplicationNames()
{
    QCoreApplication::setApplicationName(QString::fromLatin1(productName));
    QCoreApplication::setOrganizationName(QString::fromLatin1(organizationName));
    QCoreApplication::setOrganizationDomain(QString::fromLatin1(organizationDomain));
}

bool readUseAngleSetting()
{
    return StoredSettings::UseAngle.read();
}

void writeUseAngleSetting(bool on)
{
    StoredSettings::UseAngle.write(on);
}

} // namespace AppIdentity
