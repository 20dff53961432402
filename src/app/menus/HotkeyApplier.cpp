#include "app/menus/HotkeyApplier.h"

#include "options/CommandIds.h"

#include <QAction>
#include <QList>

QKeySequence HotkeyApplier::apply(const HotkeyTable::HotkeyTableInstance& table, const Hooks& hooks)
{
    QKeySequence screenshotKey;
    for (int row = 0; row < HotkeyTable::RowCount; ++row) {
        const bool inProfileRange =
            row >= HotkeyTable::FirstProfileRow && row < HotkeyTable::FirstProfileRow + HotkeyTable::ProfileRowCount;
        // A profile row counts only while it is bound to a known profile; otherwise its action
        // keeps no key, so a key given to another command is not held twice.
        bool profileRow = false;
        if (inProfileRange) {
            const std::wstring name = table.profileNameOfRow(row);
            profileRow = !name.empty() && (!hooks.profileKnown || hooks.profileKnown(name));
        }
        if (row == 11)
            screenshotKey = table.key(row, 0);

        const int command = table.rowCommand[static_cast<size_t>(row)];
        if (command < 0 || command >= CommandCount || !hooks.actionById)
            continue;
        QAction* action = hooks.actionById(command);
        if (!action)
            continue;

        QList<QKeySequence> sequences;
        for (int column = 0; column < HotkeyTable::ColumnCount && (profileRow || !inProfileRange); ++column) {
            const QKeySequence& key = table.key(row, column);
            if (key.isEmpty())
                break;
            sequences << key;
        }
        // Exactly the row's keys: a key removed from the row leaves the action at once, or two
        // actions would share it and Qt would fire neither.
        action->setShortcuts(sequences);

        if (profileRow) {
            action->setData(row);
            if (hooks.connectProfileRow)
                hooks.connectProfileRow(action, row);
        }
    }
    return screenshotKey;
}

QString HotkeyApplier::plainText(const QString& text)
{
    QString plain = text;
    plain.remove(QLatin1Char('&'));
    plain.remove(QStringLiteral("..."));
    return plain;
}
