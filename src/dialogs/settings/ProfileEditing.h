#pragma once
// What the settings pages that edit one kind of profile (colour maps, voice ranges, toolbars,
// fonts and colours, keyboard shortcuts) share: where the program's own profile list is found,
// and how an edit is kept on the page's private copy of it. An edit never changes a protected
// profile: it goes into a new profile named after the current one, which becomes current. An
// edit of the user's own profile replaces it in place and leaves it unprotected. GUI thread only.

#include "options-gui/ProgramObjects.h"
#include "widgets/SchemaEditorBase.h"

// The program's profile list of one kind, or an empty list while the program's objects do not
// exist (a page made before them, as in a test).
template <class Manager>
const Manager& programProfileList(Manager ProgramObjects::*list)
{
    static const Manager empty{};
    ProgramObjects* objects = ProgramObjects::instance();
    return objects ? objects->*list : empty;
}

template <class T, class Combo, class Manager>
class CopyOnWriteProfileEditor : public SchemaEditorBase<T, Combo, Manager>
{
public:
    using SchemaEditorBase<T, Combo, Manager>::SchemaEditorBase;

protected:
    enum class StoredEdit
    {
        // There is no current profile: nothing was kept.
        NoProfile,
        // The current profile is protected; the edit became a new current profile.
        NewProfile,
        // The current profile is protected and the list took no new profile.
        NewProfileRefused,
        // The current profile took the edit.
        InPlace,
    };

    // Keeps an edit of the current profile. isProtected says which profiles stay as they are;
    // takeEdit writes the edit into a profile that does not.
    template <class IsProtected, class TakeEdit>
    StoredEdit storeEdit(const T& edited, IsProtected isProtected, TakeEdit takeEdit)
    {
        T* current = this->manager.currentSchema;
        if (!current)
            return StoredEdit::NoProfile;
        if (isProtected(*current)) {
            const bool added = this->manager.addSchema(this->manager.makeUniqueName(this->manager.currentName), edited, false);
            return added ? StoredEdit::NewProfile : StoredEdit::NewProfileRefused;
        }
        takeEdit(*current, edited);
        current->readOnly = false;
        current->isDefault = false;
        return StoredEdit::InPlace;
    }

    // The usual rule: read-only and factory-default profiles are protected, and the edit replaces
    // the whole record.
    StoredEdit storeEdit(const T& edited)
    {
        return storeEdit(
            edited, [](const T& profile) { return profile.readOnly || profile.isDefault; },
            [](T& current, const T& edit) { current = edit; });
    }

    // Fills the profile list again and shows its current profile (the one an edit made).
    void showCurrentProfileAnew()
    {
        this->refreshPending = true;
        this->fillSchemaCombo(true);
    }
};
