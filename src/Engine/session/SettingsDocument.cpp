#include "Engine/session/SettingsDocument.h"

#include "foundation/XmlDocument.h"

#include <algorithm>

bool SettingsDocument::hasPart(const LoadableFromXML* part) const
{
    return std::find(found.begin(), found.end(), part) != found.end();
}

void SettingsDocument::readFromNode(AdvXMLParser::Element* element)
{
    found.clear();
    for (LoadableFromXML* part : parts) {
        if (AdvXMLParser::Element* child = element->findChildElement(part->elementName())) {
            part->readFromNode(child);
            found.push_back(part);
        }
    }
}

void SettingsDocument::writeToNode(AdvXMLParser::Element* element)
{
    for (LoadableFromXML* part : parts)
        part->writeToNode(element->addElement(part->elementName()));
}

std::wstring SettingsDocument::toText()
{
    std::wstring text;
    saveToString(text, true);
    return text;
}

bool SettingsDocument::fromText(const std::wstring& text)
{
    found.clear();
    if (text.empty())
        return false;
    return loadFromString(text.c_str(), nullptr, static_cast<int>(text.size()));
}
