#pragma once
// Toolbar layouts: rows of items, each a command, a separator or a spacer. Named layouts are
// profiles ("ToolbarSchema") of a profile manager; the main window builds one toolbar per row of
// the process-wide current layout. Commands are stored by identifier, never by index.
// GUI thread only.

#include "foundation/LoadableFromXML.h"
#include "foundation/SchemaManager.h"
#include "options/CommandIds.h"

#include <string>
#include <vector>

// One toolbar item.
class ToolbarElement : public LoadableFromXML
{
public:
    // A command index (0 .. CommandCount - 1), CommandCount for a tool whose identifier is not in
    // the command table, CommandSeparator or CommandSpacer.
    explicit ToolbarElement(int commandId = CommandCount) : id(commandId) {}

    // By the element's name: "Separator" (a spacer when its "width" is above 0), "Spacer", or
    // "Tool" (the command named by "id"); any other name leaves id as it is.
    void readFromNode(AdvXMLParser::Element* element) override;
    // Appends "Spacer", "Separator" or "Tool" (with "id" for a command) to parent.
    void writeToNode(AdvXMLParser::Element* parent) override;

    bool isCommand() const { return id >= 0 && id < CommandCount; }
    bool isSeparator() const { return id == CommandSeparator; }
    bool isSpacer() const { return id == CommandSpacer; }
    bool operator==(const ToolbarElement& other) const { return id == other.id; }

    int id;
};

// One layout: an ordered list of rows, none of them empty after reading.
class ToolbarTable : public LoadableFromXML
{
public:
    using Row = std::vector<ToolbarElement>;

    // Rows of every "Toolbar" child, from their children whose names begin with "Row".
    void readFromNode(AdvXMLParser::Element* node) override;
    // One "Toolbar" child with one "Row" per row.
    void writeToNode(AdvXMLParser::Element* node) override;
    std::wstring elementName() const override { return L"ToolbarTable"; }

    // The process-wide current layout; empty until the application copies a profile's rows in.
    static ToolbarTable& instance();

    std::vector<Row> rows;
};

// One named layout, a profile of the toolbar profile manager.
class ToolbarSchema : public LoadableFromXML
{
public:
    // The layout from the first "Toolbars" child (empty without one); the flags when present.
    void readFromNode(AdvXMLParser::Element* node) override;
    void writeToNode(AdvXMLParser::Element* node) override;
    std::wstring elementName() const override { return L"ToolbarSchema"; }

    // Removes all rows: the reset of a "Standard" profile made for a document without layouts.
    void clear() { toolbar.rows.clear(); }
    void setDefaults() { clear(); }

    ToolbarTable toolbar;
    bool readOnly = false;
    bool isDefault = false;
};

using ToolbarSchemaManager = SchemaManager<ToolbarSchema, IsNotCategorized>;
