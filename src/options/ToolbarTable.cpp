#include "options/ToolbarTable.h"

#include "foundation/XmlDocument.h"
#include "foundation/XmlWriter.h"
#include "options/XmlFieldRules.h"
#include "options/XmlFieldTable.h"

#include <algorithm>

void ToolbarElement::readFromNode(AdvXMLParser::Element* element)
{
    const std::wstring& name = element->getName();
    if (name == L"Separator") {
        double width = 0.0;
        XmlFieldRules::readDouble(element, L"width", width);
        id = width > 0.0 ? CommandSpacer : CommandSeparator;
    } else if (name == L"Spacer") {
        id = CommandSpacer;
    } else if (name == L"Tool") {
        std::wstring identifier;
        XmlFieldRules::readString(element, L"id", identifier);
        id = commandIndexOf(identifier);
    }
}

void ToolbarElement::writeToNode(AdvXMLParser::Element* parent)
{
    if (isSpacer()) {
        parent->addElement(L"Spacer");
    } else if (isSeparator()) {
        parent->addElement(L"Separator");
    } else {
        AdvXMLParser::Element* tool = parent->addElement(L"Tool");
        if (isCommand())
            setAttributeString(tool->getOrAddAttribute(L"id"), commandIdName(id));
    }
}

void ToolbarTable::readFromNode(AdvXMLParser::Element* node)
{
    rows.clear();
    for (const auto& toolbar : node->getChildren()) {
        if (!toolbar->isNodeType(AdvXMLParser::ElementNode) || toolbar->getName() != L"Toolbar")
            continue;
        for (const auto& rowNode : static_cast<AdvXMLParser::Element*>(toolbar.get())->getChildren()) {
            if (!rowNode->isNodeType(AdvXMLParser::ElementNode) || rowNode->getName().compare(0, 3, L"Row") != 0)
                continue;
            Row& row = rows.emplace_back();
            for (const auto& item : static_cast<AdvXMLParser::Element*>(rowNode.get())->getChildren()) {
                if (!item->isNodeType(AdvXMLParser::ElementNode))
                    continue;
                ToolbarElement element(CommandCount);
                element.readFromNode(static_cast<AdvXMLParser::Element*>(item.get()));
                row.push_back(element);
            }
        }
    }
    rows.erase(std::remove_if(rows.begin(), rows.end(), [](const Row& row) { return row.empty(); }), rows.end());
}

void ToolbarTable::writeToNode(AdvXMLParser::Element* node)
{
    AdvXMLParser::Element* toolbar = node->addElement(L"Toolbar");
    for (Row& row : rows) {
        AdvXMLParser::Element* rowNode = toolbar->addElement(L"Row");
        for (ToolbarElement& item : row)
            item.writeToNode(rowNode);
    }
}

ToolbarTable& ToolbarTable::instance()
{
    static ToolbarTable current;
    return current;
}

namespace ToolbarSchemaXml {

const XmlFieldTable::Field<ToolbarSchema> Fields[] = {
    {L"readOnly", &ToolbarSchema::readOnly},
    {L"isDefault", &ToolbarSchema::isDefault},
};

} // namespace ToolbarSchemaXml

void ToolbarSchema::readFromNode(AdvXMLParser::Element* node)
{
    toolbar.readFromNode(node->findChildElement(L"Toolbars"));
    XmlFieldTable::readFields(node, *this, ToolbarSchemaXml::Fields);
}

void ToolbarSchema::writeToNode(AdvXMLParser::Element* node)
{
    toolbar.writeToNode(node->getOrAddElement(L"Toolbars"));
    XmlFieldTable::writeFields(node, *this, ToolbarSchemaXml::Fields);
}
