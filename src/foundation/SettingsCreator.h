#pragma once
// Opens the Qt settings stores: the per-user store (native format, user scope) and the
// machine-wide store (system scope), which only an administrator can write. Organisation
// "Kelmar Software", application "Quorindel".

class QSettings;

class SettingsCreator
{
public:
    virtual ~SettingsCreator();
    // A new object on the machine-wide store; the caller owns it.
    virtual QSettings* createSettings();
    // A new default-constructed object (the user store of the names the application set);
    // the caller owns it.
    virtual QSettings* createDefaultSettings();
    // Whether the store can be written.
    virtual bool isWritable(QSettings* settings);
};

// The process-wide instance (thread-safe creation, destroyed at exit).
SettingsCreator& settingsCreator();
