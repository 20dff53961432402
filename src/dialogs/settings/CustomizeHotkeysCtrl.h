#pragma once
// The shortcut grid: every command that can carry keys, grouped under the menus, one key line per
// shortcut, and a group of lines for the settings profiles a key can select. Lines are bound to
// the slots of a working copy of the hotkey profile. A key that another command holds (also a
// command the grid does not show) is moved only when the user agrees; otherwise the line keeps
// the key it had. GUI thread only.

#include "options-gui/HotkeyTable.h"
#include "widgets/propertygrid/CustomizeUIPropertyCtrl.h"

#include <QHash>
#include <QString>

class CustomizeHotkeysCtrl : public CustomizeUIPropertyCtrl
{
    Q_OBJECT

public:
    // The tag kind of key lines; their index is row * 10 + slot.
    static constexpr int16_t KeySequenceKind = 4;

    explicit CustomizeHotkeysCtrl(QWidget* parent = nullptr);
    ~CustomizeHotkeysCtrl() override;

    // Rebuilds the grid from a copy of the profile; reports nothing.
    void setHotkeySchema(const HotkeySchema& schema);
    // Takes every line into the working copy and copies it (table and flags) into out.
    void storeHotkeySchema(HotkeySchema& out);
    // Another, empty line for the command of the current line, below it.
    void addKey();
    // Empties the current line and removes one surplus empty line of the same command.
    void clearKey();

    // Rows that are never shown; their keys still count when a key is checked for duplicates.
    static bool isHiddenRow(int row);
    const HotkeySchema& workingSchema() const { return working; }
    // The key line of a row and slot; null when it has none.
    QtVariantProperty* keyLine(int row, int slot) const;

public:
    void OnPropertyChanged(QtProperty* property, const QVariant& value) override;

private:
    QtVariantProperty* addKeyProperty(QtProperty* group, int row, int slot, QtProperty* after, const QString& label);
    void addProfileRows(QtProperty* group);
    QString lineLabel(int row) const;
    void setSilently(QtProperty* line, const QKeySequence& key);

    HotkeySchema working;
    QHash<QString, QtProperty*> keyIndex;
    QHash<QtProperty*, IAbstractPropertyDataBinding*> bindingOf;
};
