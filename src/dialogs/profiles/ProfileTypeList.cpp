/*
 * Fills a checkable list widget from a profile and turns its ticks back into a bit mask. No state
 * is held here: a row carries its type number in Qt::UserRole, so later calls read the type from
 * the row, not from its position. The bulk functions block the list's signals, while
 * keepAllSettingsExclusive lets them through.
 */
#include "dialogs/profiles/ProfileTypeList.h"

#include "options/SettingsSchema.h"

#include <QListWidget>
#include <QSignalBlocker>

namespace ProfileTypeListDetail
{
constexpr int allUserSettings = 6;

int typeOf(const QListWidgetItem* item)
{
    return item->data(Qt::UserRole).toInt();
}
} // namespace ProfileTypeListDetail

namespace ProfileTypeList
{
using ProfileTypeListDetail::allUserSettings;
using ProfileTypeListDetail::typeOf;

void fill(QListWidget* list, const std::vector<int>& types, const SettingsSchema& profile)
{
    const QSignalBlocker blocker(list);
    list->clear();
    for (int type : types) {
        QString text = QString::fromStdWString(SettingsSchema::categoryName(type));
        const std::wstring stored = profile.contentDescriptionOf(type);
        if (!stored.empty())
            text += QStringLiteral(": ") + QString::fromStdWString(stored);
        auto* item = new QListWidgetItem(text, list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setData(Qt::UserRole, type);
        item->setCheckState(profile.includes(type) ? Qt::Checked : Qt::Unchecked);
    }
}

int64_t checkedTypes(const QListWidget* list)
{
    int64_t mask = 0;
    for (int row = 0; row < list->count(); ++row) {
        const QListWidgetItem* item = list->item(row);
        const int type = typeOf(item);
        // The range test keeps the 64-bit shift defined. Checked rows of types 3 and 5 give 8 + 32
        // = 40.
        if (item->checkState() == Qt::Checked && type >= 0 && type < 64)
            mask |= int64_t(1) << type;
    }
    return mask;
}

void keepAllSettingsExclusive(QListWidget* list, const QListWidgetItem* item)
{
    // setCheckState below raises itemChanged again for each row it unticks. A handler that calls
    // back in here returns at this test, since that row is now unchecked, so the recursion ends.
    if (!item || item->checkState() != Qt::Checked)
        return;
    const bool all = typeOf(item) == allUserSettings;
    for (int row = 0; row < list->count(); ++row) {
        QListWidgetItem* other = list->item(row);
        if (other == item || other->checkState() != Qt::Checked)
            continue;
        if (all || typeOf(other) == allUserSettings)
            other->setCheckState(Qt::Unchecked);
    }
}

void setAllChecked(QListWidget* list, bool checked)
{
    // Unblocked, a handler calling keepAllSettingsExclusive would untick rows while this loop is
    // still ticking them.
    const QSignalBlocker blocker(list);
    for (int row = 0; row < list->count(); ++row)
        list->item(row)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

} // namespace ProfileTypeList
