#pragma once
// Helpers of the options tests: parse one element from text, write a record into a fresh
// element, list an element's attributes, and read under the user-settings overlay.

#include "foundation/LoadableFromXML.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlParser.h"
#include "foundation/XmlWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace OptionsTest {

// A packed colour: red in the low byte, then green and blue.
inline uint32_t rgb(int r, int g, int b)
{
    return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16);
}

// A parsed document whose root element records read from.
class ParsedElement
{
public:
    explicit ParsedElement(const std::wstring& text)
    {
        AdvXMLParser::Parser parser;
        document = parser.parse(text);
    }
    AdvXMLParser::Element* get() const { return document->getRootElement(); }
    AdvXMLParser::Element* operator->() const { return get(); }

private:
    std::unique_ptr<AdvXMLParser::Document> document;
};

// Sets the overlay flag for its lifetime.
class OverlayScope
{
public:
    explicit OverlayScope(bool on = true) : previous(userSettingsOverlay.load()) { userSettingsOverlay = on; }
    ~OverlayScope() { userSettingsOverlay = previous; }

private:
    bool previous;
};

using Attributes = std::vector<std::pair<std::wstring, std::wstring>>;

inline Attributes attributesOf(const AdvXMLParser::Element* element)
{
    Attributes result;
    for (const auto& attribute : element->getAttributes())
        result.emplace_back(attribute->getName(), attribute->getValue());
    return result;
}

inline std::vector<std::wstring> attributeNames(const AdvXMLParser::Element* element)
{
    std::vector<std::wstring> names;
    for (const auto& attribute : element->getAttributes())
        names.push_back(attribute->getName());
    return names;
}

// Writes the record into a fresh element named as the record and keeps the document.
class Written
{
public:
    explicit Written(LoadableFromXML& record, const std::wstring& name = L"")
        : document(std::make_unique<AdvXMLParser::Document>(name.empty() ? record.elementName() : name))
    {
        record.writeToNode(document->getRootElement());
    }
    AdvXMLParser::Element* get() const { return document->getRootElement(); }
    AdvXMLParser::Element* operator->() const { return get(); }
    std::wstring text() const { return AdvXMLParser::writeToString(*get()); }
    Attributes attributes() const { return attributesOf(get()); }
    std::wstring value(const std::wstring& name) const { return get()->findAttribute(name)->getValue(); }
    bool has(const std::wstring& name) const { return !get()->findAttribute(name)->isNull(); }

private:
    std::unique_ptr<AdvXMLParser::Document> document;
};

// An element text with the given attributes, for the tables of cases.
inline std::wstring elementText(const std::wstring& name, const Attributes& attributes, const std::wstring& inner = L"")
{
    std::wstring text = L"<" + name;
    for (const auto& [key, value] : attributes)
        text += L" " + key + L"=\"" + value + L"\"";
    if (inner.empty())
        return text + L"/>";
    return text + L">" + inner + L"</" + name + L">";
}

// Reads an element with these attributes into the record, with or without the overlay.
template <typename Record>
void readRecord(Record& record, const std::wstring& name, const Attributes& attributes, bool overlay)
{
    ParsedElement element(elementText(name, attributes));
    OverlayScope scope(overlay);
    record.readFromNode(element.get());
}

// Reads the attributes into a fresh record, writes it, and expects the same attributes back in
// the same order; a second record read from the written element writes the same text.
template <typename Record>
void expectRoundTrip(const std::wstring& name, const Attributes& attributes)
{
    Record record;
    readRecord(record, name, attributes, false);
    Written written(record, name);
    EXPECT_EQ(written.attributes(), attributes) << "element " << std::string(name.begin(), name.end());
    Record again;
    again.readFromNode(written.get());
    EXPECT_EQ(Written(again, name).text(), written.text());
}

} // namespace OptionsTest
