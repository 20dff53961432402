#pragma once
// One named settings profile: a chosen subset of the setting categories (bit n of "included"),
// stored as a profile document together with the profile flags, a category, a description, an
// identifying tag and a short text per stored category. The profiles live in the settings-profile
// manager ("SettingsSchemaTable"); the application writes the current settings into a profile and
// applies one by registering its live objects as parts of the stored document. GUI thread only.

#include "foundation/LoadableFromXML.h"
#include "foundation/SchemaManager.h"
#include "options/Profile.h"

#include <cstdint>
#include <string>
#include <vector>

class SettingsSchema : public LoadableFromXML
{
public:
    // Marks of type: 1 a window-layout profile (docks are closed after applying), 2 a profile
    // that resets the main options before it is applied.
    enum Type : int32_t
    {
        OrdinaryType = 0,
        LayoutType = 1,
        ResetType = 2,
    };

    SettingsSchema();
    // Takes the header fields from the profile's root and a copy of it, document included.
    explicit SettingsSchema(const Profile& source);

    void readFromNode(AdvXMLParser::Element* element) override;
    void writeToNode(AdvXMLParser::Element* element) override;
    std::wstring elementName() const override { return L"SettingsSchema"; }
    bool isUserDefined() const override { return true; }
    std::wstring contentDescription() const override { return std::wstring(); }

    // When the category is included: keeps the part's content text, registers the part in the
    // stored profile and answers true; otherwise changes nothing.
    bool recordPart(int category, LoadableFromXML* part);
    // When target is given and the category included: registers the part in target.
    bool registerPartIn(int category, LoadableFromXML* part, Profile* target) const;
    // target, or the stored profile when none is given.
    Profile& targetProfile(Profile* target) { return target ? *target : profile; }
    // The stored profile becomes empty: no document, no parts.
    void clearProfile();
    // No category included and no content texts.
    void resetContent();
    // The reset the profile manager gives a "Standard" profile it has to make itself.
    void setDefaults() { resetContent(); }

    bool includes(int category) const;
    // category, or the summary of the included categories when category is empty.
    std::wstring categoryText() const;
    // The stored text of an included category; empty otherwise.
    std::wstring contentDescriptionOf(int category) const;
    // description up to its first carriage return, line feed or tab.
    std::wstring shortDescription() const;
    // Puts name and the header fields into the stored profile's root (before an export).
    void copyHeaderToProfile(const std::wstring& name);
    // Rebuilds the stored document from the registered parts. With previousText (an earlier
    // saveToString of this profile) the tag stays when nothing changed; otherwise, and when
    // previousText is null, the profile gets a new tag.
    void refreshFromParts(const std::wstring* previousText);

    // Up to three category texts joined by "+", "many components" for four or more; empty for
    // none. Bits above 17 are ignored.
    static std::wstring includedSummary(int64_t mask);
    static std::wstring categoryKey(int category) { return Profile::categoryKey(category); }
    // The string-table id of a category's text; -1 for a category without one.
    static int categoryTextId(int category);
    // The category's text as summaries show it.
    static std::wstring categoryName(int category);

    bool readOnly = false;
    bool isDefault = false;
    bool isVisible = true;
    int32_t type = OrdinaryType;
    int64_t included = 0;
    std::wstring category;
    std::wstring description;
    std::wstring tag;
    std::vector<std::wstring> contentDescriptions;
    Profile profile{false};
};

using SettingsSchemaManager = SchemaManager<SettingsSchema, IsCategorized, TranslateNames>;

// The application's settings-profile manager once its settings are loaded; null before. The
// hotkey table asks it whether a profile row is still bound to an existing profile.
extern SettingsSchemaManager* settingsProfileManager;
