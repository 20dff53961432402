#include "widgets/SettingsCheckBox.h"

#include <QSettings>

SettingsCheckBox::SettingsCheckBox(QWidget* parent) : QCheckBox(parent)
{
}

SettingsCheckBox::~SettingsCheckBox()
{
    store();
}

void SettingsCheckBox::setSettingsKey(const QString& settingsKey, bool defaultValue)
{
    key = settingsKey;
    defaultState = defaultValue;
    // Loading happens before the connection, so showing the stored state writes nothing back.
    if (!key.isEmpty())
        setChecked(QSettings().value(key, defaultValue).toBool());
    if (!connected) {
        connected = true;
        connect(this, &QCheckBox::stateChanged, this, [this](int) { store(); });
    }
}

void SettingsCheckBox::store()
{
    if (!key.isEmpty())
        QSettings().setValue(key, isChecked());
}
