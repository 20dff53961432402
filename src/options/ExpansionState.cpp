#include "options/ExpansionState.h"

#include "foundation/Log.h"
#include "foundation/StringUtils.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlWriter.h"
#include "options/XmlFieldTable.h"

namespace Options {

namespace ExpansionStateXml {

// Element "Node"; its tree items follow in the child "Nodes" as "n<index>", the last item first.
const XmlFieldTable::Field<ExpansionState::Node> NodeFields[] = {
    {L"scrollPos", &ExpansionState::Node::scrollPos},
};

} // namespace ExpansionStateXml

// ---- Node

ExpansionState::Node::Node() = default;
ExpansionState::Node::~Node() = default;

int ExpansionState::Node::valueAt(int index) const
{
    if (index < 0 || std::size_t(index) >= values.size())
        return -1;
    return values[std::size_t(index)];
}

void ExpansionState::Node::setValue(int index, int value)
{
    if (index < 0)
        return;
    if (std::size_t(index) >= values.size())
        values.resize(std::size_t(index) + 1, 1);
    values[std::size_t(index)] = value;
}

void ExpansionState::Node::readFromNode(AdvXMLParser::Element* element)
{
    values.clear();
    XmlFieldTable::readFields(element, *this, ExpansionStateXml::NodeFields);
    if (!element)
        return;
    XmlFieldTable::readIndexed(
        element->findChildElement(L"Nodes"), int64_t(MaxItemIndex) + 1,
        [this](int64_t index, const std::wstring& text) { setValue(int(index), XmlFieldRules::parseInt(text)); },
        [](const std::wstring& name) {
            logPrintf(LogWarning, L"ExpansionState: ignoring the tree item attribute \"%s\" (index 0 to %i expected)",
                      name.c_str(), MaxItemIndex);
        });
}

void ExpansionState::Node::writeToNode(AdvXMLParser::Element* element)
{
    XmlFieldTable::writeFields(element, *this, ExpansionStateXml::NodeFields);
    if (!element)
        return;
    AdvXMLParser::Element* items = element->addElement(L"Nodes");
    for (std::size_t i = values.size(); i-- > 0;)
        XmlFieldRules::writeInt(items, XmlFieldTable::indexedName(L'n', i).c_str(), values[i]);
}

// ---- ExpansionState

bool ExpansionState::NameOrder::operator()(const std::wstring& a, const std::wstring& b) const
{
    return wideToUtf16(a) < wideToUtf16(b);
}

ExpansionState::ExpansionState() = default;
ExpansionState::~ExpansionState() = default;

ExpansionState::Node& ExpansionState::node(const std::wstring& name)
{
    return nodes[name];
}

void ExpansionState::readFromNode(AdvXMLParser::Element* element)
{
    nodes.clear();
    if (!element)
        return;
    for (const auto& child : element->getChildren()) {
        if (!child->isNodeType(AdvXMLParser::ElementNode))
            continue;
        auto* childElement = static_cast<AdvXMLParser::Element*>(child.get());
        std::wstring name;
        XmlFieldRules::attributeText(childElement, L"name", name);
        node(name).readFromNode(childElement);
    }
}

void ExpansionState::writeToNode(AdvXMLParser::Element* element)
{
    if (!element)
        return;
    for (auto& [name, entry] : nodes) {
        AdvXMLParser::Element* child = element->addElement(L"Node");
        setXmlText(child->getOrAddAttribute(L"name"), name.c_str());
        entry.writeToNode(child);
    }
}

} // namespace Options
