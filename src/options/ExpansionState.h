#pragma once
// Which items of each named tree of the settings and customise dialogs are expanded, and where
// the tree was scrolled, so that a dialog reopens as it was left. Stored as the element
// "ExpansionState2" with one child "Node" per tree.

#include "foundation/LoadableFromXML.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Options {

class ExpansionState : public LoadableFromXML
{
public:
    // Item indices above this are refused when read from a document, so that a damaged or
    // hostile file cannot make us allocate gigabytes.
    static constexpr int MaxItemIndex = 4095;

    class Node : public LoadableFromXML
    {
    public:
        Node();
        ~Node() override;

        // The value at the index, or -1 beyond the sequence (the caller applies its default).
        int valueAt(int index) const;
        // Extends the sequence with 1 (expanded) up to the index, then stores the value.
        // Negative indices are ignored; the MaxItemIndex bound applies to documents only.
        void setValue(int index, int value);

        void readFromNode(AdvXMLParser::Element* node) override;
        void writeToNode(AdvXMLParser::Element* node) override;

        std::vector<int32_t> values;
        int32_t scrollPos = 0;
    };

    // Orders names by their UTF-16 code units, as the stored files were ordered.
    struct NameOrder
    {
        bool operator()(const std::wstring& a, const std::wstring& b) const;
    };

    ExpansionState();
    ~ExpansionState() override;

    // The node of that name, inserted empty when missing; stays valid as long as the record.
    Node& node(const std::wstring& name);

    void readFromNode(AdvXMLParser::Element* node) override;
    void writeToNode(AdvXMLParser::Element* node) override;
    bool isUserDefined() const override { return true; }
    std::wstring elementName() const override { return L"ExpansionState2"; }
    std::wstring contentDescription() const override { return std::wstring(); }

    std::map<std::wstring, Node, NameOrder> nodes;
};

} // namespace Options
