#pragma once
// Helpers of the tests of command ids, toolbars, fonts, schemes, voice ranges and vowel sets:
// parse an element from text, write a record into a fresh element and read it back.

#include "foundation/LoadableFromXML.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlParser.h"
#include "foundation/XmlWriter.h"

#include <memory>
#include <string>
#include <vector>

namespace TablesTest {

// A parsed document; records read from its root element.
class Xml
{
public:
    explicit Xml(const std::wstring& text) : document(AdvXMLParser::Parser().parse(text)) {}
    AdvXMLParser::Element* root() const { return document->getRootElement(); }

private:
    std::unique_ptr<AdvXMLParser::Document> document;
};

// A record written into a fresh root element of the given name.
class Written
{
public:
    Written(LoadableFromXML& record, const std::wstring& rootName)
        : document(std::make_unique<AdvXMLParser::Document>(rootName))
    {
        record.writeToNode(root());
    }
    AdvXMLParser::Element* root() const { return document->getRootElement(); }
    std::wstring text() const { return AdvXMLParser::writeToString(*root()); }

private:
    std::unique_ptr<AdvXMLParser::Document> document;
};

// The element children of an element, in order.
inline std::vector<AdvXMLParser::Element*> childElements(const AdvXMLParser::Element* element)
{
    std::vector<AdvXMLParser::Element*> result;
    for (const auto& child : element->getChildren())
        if (child->isNodeType(AdvXMLParser::ElementNode))
            result.push_back(static_cast<AdvXMLParser::Element*>(child.get()));
    return result;
}

inline std::vector<std::wstring> attributeNames(const AdvXMLParser::Element* element)
{
    std::vector<std::wstring> names;
    for (const auto& attribute : element->getAttributes())
        names.push_back(attribute->getName());
    return names;
}

inline std::wstring attribute(const AdvXMLParser::Element* element, const wchar_t* name)
{
    return element->findAttribute(name)->getValue();
}

// Sets the user-settings overlay flag for its lifetime.
class Overlay
{
public:
    explicit Overlay(bool on) : previous(userSettingsOverlay.load()) { userSettingsOverlay = on; }
    ~Overlay() { userSettingsOverlay = previous; }

private:
    bool previous;
};

} // namespace TablesTest
