#pragma once
// Settings profiles as files of their own (".qmwp"): exporting the current profile of a profile
// list, and importing such a file into a list, where a profile that is already there (the same
// identity tag) is selected instead of added. Also the order in which the profile dialogs offer
// the setting types. GUI thread only.

#include "options/SettingsSchema.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ProfileExchange
{
// Exchange files are written by this program and are a few hundred kilobytes at most; larger
// files are refused before they are read, since they come from other people.
inline constexpr int64_t maxFileBytes = 16 * 1024 * 1024;

// The setting types in the order of the profile manager's list (15) and of the save dialog's
// list (12). Types 6, 8 and 16 are offered by neither.
const std::vector<int>& managerTypes();
const std::vector<int>& saveDialogTypes();

// Writes the current profile of list, under its name, to path. False, and nothing written,
// without a current profile. Throws IOException when the file cannot be written; a failed write
// leaves no file behind.
bool exportCurrent(const SettingsSchemaManager& list, const std::wstring& path);

struct ImportResult
{
    // Whether the file held a profile (an empty file throws, as a broken one does).
    bool read = false;
    // Whether it was added; false when the list had a profile with its tag, which is now current.
    bool added = false;
    // The name of the list's profile that is now current.
    std::wstring name;
};

// Reads an exchange file into list: a profile with the same non-empty tag is selected and
// nothing is added; otherwise the profile is stored read-only under its file name (unnamedName
// when it has none), made unique, and becomes current. Throws NMException (a missing, unreadable,
// empty or too large file, malformed XML, a newer release) or another std::exception; the list is
// unchanged then.
ImportResult importInto(const std::wstring& path, SettingsSchemaManager& list, const std::wstring& unnamedName);
} // namespace ProfileExchange
