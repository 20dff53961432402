#pragma once
// Binds the live settings to the setting categories of a settings profile: applying registers the
// live objects (or the adapters over them) in a copy of the profile's document and lets them read
// their elements; capturing registers them in the profile's own document and lets them write.
// The adapters made for a binding live until the next binding or the end of this object. GUI
// thread only.

#include "options/Profile.h"

#include <functional>
#include <memory>

class AppEngine;
class LinLogConverter;
class QMainWindow;
class LoadableFromXML;
class ProgramObjects;
class SettingsSchema;

namespace Options
{
class BrisantoGraphOptions;
}

class SettingsProfileBinding
{
public:
    struct Live
    {
        Options::BrisantoGraphOptions& options;
        LinLogConverter& linLog;
        ProgramObjects& objects;
        // Registers every part of the user settings that a profile of all user settings holds.
        std::function<void(Profile&)> registerAllUserSettings;
        // The main window whose docks and toolbars the outer window layout holds; null (or no
        // function) while there is none, and then that layout is neither stored nor applied.
        std::function<QMainWindow*()> mainWindow;
        // The engine whose active recording holds the time zoom and the slider layout (the
        // engine's default layout without one); null: those categories are not bound.
        AppEngine* engine = nullptr;
    };

    explicit SettingsProfileBinding(Live live);
    ~SettingsProfileBinding();
    SettingsProfileBinding(const SettingsProfileBinding&) = delete;
    SettingsProfileBinding& operator=(const SettingsProfileBinding&) = delete;

    // Registers the live object of every included category in document (nothing without one).
    void bindForApply(const SettingsSchema& profile, Profile* document);
    // Registers them in the profile's own document (or in document when given) and keeps each
    // category's content text.
    void bindForCapture(SettingsSchema& profile, Profile* document);

    // Lets the included categories of the profile's stored settings change the live settings.
    void applyStoredSettings(const SettingsSchema& profile);
    // Replaces the profile's stored settings by the live ones of its categories; the tag changes
    // only when the stored text does.
    void capture(SettingsSchema& profile);

    // Whether the application binds a live object to the category at all.
    static bool isBound(int category);

private:
    // The live object of a category; null for the categories nothing is bound to.
    LoadableFromXML* partFor(int category) const;
    void makeProxies();

    struct Proxies;
    Live live;
    std::unique_ptr<Proxies> proxies;
};
