#pragma once
// The rows of the toolbar's profile selector: a "Settings Profiles" header, the settings profiles
// grouped under category header rows, and "Manage Profiles" last. Short-lived: the window fills
// its combo through one, keeps the row names and turns an activated row back into a profile with
// them. GUI thread only.

#include "options/SettingsSchema.h"

#include <string>
#include <vector>

class QComboBox;

class ProfileList
{
public:
    // Fills combo (signals blocked) from manager; the current profile's row becomes current, the
    // first profile row when there is none. The rows stay after this object is gone.
    ProfileList(QComboBox* combo, const SettingsSchemaManager& manager);

    // One entry per row after the first: a header's category text or a profile's name.
    const std::vector<std::wstring>& rowNames() const { return m_rowNames; }

    // The profile of combo's current row in manager, or null (a header row, "Manage Profiles", or
    // a profile that has left manager since the rows were filled). manage tells that "Manage
    // Profiles" was chosen; row gets the current row unless it is a header row.
    static SettingsSchema* schemaAtRow(const std::vector<std::wstring>& rowNames, const QComboBox* combo,
                                       SettingsSchemaManager& manager, bool& manage, int& row);

private:
    std::vector<std::wstring> m_rowNames;
};
