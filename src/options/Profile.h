#pragma once
// A settings document made of registered parts: each part reads and writes the child element of
// the root ("Harmexa") that carries its element name. A part whose element the document lacks
// keeps its values, so a file written by an older build leaves the newer parts at their defaults.
// The root also carries the document's tag (a UUID in braces). GUI thread only.

#include "foundation/LoadableFromXML.h"

#include <string>
#include <vector>

class Profile : public LoadableFromXML
{
public:
    explicit Profile(std::wstring rootName = L"Harmexa") : root(std::move(rootName)) {}

    // Parts are not owned; registering one twice keeps one entry.
    void registerPart(LoadableFromXML* part);
    const std::vector<LoadableFromXML*>& registeredParts() const { return parts; }
    // Whether the last read found the part's element.
    bool hasPart(const LoadableFromXML* part) const;

    void readFromNode(AdvXMLParser::Element* element) override;
    void writeToNode(AdvXMLParser::Element* element) override;
    std::wstring elementName() const override { return root; }

    std::wstring tag;

private:
    std::wstring root;
    std::vector<LoadableFromXML*> parts;
    std::vector<const LoadableFromXML*> found;
};
