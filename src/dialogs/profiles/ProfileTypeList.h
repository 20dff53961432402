#pragma once
// The list of setting types that both profile dialogs show: one checkable row per offered type,
// its label followed by what the profile stores of it, with "All user settings" exclusive of
// every other type. GUI thread only.

#include <cstdint>
#include <vector>

class QListWidget;
class QListWidgetItem;
class SettingsSchema;

namespace ProfileTypeList
{
// Replaces the rows (the list's signals blocked): one per type in that order, checked when the
// profile includes it; Qt::UserRole holds the type.
void fill(QListWidget* list, const std::vector<int>& types, const SettingsSchema& profile);
// Bit t for every checked row of type t.
int64_t checkedTypes(const QListWidget* list);
// After item changed: a checked "All user settings" unchecks every other row, any other checked
// row unchecks "All user settings".
void keepAllSettingsExclusive(QListWidget* list, const QListWidgetItem* item);
// Checks or unchecks every row, the list's signals blocked.
void setAllChecked(QListWidget* list, bool checked);
} // namespace ProfileTypeList
