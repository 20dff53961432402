#pragma once
// Keyboard shortcuts: a fixed list of 175 named rows, each tied to one command and holding up to
// ten key sequences. Fourteen rows only head a group; the last thirteen rows are bound by name to
// settings profiles, so that a key selects that profile. Named sets of shortcuts are
// "HotkeySchema" profiles of a profile manager; the application copies the current profile's
// table into the process-wide current table. GUI thread only.

#include "foundation/LoadableFromXML.h"
#include "foundation/SchemaManager.h"
#include "options/SettingsSchema.h"

#include <QKeySequence>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

class HotkeyTable
{
public:
    static constexpr int RowCount = 175;
    static constexpr int ColumnCount = 10;
    static constexpr int FirstProfileRow = 162;
    static constexpr int ProfileRowCount = 13;
    // The answer for a name bound to no profile row.
    static constexpr int NoProfileRow = 176;

    class HotkeyTableInstance : public LoadableFromXML
    {
    public:
        HotkeyTableInstance();

        // The fixed row-to-command assignment; header rows keep CommandCount.
        void setDefaultRowCommands();
        // Empties every key sequence and the profile bindings; commands and headers stay.
        void clear();

        void readFromNode(AdvXMLParser::Element* node) override;
        void writeToNode(AdvXMLParser::Element* node) override;
        std::wstring elementName() const override { return L"HotkeyTable2"; }

        // The first empty column of a row, -1 when all ten are used.
        int firstFreeColumn(int row) const;
        int profileRow(const std::wstring& name) const;
        std::wstring profileNameOfRow(int row) const;
        // The settings profile bound to a row; null when no name is bound to it, no settings-profile
        // manager is set, or the manager has no profile of that name.
        SettingsSchema* profileOfRow(int row) const;
        // Binds a name to the lowest free profile row; nothing when 13 names are bound already
        // or the name is bound.
        void assignProfileRow(const std::wstring& name);
        // Unbinds a name and empties its row, so that no later profile inherits the old keys.
        void removeProfileName(const std::wstring& name);
        // Binds the row of oldName to newName, keys and all; nothing when oldName has no row or
        // newName has one already.
        void renameProfileName(const std::wstring& oldName, const std::wstring& newName);
        // Empties every key sequence equal to the given one, so that one key drives one row.
        void removeKeySequenceEverywhere(const QKeySequence& sequence);

        QKeySequence& key(int row, int column) { return keys[std::size_t(row * ColumnCount + column)]; }
        const QKeySequence& key(int row, int column) const { return keys[std::size_t(row * ColumnCount + column)]; }

        std::array<QKeySequence, RowCount * ColumnCount> keys;
        std::array<int32_t, RowCount> rowCommand{};
        std::array<bool, RowCount> isGroupHeader{};
        std::map<std::wstring, int> profileRowByName;
        std::map<int, std::wstring> profileNameByRow;
        std::array<bool, RowCount> profileRowUsed{};
    };

    // The process-wide current table, built on first use.
    static HotkeyTableInstance& instance();
    // Column 0 of a row of the current table; empty for a row above 174.
    static QKeySequence firstKeySequence(int row);
    // Column 0 of a row as text in the native format; empty for a row above 174.
    static std::wstring hotkeyText(int row);
    // The name of a row as settings documents store it; empty outside 0 .. 174.
    static std::wstring rowName(int row);

    // Whether a settings profile of that name exists. The application sets it once the settings
    // profiles are loaded; until then (null) the settings-profile manager is asked when there is
    // one, else a bound profile row is written while it is bound.
    static std::function<bool(const std::wstring&)>& settingsProfileExists();

    // Where row labels come from: the main window's menu titles (by menu index) and its actions'
    // texts (by command). Set while a main window exists; empty functions mean there is none.
    struct RowLabelSource
    {
        std::function<QString(int)> menuTitle;
        std::function<QString(int)> commandText;
    };
    static RowLabelSource& rowLabelSource();
    // The label of a row for the hotkey editor: the menu title for a menu's header row, the
    // action's text otherwise, a fixed fallback for a few rows; empty without a main window.
    static QString rowDisplayName(int row);
};

// One named set of shortcuts, a profile of the hotkey profile manager.
class HotkeySchema : public LoadableFromXML
{
public:
    // The table from the first "Hotkeys2" child (cleared without one); the flags when present.
    void readFromNode(AdvXMLParser::Element* node) override;
    void writeToNode(AdvXMLParser::Element* node) override;
    std::wstring elementName() const override { return L"HotkeySchema"; }

    // The reset of a "Standard" profile made for a document without hotkey profiles.
    void clear() { table.clear(); }
    void setDefaults() { clear(); }

    HotkeyTable::HotkeyTableInstance table;
    bool readOnly = false;
    bool isDefault = false;
};

using HotkeySchemaManager = SchemaManager<HotkeySchema, IsNotCategorized>;
