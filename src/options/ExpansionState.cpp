#include "options/ExpansionState.h"

#include "foundation/Log.h"
#include "foundation/StringUtils.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlWriter.h"
#include "options/XmlFieldRules.h"

namespace Options {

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
    readIntAttribute(scrollPos, element ? element->findAttribute(L"scrollPos") : nullptr);
    if (!element)
        return;
    AdvXMLParser::Element* items = element->findChildElement(L"Nodes");
    for (const auto& attribute : items->getAttributes()) {
        const std::wstring& name = attribute->getName();
        if (name.size() < 2)
            continue;
        bool ok = false;
        const int64_t index = XmlFieldRules::parseIntAutoBase(name.substr(1), ok);
        const std::wstring text = attribute->getValue();
        if (!ok || index < 0 || index > MaxItemIndex || text.empty()) {
            logPrintf(LogWarning, L"ExpansionState: ignoring the tree item attribute \"%s\" (index 0 to %i expected)",
                      name.c_str(), MaxItemIndex);
            continue;
        }
        setValue(int(index), XmlFieldRules::parseInt(text));
    }
}

void ExpansionState::Node::writeToNode(AdvXMLParser::Element* element)
{
    XmlFieldRules::writeInt(element, L"scrollPos", scrollPos);
    if (!element)
        return;
    AdvXMLParser::Element* items = element->addElement(L"Nodes");
    for (std::size_t i = values.size(); i-- > 0;)
        XmlFieldRules::writeInt(items, (L"n" + std::to_wstring(i)).c_str(), values[i]);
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
