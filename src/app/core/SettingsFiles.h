#pragma once
// Reading and writing the settings documents of the application: the embedded defaults, the
// files in the data folder (or beside the program) and the user's settings file. Failures are
// shown through the prompter ("ERROR", "Error opening '<path>':\n<reason>"). GUI thread.

#include <QString>

#include <string>

class LoadableFromXML;
class Profile;

namespace SettingsFiles {

// Reads an embedded document into part. False without a message when it cannot be opened; false
// after the message when it cannot be read.
bool loadResourceSettings(const QString& path, LoadableFromXML& part);

// fileName in dataFolder (when tryDataFolder; the path is stored into path), else with fallback
// beside the program (not stored). False when there is none or it cannot be read (message).
bool loadProfileFile(const QString& dataFolder, const QString& fileName, QString& path, LoadableFromXML& part,
                     bool fallback, bool tryDataFolder);

struct UserSettingsLoad
{
    // The file was there and was read.
    bool loaded = false;
    // Where the settings are written at exit; empty when they must not be written.
    QString savePath;
};

// Reads the user's file over what the document holds. A missing file is no error (the file is
// made at exit). A file that cannot be read is reported and kept as it is: its save path stays
// empty, so that this run does not write over it.
UserSettingsLoad loadUserSettings(const QString& path, Profile& document);

// Writes the document to path with its tag (a new one when tag is empty; tag receives it).
// False after the "Unhandled Exception" message when it cannot be written.
bool saveUserSettings(const QString& path, Profile& document, std::wstring& tag);

} // namespace SettingsFiles
