#pragma once
// The profile-list part of every control that lets the user pick a profile of one SchemaManager:
// it keeps its own copy of the manager, fills a combo box with the profiles (grouped under
// category header rows for a categorised manager, factory profiles first), and reacts to the
// combo's current row by making that profile current and showing it. The owner supplies how a
// profile is shown and wires the combo's signal to onSchemaComboChanged. It also runs the save and
// rename-or-copy dialogs on its copy. GUI thread only.

#include "foundation/LoadableFromXML.h"
#include "widgets/Prompter.h"
#include "widgets/SaveSchemaDialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFont>
#include <QPointer>
#include <QSignalBlocker>
#include <QStringList>

#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

namespace SchemaEditorRoles {
constexpr int NotSelectable = Qt::UserRole + 100;
constexpr int CategoryHeader = Qt::UserRole + 103;
constexpr int Description = Qt::UserRole + 104;
constexpr int ProfileName = Qt::UserRole + 106;
} // namespace SchemaEditorRoles

template <class T, class ComboT, class Manager>
class SchemaEditorBase
{
public:
    // With ownCombo the editor creates its combo (without parent) and deletes it when the
    // combo has no parent then; the owner may point `combo` at a combo of its own instead.
    SchemaEditorBase(const Manager& source, bool ownCombo)
        : manager(source)
    {
        if (ownCombo) {
            ownedCombo = new ComboT();
            combo = ownedCombo;
        }
    }
    virtual ~SchemaEditorBase()
    {
        // A combo handed to a parent widget belongs to that parent.
        if (ownedCombo && !ownedCombo->parent())
            delete ownedCombo.data();
    }
    SchemaEditorBase(const SchemaEditorBase&) = delete;
    SchemaEditorBase& operator=(const SchemaEditorBase&) = delete;

    // Rebuilds the combo from the manager copy; with notify, reacts to the selected row.
    virtual void fillSchemaCombo(bool notify)
    {
        if (!combo)
            return;
        {
            const QSignalBlocker blocker(combo.data());
            combo->clear();
            if (categoryCombo)
                categoryCombo->clear();
            rowNames.clear();
            categoryTexts.clear();
            int row = 0;
            std::wstring lastReadOnly;
            if (!headerText.empty()) {
                combo->addItem(QString::fromStdWString(headerText));
                rowNames.push_back(headerText);
                combo->setItemData(0, true, SchemaEditorRoles::NotSelectable);
                combo->setCurrentIndex(0);
            }
            if constexpr (Manager::isCategorized) {
                std::map<std::wstring, std::vector<std::wstring>> groups;
                for (const auto& [name, record] : manager.profiles)
                    groups[categoryOf(record)].push_back(name);
                for (const std::wstring& category : manager.categoryOrder) {
                    if (category == manager.categoryAtEnd)
                        continue;
                    auto it = groups.find(category);
                    if (it == groups.end())
                        continue;
                    addCategoryItems(it->first, it->second, row, lastReadOnly);
                    groups.erase(it);
                }
                for (const auto& [category, names] : groups)
                    if (category != manager.categoryAtEnd)
                        addCategoryItems(category, names, row, lastReadOnly);
                auto last = groups.find(manager.categoryAtEnd);
                if (!manager.categoryAtEnd.empty() && last != groups.end())
                    addCategoryItems(last->first, last->second, row, lastReadOnly);
            } else {
                std::multimap<std::wstring, std::wstring> byText;
                for (const auto& entry : manager.profiles)
                    byText.emplace(displayTextOf(entry.first), entry.first);
                for (const auto& entry : byText)
                    addSchemaItem(entry.second, manager.profiles.at(entry.second), row, lastReadOnly);
            }
            if (!manager.currentSchema && !lastReadOnly.empty())
                manager.selectSchema(lastReadOnly);
            combo->setCurrentIndex(row);
        }
        if (notify)
            onSchemaComboChanged(notify);
    }

    // Makes the profile of the combo's current row current (a header row passes the selection
    // to the row below it) and shows it when it changed, a refresh is pending or force is set.
    virtual void onSchemaComboChanged(bool force)
    {
        if (!combo)
            return;
        int row = combo->currentIndex();
        if (row < 0) {
            updateSchemaControls(false, false, false, false);
            onNoSchemaSelected();
            return;
        }
        if (combo->itemData(row, SchemaEditorRoles::NotSelectable).toBool() && row + 1 < combo->count()) {
            const QSignalBlocker blocker(combo.data());
            combo->setCurrentIndex(++row);
        }
        std::wstring name = combo->itemData(row, SchemaEditorRoles::ProfileName).toString().toStdWString();
        if (name.empty() && row < static_cast<int>(rowNames.size()))
            name = rowNames[static_cast<size_t>(row)];
        const bool changed = manager.selectSchema(name);
        T* p = manager.currentSchema;
        if (!p)
            return;
        const bool isProtected = p->readOnly || p->isDefault;
        updateSchemaControls(true, !isProtected, !p->isDefault, isProtected);
        if (changed || refreshPending || force) {
            refreshPending = false;
            showSchema(*p);
            updateDialog();
        }
    }

    void updateSchemaControls(bool saveEnabled, bool deleteEnabled, bool readOnlyEnabled, bool readOnlyChecked)
    {
        if (saveButton)
            saveButton->setEnabled(saveEnabled);
        if (saveAction)
            saveAction->setEnabled(saveEnabled);
        if (deleteButton)
            deleteButton->setEnabled(deleteEnabled);
        if (deleteAction)
            deleteAction->setEnabled(deleteEnabled);
        if (readOnlyCheckBox) {
            const QSignalBlocker blocker(readOnlyCheckBox);
            readOnlyCheckBox->setEnabled(readOnlyEnabled);
            readOnlyCheckBox->setChecked(readOnlyChecked);
        }
        if (readOnlyAction) {
            const QSignalBlocker blocker(readOnlyAction);
            readOnlyAction->setEnabled(readOnlyEnabled);
            readOnlyAction->setChecked(readOnlyChecked);
        }
    }

    // The save dialog for a record the owner has edited: overwrites the current profile in place
    // (when allowed and chosen) or stores the record under the entered name. Answers whether
    // "set as new Vowel Chart Profile" was checked (only when offered).
    bool saveSchema(T& record, bool offerVowelChartDefault, const QString& note)
    {
        const T* current = manager.currentSchema;
        const bool mayOverwrite = current && !current->readOnly && !current->isDefault;
        const std::wstring proposed = mayOverwrite ? manager.currentName : manager.makeUniqueName(manager.currentName);
        SchemaBase* exported = nullptr;
        if constexpr (std::is_base_of_v<SchemaBase, T>)
            exported = &record;
        SaveSchemaDialog dialog(proposed.c_str(), record.description.c_str(), record.category.c_str(), mayOverwrite,
                                false, true, offerVowelChartDefault, dialogParent(), exported, &categoryTexts,
                                note.isEmpty() ? nullptr : &note);
        if (prompter().runDialog(dialog) != QDialog::Accepted)
            return false;
        const std::wstring name = dialog.schemaName().toStdWString();
        if (name == proposed && mayOverwrite && dialog.overwriteExisting()) {
            *manager.currentSchema = record;
        } else if (!manager.addSchema(name, record, dialog.overwriteExisting())) {
            return false;
        }
        takeDialogTexts(dialog);
        refreshPending = true;
        fillSchemaCombo(false);
        return offerVowelChartDefault && dialog.setAsDefaultVowelChartProfile();
    }

    // The rename-or-copy dialog for the current profile; renaming is offered only for a profile
    // that is neither read-only nor a factory profile. Answers the action carried out: 0 none,
    // 1 renamed, 2 copied.
    int renameOrCopySchema()
    {
        const T* current = manager.currentSchema;
        if (!current)
            return 0;
        const bool allowRename = !current->readOnly && !current->isDefault;
        const std::wstring category = categoryOf(*current);
        SaveSchemaDialog dialog(manager.currentName.c_str(), current->description.c_str(), category.c_str(), false,
                                allowRename, true, false, dialogParent(), nullptr, &categoryTexts, nullptr);
        dialog.setDialogTitle(false);
        if (prompter().runDialog(dialog) != QDialog::Accepted)
            return 0;
        const std::wstring name = dialog.schemaName().toStdWString();
        const int action = dialog.saveAction;
        bool done = false;
        if (action == 1)
            done = manager.renameCurrentSchema(name);
        else if (action == 2)
            done = manager.addSchema(name, *manager.currentSchema, false);
        if (!done)
            return 0;
        takeDialogTexts(dialog);
        refreshPending = true;
        fillSchemaCombo(true);
        return action;
    }

    // The rename-or-copy dialog asking for the name only, for profiles without description or
    // category. Answers whether the profile was renamed or copied.
    bool renameOrCopyName()
    {
        const T* current = manager.currentSchema;
        if (!current)
            return false;
        const bool allowRename = !current->readOnly && !current->isDefault;
        const QString title = QCoreApplication::translate("SchemaEditorBase", "Rename / Copy Profile");
        SaveSchemaDialog dialog(manager.currentName.c_str(), L"", L"", false, allowRename, false, false, dialogParent(),
                                nullptr, nullptr, &title);
        if (prompter().runDialog(dialog) != QDialog::Accepted)
            return false;
        const std::wstring name = dialog.schemaName().trimmed().toStdWString();
        if (name.empty())
            return false;
        bool done = false;
        if (dialog.saveAction == 1 && allowRename)
            done = manager.renameCurrentSchema(name);
        else if (dialog.saveAction == 2)
            done = manager.addSchema(name, *manager.currentSchema, false);
        if (!done)
            return false;
        refreshPending = true;
        fillSchemaCombo(true);
        return true;
    }

    // Deletes the current profile once the user has confirmed; read-only and factory profiles
    // stay. Answers whether it was deleted.
    bool deleteCurrentConfirmed()
    {
        const T* current = manager.currentSchema;
        if (!current || current->readOnly || current->isDefault)
            return false;
        const QString text = QCoreApplication::translate("SchemaEditorBase", "Delete '%1'?")
                                 .arg(QString::fromStdWString(manager.currentName));
        if (!prompter().question(QApplication::activeWindow(),
                                 QCoreApplication::translate("SchemaEditorBase", "Confirm Deletion"), text))
            return false;
        if (!manager.deleteCurrentSchema(false))
            return false;
        refreshPending = true;
        fillSchemaCombo(true);
        return true;
    }

    // The category a profile is listed under: its own, else (for settings profiles) the summary
    // of its stored types, else the translated "uncategorized". The selector, every profile list
    // and the category fields of the profile dialogs use this one rule.
    static std::wstring categoryOf(const T& record)
    {
        std::wstring text;
        if constexpr (requires { record.categoryText(); })
            text = record.categoryText();
        else
            text = record.category;
        return text.empty() ? uncategorizedText() : text;
    }

    // The own category to keep for a text the user confirmed: none when it is blank or names
    // what the profile is listed under without one anyway.
    static std::wstring storedCategory(const T& record, const QString& text)
    {
        const std::wstring trimmed = text.trimmed().toStdWString();
        std::wstring derived;
        if constexpr (requires { T::includedSummary(record.included); })
            derived = T::includedSummary(record.included);
        if (derived.empty())
            derived = uncategorizedText();
        return trimmed == derived ? std::wstring() : trimmed;
    }

    static std::wstring uncategorizedText()
    {
        return QCoreApplication::translate("SchemaEditorBase", "uncategorized").toStdWString();
    }

    // The owner refreshes what depends on the current profile.
    virtual void updateDialog() = 0;
    // The owner shows a profile (the manager copy's current one).
    virtual void showSchema(T& record) = 0;
    virtual void onNoSchemaSelected() {}
    virtual std::wstring itemText(const std::wstring& displayText, const T& record) const
    {
        (void)record;
        if constexpr (Manager::isCategorized)
            return L"  " + displayText;
        else
            return displayText;
    }
    virtual void onSchemaItemAdded(int row, const std::wstring& name, const T& record)
    {
        (void)row, (void)name, (void)record;
    }
    // A ready-made onSchemaItemAdded: the profile's description as the row's secondary text.
    void setItemDescription(int row, const T& record)
    {
        if (combo && !record.description.empty())
            combo->setItemData(row, QString::fromStdWString(record.description), SchemaEditorRoles::Description);
    }

    Manager manager;
    std::wstring headerText;
    QPointer<ComboT> ownedCombo;
    QPointer<QComboBox> combo;
    std::vector<std::wstring> rowNames;
    QStringList categoryTexts;
    QWidget* deleteButton = nullptr;
    QWidget* saveButton = nullptr;
    QCheckBox* readOnlyCheckBox = nullptr;
    QAction* deleteAction = nullptr;
    QAction* saveAction = nullptr;
    QAction* readOnlyAction = nullptr;
    QComboBox* categoryCombo = nullptr;
    bool headersSelectable = false;
    bool listHidden = true;
    bool refreshPending = true;

private:
    std::wstring displayTextOf(const std::wstring& name) const
    {
        auto it = manager.displayNames.find(name);
        return it != manager.displayNames.end() ? it->second : name;
    }

    QWidget* dialogParent() const { return combo ? combo->window() : nullptr; }

    void takeDialogTexts(const SaveSchemaDialog& dialog)
    {
        if (T* current = manager.currentSchema) {
            current->description = dialog.description().toStdWString();
            current->category = storedCategory(*current, dialog.category());
        }
    }

    bool hidden(const std::wstring& name) const { return !listHidden && manager.hiddenNames.count(name) > 0; }

    void addCategoryItems(const std::wstring& category, const std::vector<std::wstring>& names, int& row,
                          std::wstring& lastReadOnly)
    {
        if (!listHidden) {
            if (manager.hiddenNames.count(category) || names.empty())
                return;
            bool any = false;
            for (const std::wstring& name : names)
                any = any || !hidden(name);
            if (!any)
                return;
        }
        const QString text = QString::fromStdWString(category);
        const int header = combo->count();
        combo->addItem(text);
        rowNames.push_back(category);
        categoryTexts.push_back(text);
        if (categoryCombo)
            categoryCombo->addItem(text);
        QFont italic = combo->font();
        italic.setItalic(true);
        combo->setItemData(header, italic, Qt::FontRole);
        combo->setItemData(header, true, SchemaEditorRoles::CategoryHeader);
        if (!headersSelectable)
            combo->setItemData(header, true, SchemaEditorRoles::NotSelectable);
        const std::set<std::wstring> members(names.begin(), names.end());
        std::set<std::wstring> added;
        for (const std::wstring& name : manager.factoryProfileNames) {
            if (!members.count(name) || hidden(name) || added.count(name) || !manager.profiles.count(name))
                continue;
            added.insert(name);
            addSchemaItem(name, manager.profiles.at(name), row, lastReadOnly);
        }
        std::multimap<std::wstring, std::wstring> byText;
        for (const std::wstring& name : names)
            if (!added.count(name) && !hidden(name))
                byText.emplace(displayTextOf(name), name);
        for (const auto& entry : byText)
            addSchemaItem(entry.second, manager.profiles.at(entry.second), row, lastReadOnly);
    }

    void addSchemaItem(const std::wstring& name, const T& record, int& row, std::wstring& lastReadOnly)
    {
        const int index = combo->count();
        combo->addItem(QString::fromStdWString(itemText(displayTextOf(name), record)));
        rowNames.push_back(name);
        if (record.readOnly) {
            QFont bold = combo->font();
            bold.setBold(true);
            combo->setItemData(index, bold, Qt::FontRole);
            lastReadOnly = name;
        }
        combo->setItemData(index, QString::fromStdWString(name), SchemaEditorRoles::ProfileName);
        if (name == manager.currentName)
            row = index;
        onSchemaItemAdded(index, name, record);
    }
};
