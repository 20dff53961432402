#pragma once
// The per-user data folder holds the marker database (marker texts, file paths), the user's
// settings and the log (which quotes marker texts): only the user may read them. The folder is
// made readable by its owner alone and those files, where they exist, lose every permission of
// group and others; the owner's own permissions are left as they are (a file the user made
// read-only stays read-only). GUI thread, at start-up.

#include <QString>
#include <QStringList>

namespace DataFolderPrivacy
{
// The files of the data folder that are kept private, by name.
const QStringList& privateFileNames();
// Tightens folder (which must exist) and its private files. False (logged) when a change was
// refused.
bool apply(const QString& folder);
// Takes the permissions of group and others from one file or folder; true when it has none left
// (or does not exist).
bool restrictToOwner(const QString& path);
// The settings store (support name and address, service passwords and tokens) at path: its
// folder and the file are made the user's alone, the file created empty with mode 0600 when it
// is missing, so that every later write keeps that mode. False (logged) when that failed.
bool protectSettingsStore(const QString& path);
} // namespace DataFolderPrivacy
