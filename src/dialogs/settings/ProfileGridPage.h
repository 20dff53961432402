#pragma once
// The shared part of the settings pages that edit one kind of profile in a property grid beside
// a profile panel (fonts and colours, keyboard shortcuts): the page works on a private copy of
// the program's profile list, remembers which groups of the grid are open, takes the program's
// list again while it holds no unapplied edit, and puts an edit of a read-only profile into a new
// profile, shown once the grid's running notice has returned. GUI thread only.

#include "dialogs/settings/OptionsPage.h"
#include "dialogs/settings/ProfileEditing.h"
#include "engine/control/facade/AppEngine.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/ExpansionState.h"
#include "widgets/FontStyleComboBox.h"
#include "widgets/Prompter.h"
#include "widgets/SaveSchemaDialog.h"
#include "widgets/propertygrid/CustomizeUIPropertyCtrl.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QTimer>

template <class T, class Manager>
class ProfileGridPage : public OptionsPage,
                        public CustomizeUIPropertyCtrl::Client,
                        public CopyOnWriteProfileEditor<T, FontStyleComboBox, Manager>
{
public:
    using Editor = CopyOnWriteProfileEditor<T, FontStyleComboBox, Manager>;

    // expansionNode names the stored open groups.
    ProfileGridPage(QWidget* parent, const Manager& source, const wchar_t* expansionNode)
        : OptionsPage(parent)
        , Editor(source, false)
        , node(expansionNode)
    {
    }

    // Takes the program's profiles again while the page holds no unapplied edit (a profile
    // manager elsewhere may have changed them).
    void updateFromSettings() override
    {
        if (isModified())
            return;
        this->manager = programProfiles();
        this->refreshPending = true;
        this->fillSchemaCombo(true);
    }

    void OnCancel() { saveExpansionState(); }

    // CustomizeUIPropertyCtrl::Client
    void OnPropertyChanged(QtProperty*, const QVariant&) override
    {
        T edited;
        readGrid(edited);
        const auto stored = this->storeEdit(
            edited, [](const T& profile) { return profile.readOnly || profile.isDefault; },
            [this](T& current, const T& edit) { takeEdit(current, edit); });
        if (stored == Editor::StoredEdit::NoProfile)
            return;
        if (stored == Editor::StoredEdit::NewProfile) {
            this->fillSchemaCombo(false);
            rebuildLater();
        }
        SetModified();
    }

    // SchemaEditorBase
    void updateDialog() override { SetModified(); }
    void showSchema(T& record) override
    {
        if (grid->expansionStateValid)
            saveExpansionState();
        showInGrid(record);
        restoreExpansionState();
    }

    void saveExpansionState()
    {
        if (Options::ExpansionState::Node* state = expansionState())
            grid->saveExpansionState(*state);
    }

protected:
    // The program's own profile list.
    virtual const Manager& programProfiles() const = 0;
    // Shows a profile in the grid.
    virtual void showInGrid(T& record) = 0;
    // Writes what the grid shows into a new record.
    virtual void readGrid(T& edited) = 0;
    // A writable current profile takes the grid's values.
    virtual void takeEdit(T& current, const T& edited) = 0;

    void restoreExpansionState()
    {
        if (Options::ExpansionState::Node* state = expansionState())
            grid->restoreExpansionState(*state);
    }

    void takeReadOnlyBox()
    {
        T* current = this->manager.currentSchema;
        if (!current || !this->readOnlyCheckBox)
            return;
        current->readOnly = this->readOnlyCheckBox->isChecked() || current->isDefault;
        if (this->deleteButton)
            this->deleteButton->setEnabled(!current->readOnly);
        this->fillSchemaCombo(false);
        this->onSchemaComboChanged(false);
        SetModified();
    }

    // Shows the current profile again once the running notice has returned: the row whose notice
    // is running must outlive it.
    void rebuildLater()
    {
        if (rebuildPending)
            return;
        rebuildPending = true;
        QTimer::singleShot(0, this, [this]() {
            rebuildPending = false;
            this->onSchemaComboChanged(true);
        });
    }

    // Set by the page once its form exists.
    CustomizeUIPropertyCtrl* grid = nullptr;

private:
    Options::ExpansionState::Node* expansionState() const
    {
        AppEngine* engine = AppEngine::global();
        if (!engine || !engine->hasImplementation())
            return nullptr;
        return &engine->options().expansionState().node(node);
    }

    const wchar_t* node;
    bool rebuildPending = false;
};
