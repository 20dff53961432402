#include "widgets/SettingsCheckBox.h"

SettingsCheckBox::SettingsCheckBox(QWidget* parent) : QCheckBox(parent)
{
}

SettingsCheckBox::~SettingsCheckBox()
{
    store();
}

void SettingsCheckBox::setSettingsKey(const StoredSettings::Key<bool>& settingsKey)
{
    key = settingsKey;
    // Loading happens before the connection, so showing the stored state writes nothing back.
    if (!key.path().isEmpty())
        setChecked(key.read());
    if (!connected) {
        connected = true;
        connect(this, &QCheckBox::stateChanged, this, [this](int) { store(); });
    }
}

void SettingsCheckBox::store()
{
    if (!key.path().isEmpty())
        key.write(isChecked());
}
