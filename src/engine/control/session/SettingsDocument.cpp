#include "engine/control/session/SettingsDocument.h"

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
        // A missing element comes back as the null element, not as nullptr: such a part keeps
        // what it holds (reading the null element would reset it to its defaults).
        AdvXMLParser::Element* child = element->findChildElement(part->elementName());
        if (child && !child->isNull()) {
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
