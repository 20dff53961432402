#pragma once
// A check box whose state lives in the Qt settings store under a key: read when the key is
// given, written on every change and once more when the box goes away. Without a key it never
// touches the store. GUI thread only.

#include <QCheckBox>
#include <QString>

class SettingsCheckBox : public QCheckBox
{
    Q_OBJECT
public:
    explicit SettingsCheckBox(QWidget* parent = nullptr);
    ~SettingsCheckBox() override;

    // Shows the stored state under key (defaultValue when absent) without writing it back, then
    // stores every later change.
    void setSettingsKey(const QString& key, bool defaultValue);
    const QString& settingsKey() const { return key; }
    bool defaultValue() const { return defaultState; }

private:
    void store();

    QString key;
    bool defaultState = true;
    bool connected = false;
};
