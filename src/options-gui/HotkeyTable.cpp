/*
 * Binds key sequences to a fixed list of rows, each a group header, a command or a slot that a
 * settings profile can occupy. The list is put together at compile time from the headers and the
 * command list, and documents refer to rows by name, so row numbers may change between builds
 * while names must not. Reading clears a table, finds or assigns the row of each element and fills
 * its columns from the left; writing goes through the rows in order and leaves out those without
 * keys. The two profile maps and the used flags describe the same bindings and must change
 * together.
 */
#include "options-gui/HotkeyTable.h"

#include "foundation/StringUtils.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlWriter.h"
#include "options/CommandIds.h"
#include "options/XmlFieldTable.h"

#include <QCoreApplication>
#include <QDebug>

#include <array>
#include <unordered_map>

namespace HotkeyTableData {

struct Row
{
    // Null marks a row not yet filled, which is how buildRows notices a clash or a gap.
    const wchar_t* name;
    const wchar_t* command; // null for a group header
};

// The rows that only head a group; every other row is placed by its command's row in the command
// list.
constexpr struct Header
{
    // Each of these numbers appears again in headerMenus or fallbacks in rowDisplayName, so moving
    // a header means changing both places.
    int row;
    const wchar_t* name;
} Headers[] = {
    {0, L"File"},
    {14, L"Edit"},
    {39, L"View"},
    {62, L"Filters"},
    {72, L"Average Spectrum"},
    {76, L"Markers"},
    {92, L"Tools"},
    {112, L"Volume"},
    {117, L"Video"},
    {120, L"Window"},
    {129, L"Overtone Sliders"},
    {135, L"Display"},
    {153, L"Settings"},
    {161, L"Profiles"},
};

struct Placement
{
    int row;
    const wchar_t* name;
    const wchar_t* command;
};

// Picks the row, the name and the identifier out of each command entry. The identifier is kept as
// wide text, which commandIndexOf later turns into a command index.
#define QD_HOTKEY_PLACEMENT(P, Name, identifier, route, menu, separator, strip, tile, row, name, ...)         \
    Placement{row, name, L## #identifier},
constexpr Placement Placements[] = {QD_COMMAND_LIST(QD_HOTKEY_PLACEMENT, ~)};
#undef QD_HOTKEY_PLACEMENT

// The rows in order: the names settings documents use, and each row's command. Every row is
// filled exactly once, by a header or by one command.
constexpr std::array<Row, HotkeyTable::RowCount> buildRows()
{
    std::array<Row, HotkeyTable::RowCount> rows{};
    for (const Header& header : Headers)
        rows[std::size_t(header.row)] = Row{header.name, nullptr};
    for (const Placement& placement : Placements) {
        // A negative row marks a command that has no place in the hotkey list.
        if (placement.row < 0)
            continue;
        // Rows is constexpr, so reaching a throw here stops the build instead of raising an
        // exception at run time. The headers are placed first, so a command put on a header's row
        // is caught too.
        if (placement.row >= HotkeyTable::RowCount || rows[std::size_t(placement.row)].name)
            throw "hotkey row out of range or placed twice";
        rows[std::size_t(placement.row)] = Row{placement.name, placement.command};
    }
    // Catches gaps, for example after RowCount was raised without a command for the new row.
    for (const Row& row : rows)
        if (!row.name)
            throw "hotkey row without a header or command";
    return rows;
}
constexpr std::array<Row, HotkeyTable::RowCount> Rows = buildRows();

const std::unordered_map<std::wstring, int>& rowsByName()
{
    static const std::unordered_map<std::wstring, int> lookup = [] {
        std::unordered_map<std::wstring, int> map;
        // If two rows had the same name, emplace would keep the first, so the name would lead to
        // the lower row.
        for (int row = 0; row < HotkeyTable::RowCount; ++row)
            map.emplace(Rows[row].name, row);
        return map;
    }();
    return lookup;
}

bool isProfileRow(int row)
{
    return row >= HotkeyTable::FirstProfileRow && row < HotkeyTable::FirstProfileRow + HotkeyTable::ProfileRowCount;
}

} // namespace HotkeyTableData

HotkeyTable::HotkeyTableInstance::HotkeyTableInstance()
{
    rowCommand.fill(CommandCount);
    // A row without a command is a header; writeToNode relies on this flag to leave such rows out.
    for (int row = 0; row < RowCount; ++row)
        isGroupHeader[std::size_t(row)] = HotkeyTableData::Rows[row].command == nullptr;
    setDefaultRowCommands();
    clear();
}

void HotkeyTable::HotkeyTableInstance::setDefaultRowCommands()
{
    for (int row = 0; row < RowCount; ++row) {
        const wchar_t* command = HotkeyTableData::Rows[row].command;
        // CommandCount stands for no command, so rowCommand holds a value for header rows as well.
        rowCommand[std::size_t(row)] = command ? commandIndexOf(command) : CommandCount;
    }
}

// Frees the profile rows together with the keys; the row commands and header flags do not depend
// on a document and stay.
void HotkeyTable::HotkeyTableInstance::clear()
{
    for (QKeySequence& sequence : keys)
        sequence = QKeySequence();
    profileRowByName.clear();
    profileNameByRow.clear();
    profileRowUsed.fill(false);
}

void HotkeyTable::HotkeyTableInstance::readFromNode(AdvXMLParser::Element* node)
{
    const auto& lookup = HotkeyTableData::rowsByName();
    // Clearing comes before the null check, so a missing node gives an empty table and not the
    // previous bindings.
    clear();
    if (!node)
        return;
    for (const auto& child : node->getChildren()) {
        if (!child->isNodeType(AdvXMLParser::ElementNode))
            continue;
        auto* element = static_cast<AdvXMLParser::Element*>(child.get());
        std::wstring name;
        XmlFieldRules::readString(element, L"name", name);
        std::wstring os;
        // Entries for another system are skipped, while an entry without "os" is accepted.
        if (XmlFieldRules::attributeText(element, L"os", os) && os != L"win")
            continue;
        int row = -1;
        if (element->getName() == L"Hotkey") {
            const auto found = lookup.find(name);
            if (found == lookup.end())
                continue;
            row = found->second;
        } else if (element->getName() == L"Profile") {
            // The assignment reports nothing, so the lookup after it tells whether it worked. A
            // name seen before gets its existing row; a new name finds none once all profile rows
            // are taken, and its element is skipped.
            assignProfileRow(name);
            row = profileRow(name);
            if (row == NoProfileRow)
                continue;
        } else {
            continue;
        }
        // The first attribute is the name; the keys are the "value…" attributes after it.
        int column = 0;
        const auto& attributes = element->getAttributes();
        for (std::size_t i = 1; i < attributes.size() && column < ColumnCount; ++i) {
            // Only the prefix counts: the number after "value" is ignored, and the order of the
            // attributes decides the columns.
            if (attributes[i]->getName().compare(0, 5, L"value") != 0)
                continue;
            const std::wstring text = trimWhitespace(attributes[i]->getValue());
            if (text.empty())
                continue;
            // The column advances only for a value that is not blank, so an empty "value" followed
            // by "value1" puts the second one's keys into column 0. Portable text keeps documents
            // independent of the language and platform.
            key(row, column++) = QKeySequence::fromString(QString::fromStdWString(text), QKeySequence::PortableText);
        }
    }
}

void HotkeyTable::HotkeyTableInstance::writeToNode(AdvXMLParser::Element* node)
{
    // The hook decides whether a profile exists; without it the profile manager is asked, and
    // without either the used flag of the row has to do.
    std::function<bool(const std::wstring&)> exists = settingsProfileExists();
    if (!exists && settingsProfileManager)
        exists = [](const std::wstring& name) { return settingsProfileManager->profiles.count(name) > 0; };
    for (int row = 0; row < RowCount; ++row) {
        bool anyKey = false;
        for (int column = 0; column < ColumnCount && !anyKey; ++column)
            anyKey = !key(row, column).isEmpty();
        if (isGroupHeader[std::size_t(row)] || !anyKey)
            continue;
        const bool profile = HotkeyTableData::isProfileRow(row);
        if (profile) {
            const std::wstring bound = profileNameOfRow(row);
            // Keys of a profile that no longer exists are left out here but stay in the table. An
            // unbound row has no name to write and is skipped as well.
            if (exists ? (bound.empty() || !exists(bound)) : !profileRowUsed[std::size_t(row)])
                continue;
        }
        AdvXMLParser::Element* element = node->addElement(profile ? L"Profile" : L"Hotkey");
        // The name has to be written first, because readFromNode takes the first attribute for the
        // name and looks for keys only after it.
        XmlFieldRules::writeString(element, L"name", profile ? profileNameOfRow(row) : std::wstring(HotkeyTableData::Rows[row].name));
        int written = 0;
        for (int column = 0; column < ColumnCount; ++column) {
            if (key(row, column).isEmpty())
                continue;
            // Three filled columns give "value", "value1" and "value2". If only column 2 holds
            // keys, they are written as "value1" and come back in column 0, so gaps between
            // columns do not survive saving and reading.
            const std::wstring attribute = column == 0 ? std::wstring(L"value") : L"value" + std::to_wstring(++written);
            XmlFieldRules::writeString(element, attribute.c_str(),
                                       key(row, column).toString(QKeySequence::PortableText).toStdWString());
        }
    }
}

// Returns -1 when the row is full, so the result must be checked before it is used as a column.
int HotkeyTable::HotkeyTableInstance::firstFreeColumn(int row) const
{
    for (int column = 0; column < ColumnCount; ++column) {
        if (key(row, column).isEmpty())
            return column;
    }
    return -1;
}

int HotkeyTable::HotkeyTableInstance::profileRow(const std::wstring& name) const
{
    const auto found = profileRowByName.find(name);
    return found == profileRowByName.end() ? NoProfileRow : found->second;
}

std::wstring HotkeyTable::HotkeyTableInstance::profileNameOfRow(int row) const
{
    const auto found = profileNameByRow.find(row);
    return found == profileNameByRow.end() ? std::wstring() : found->second;
}

// The result points at the manager's own entry, not a copy. It is null without a manager, for an
// unbound row, and when the bound name has no profile, since a binding can outlast its profile.
SettingsSchema* HotkeyTable::HotkeyTableInstance::profileOfRow(int row) const
{
    if (!settingsProfileManager)
        return nullptr;
    const std::wstring name = profileNameOfRow(row);
    if (name.empty())
        return nullptr;
    auto found = settingsProfileManager->profiles.find(name);
    return found == settingsProfileManager->profiles.end() ? nullptr : &found->second;
}

void HotkeyTable::HotkeyTableInstance::assignProfileRow(const std::wstring& name)
{
    // Does nothing when the name already has a row or every profile row is taken; callers learn
    // the outcome from profileRow.
    if (profileRowByName.size() >= std::size_t(ProfileRowCount) || profileRowByName.count(name))
        return;
    for (int row = FirstProfileRow; row < FirstProfileRow + ProfileRowCount; ++row) {
        // The lowest free row wins: with A, B and C in the first three rows, removing B and then
        // adding D puts D in the second.
        if (!profileRowUsed[std::size_t(row)]) {
            profileRowUsed[std::size_t(row)] = true;
            profileRowByName[name] = row;
            profileNameByRow[row] = name;
            return;
        }
    }
}

void HotkeyTable::HotkeyTableInstance::removeProfileName(const std::wstring& name)
{
    const auto found = profileRowByName.find(name);
    if (found == profileRowByName.end())
        return;
    const int row = found->second;
    // The row can be given to another profile later, which would otherwise inherit these keys.
    for (int column = 0; column < ColumnCount; ++column)
        key(row, column) = QKeySequence();
    profileRowUsed[std::size_t(row)] = false;
    profileNameByRow.erase(row);
    profileRowByName.erase(found);
}

// The row stays the same, so the keys follow the profile to its new name. Nothing happens if the
// old name has no row or the new name already has one, since two names must not share or overwrite
// a binding.
void HotkeyTable::HotkeyTableInstance::renameProfileName(const std::wstring& oldName, const std::wstring& newName)
{
    const auto found = profileRowByName.find(oldName);
    if (found == profileRowByName.end() || oldName == newName || profileRowByName.count(newName))
        return;
    // The row is copied out first because the erase below invalidates the iterator.
    const int row = found->second;
    profileRowByName.erase(found);
    profileRowByName[newName] = row;
    profileNameByRow[row] = newName;
}

void HotkeyTable::HotkeyTableInstance::removeKeySequenceEverywhere(const QKeySequence& sequence)
{
    // The other columns of a row do not move up, so column 0 may be empty while a later one still
    // holds keys.
    for (QKeySequence& key : keys) {
        if (key == sequence)
            key = QKeySequence();
    }
}

HotkeyTable::HotkeyTableInstance& HotkeyTable::instance()
{
    static HotkeyTableInstance table;
    return table;
}

QKeySequence HotkeyTable::firstKeySequence(int row)
{
    return row >= 0 && row < RowCount ? instance().key(row, 0) : QKeySequence();
}

std::wstring HotkeyTable::hotkeyText(int row)
{
    // Native text is for display and may be translated, unlike the portable text in documents.
    return firstKeySequence(row).toString(QKeySequence::NativeText).toStdWString();
}

std::wstring HotkeyTable::rowName(int row)
{
    return row >= 0 && row < RowCount ? std::wstring(HotkeyTableData::Rows[row].name) : std::wstring();
}

std::function<bool(const std::wstring&)>& HotkeyTable::settingsProfileExists()
{
    // Empty until the application assigns a function through the returned reference; writeToNode
    // copes with that.
    static std::function<bool(const std::wstring&)> hook;
    return hook;
}

HotkeyTable::RowLabelSource& HotkeyTable::rowLabelSource()
{
    static RowLabelSource source;
    return source;
}

QString HotkeyTable::rowDisplayName(int row)
{
    const RowLabelSource& source = rowLabelSource();
    // Without both callbacks no label can be made, and the caller gets an empty string even for a
    // valid row.
    if (!source.menuTitle || !source.commandText || row < 0 || row >= RowCount)
        return QString();
    // Header rows of the menus, with the index of the menu whose title they take.
    static const std::pair<int, int> headerMenus[] = {{0, 0},  {14, 1},  {39, 2},  {62, 3},  {76, 4},
                                                      {92, 6}, {120, 7}, {129, 9}, {153, 10}};
    for (const auto& [headerRow, menu] : headerMenus) {
        if (headerRow == row)
            return source.menuTitle(menu);
    }
    // Header rows not listed above, such as 72, arrive here with CommandCount, and an empty answer
    // sends them on to the fallbacks. The commands come from the process-wide table, not from the
    // table of a scheme.
    const QString text = source.commandText(instance().rowCommand[std::size_t(row)]);
    if (!text.isEmpty())
        return text;
    // Row 11 is the one entry that is not a header; its text is used only when the command has
    // none of its own.
    static const std::pair<int, const char*> fallbacks[] = {
        {11, QT_TRANSLATE_NOOP("HotkeyTable", "Screenshot Hotkey")},
        {72, QT_TRANSLATE_NOOP("HotkeyTable", "Average Spectrum")},
        {112, QT_TRANSLATE_NOOP("HotkeyTable", "Volume")},
        {117, QT_TRANSLATE_NOOP("HotkeyTable", "Video")},
        {135, QT_TRANSLATE_NOOP("HotkeyTable", "Display")},
        {161, QT_TRANSLATE_NOOP("HotkeyTable", "Profiles")},
    };
    for (const auto& [fallbackRow, fallback] : fallbacks) {
        if (fallbackRow == row)
            return QCoreApplication::translate("HotkeyTable", fallback);
    }
    // The marker shows up in the label and in the debug log with the row's English name, so a
    // command without a text is easy to find.
    const QString unnamed =
        QCoreApplication::translate("HotkeyTable", "*** unnamed action: %1").arg(QString::fromStdWString(rowName(row)));
    qDebug().noquote() << unnamed;
    return unnamed;
}

namespace HotkeySchemaXml {

// The table follows in the child "Hotkeys2".
const XmlFieldTable::Field<HotkeySchema> Fields[] = {
    {L"readOnly", &HotkeySchema::readOnly},
    {L"isDefault", &HotkeySchema::isDefault},
};

} // namespace HotkeySchemaXml

void HotkeySchema::readFromNode(AdvXMLParser::Element* node)
{
    // Without the child the table is emptied, so a scheme read again does not keep its earlier
    // keys.
    table.readFromNode(node->findChildElement(L"Hotkeys2"));
    XmlFieldTable::readFields(node, *this, HotkeySchemaXml::Fields);
}

void HotkeySchema::writeToNode(AdvXMLParser::Element* node)
{
    table.writeToNode(node->getOrAddElement(L"Hotkeys2"));
    XmlFieldTable::writeFields(node, *this, HotkeySchemaXml::Fields);
}
