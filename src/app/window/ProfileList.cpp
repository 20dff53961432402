#include "app/window/ProfileList.h"

#include "widgets/SchemaEditorBase.h"

#include <QBrush>
#include <QColor>
#include <QComboBox>
#include <QCoreApplication>
#include <QFont>
#include <QSignalBlocker>

#include <algorithm>
#include <map>
#include <set>

namespace ProfileListDetail {

QString tr(const char* text)
{
    return QCoreApplication::translate("ProfileList", text);
}

std::wstring displayName(const SettingsSchemaManager& manager, const std::wstring& name)
{
    auto it = manager.displayNames.find(name);
    return it != manager.displayNames.end() && !it->second.empty() ? it->second : name;
}

} // namespace ProfileListDetail

ProfileList::ProfileList(QComboBox* combo, const SettingsSchemaManager& manager)
{
    using namespace ProfileListDetail;
    if (!combo)
        return;
    const QSignalBlocker blocker(combo);
    combo->clear();
    combo->addItem(tr("Settings Profiles"));
    combo->setItemData(0, true, SchemaEditorRoles::NotSelectable);

    // Categories ordered by UTF-16 code units, as QString compares them.
    std::map<QString, std::vector<std::wstring>> groups;
    // The same grouping as the profile dialogs: own category, else the stored types' summary,
    // else "uncategorized".
    using Editor = SchemaEditorBase<SettingsSchema, QComboBox, SettingsSchemaManager>;
    for (const auto& [name, profile] : manager.profiles)
        groups[QString::fromStdWString(Editor::categoryOf(profile))].push_back(name);
    const QString atEnd = QString::fromStdWString(manager.categoryAtEnd);
    std::vector<QString> order;
    for (const std::wstring& category : manager.categoryOrder) {
        const QString text = QString::fromStdWString(category);
        if (text != atEnd && groups.count(text) && std::find(order.begin(), order.end(), text) == order.end())
            order.push_back(text);
    }
    for (const auto& entry : groups)
        if (entry.first != atEnd && std::find(order.begin(), order.end(), entry.first) == order.end())
            order.push_back(entry.first);
    if (!atEnd.isEmpty() && groups.count(atEnd))
        order.push_back(atEnd);

    int currentRow = -1;
    int firstProfileRow = -1;
    auto addProfile = [&](const std::wstring& name) {
        const SettingsSchema& profile = manager.profiles.at(name);
        const int row = combo->count();
        combo->addItem(QStringLiteral("  ") + QString::fromStdWString(displayName(manager, name)));
        m_rowNames.push_back(name);
        if (profile.readOnly) {
            QFont bold = combo->font();
            bold.setBold(true);
            combo->setItemData(row, bold, Qt::FontRole);
        }
        combo->setItemData(row, QString::fromStdWString(name), SchemaEditorRoles::ProfileName);
        const std::wstring description = profile.shortDescription();
        if (!description.empty())
            combo->setItemData(row, QString::fromStdWString(description), SchemaEditorRoles::Description);
        if (firstProfileRow < 0)
            firstProfileRow = row;
        if (manager.currentSchema && name == manager.currentName)
            currentRow = row;
    };

    for (const QString& category : order) {
        const std::vector<std::wstring>& names = groups.at(category);
        const int header = combo->count();
        combo->addItem(category);
        m_rowNames.push_back(category.toStdWString());
        QFont italic = combo->font();
        italic.setItalic(true);
        combo->setItemData(header, italic, Qt::FontRole);
        combo->setItemData(header, true, SchemaEditorRoles::NotSelectable);
        combo->setItemData(header, true, SchemaEditorRoles::CategoryHeader);
        // The profiles in the list's stored order first, then the others by display name.
        std::set<std::wstring> added;
        for (const std::wstring& name : manager.factoryProfileNames) {
            if (std::find(names.begin(), names.end(), name) != names.end() && added.insert(name).second)
                addProfile(name);
        }
        std::multimap<std::wstring, std::wstring> byDisplay;
        for (const std::wstring& name : names)
            if (!added.count(name))
                byDisplay.emplace(displayName(manager, name), name);
        for (const auto& entry : byDisplay)
            addProfile(entry.second);
    }

    const int manageRow = combo->count();
    combo->addItem(tr("Manage Profiles"));
    combo->setItemData(manageRow, QBrush(QColor(200, 200, 200, 255)), Qt::BackgroundRole);
    combo->setItemData(manageRow, QBrush(QColor(0, 0, 0, 255)), Qt::ForegroundRole);

    combo->setCurrentIndex(currentRow >= 0 ? currentRow : std::max(firstProfileRow, 0));
}

SettingsSchema* ProfileList::schemaAtRow(const std::vector<std::wstring>& rowNames, const QComboBox* combo,
                                         SettingsSchemaManager& manager, bool& manage, int& row)
{
    manage = false;
    if (!combo)
        return nullptr;
    const int current = combo->currentIndex();
    if (current < 0 || combo->itemData(current, SchemaEditorRoles::NotSelectable).toBool())
        return nullptr;
    row = current;
    const std::size_t index = std::size_t(current - 1);
    if (current < 1)
        return nullptr;
    if (index >= rowNames.size()) {
        manage = true;
        return nullptr;
    }
    std::wstring name = combo->itemData(current, SchemaEditorRoles::ProfileName).toString().toStdWString();
    if (name.empty())
        name = rowNames[index];
    auto it = manager.profiles.find(name);
    return it != manager.profiles.end() ? &it->second : nullptr;
}
