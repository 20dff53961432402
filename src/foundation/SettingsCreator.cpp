#include "foundation/SettingsCreator.h"

#include <QSettings>

SettingsCreator::~SettingsCreator() = default;

QSettings* SettingsCreator::createSettings()
{
    return new QSettings(QSettings::NativeFormat, QSettings::SystemScope, QStringLiteral("Kelmar Software"),
                         QStringLiteral("Quorindel"));
}

QSettings* SettingsCreator::createDefaultSettings()
{
    return new QSettings();
}

bool SettingsCreator::isWritable(QSettings* settings)
{
    return settings && settings->isWritable();
}

SettingsCreator& settingsCreator()
{
    static SettingsCreator creator;
    return creator;
}
