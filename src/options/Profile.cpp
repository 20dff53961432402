#include "options/Profile.h"

#include "foundation/XmlDocument.h"
#include "foundation/XmlWriter.h"

#include <algorithm>

void Profile::registerPart(LoadableFromXML* part)
{
    if (part && std::find(parts.begin(), parts.end(), part) == parts.end())
        parts.push_back(part);
}

bool Profile::hasPart(const LoadableFromXML* part) const
{
    return std::find(found.begin(), found.end(), part) != found.end();
}

void Profile::readFromNode(AdvXMLParser::Element* element)
{
    found.clear();
    readStringAttribute(tag, element->findAttribute(L"tag"));
    for (LoadableFromXML* part : parts) {
        AdvXMLParser::Element* child = element->findChildElement(part->elementName());
        // The parser answers a null element for a missing child: such a part keeps its values.
        if (!child || child->isNull())
            continue;
        part->readFromNode(child);
        found.push_back(part);
    }
}

void Profile::writeToNode(AdvXMLParser::Element* element)
{
    if (!tag.empty())
        setAttributeString(element->getOrAddAttribute(L"tag"), tag);
    for (LoadableFromXML* part : parts)
        part->writeToNode(element->addElement(part->elementName()));
}
