#pragma once
// A check box whose state lives in the Qt settings store under a key: read when the key is
// given, written on every change and once more when the box goes away. Without a key it never
// touches the store. GUI thread only.

#include "foundation/StoredSettings.h"

#include <QCheckBox>
#include <QString>

class SettingsCheckBox : public QCheckBox
{
    Q_OBJECT
public:
    explicit SettingsCheckBox(QWidget* parent = nullptr);
    ~SettingsCheckBox() override;

    // Shows the stored state under key (its default when absent) without writing it back, then
    // stores every later change. A key with an empty path is no key.
    void setSettingsKey(const StoredSettings::Key<bool>& key);
    const QString& settingsKey() const { return key.path(); }
    bool defaultValue() const { return key.defaultValue(); }

private:
    void store();

    StoredSettings::Key<bool> key{QString(), true};
    bool connected = false;
};
