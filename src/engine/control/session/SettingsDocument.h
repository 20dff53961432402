// A settings document made of several records: each part reads and writes the child element of
// the root that carries its element name. The session builds one for the settings it stores in
// the database ("Harmexa"), embeds in sound files and keeps as its session record
// ("SessionData"). GUI thread.
#pragma once

#include "foundation/LoadableFromXML.h"

#include <string>
#include <vector>

class SettingsDocument : public LoadableFromXML
{
public:
    explicit SettingsDocument(std::wstring rootName = L"Harmexa") : root(std::move(rootName)) {}

    void addPart(LoadableFromXML* part) { parts.push_back(part); }
    // Whether the last read found the part's element.
    bool hasPart(const LoadableFromXML* part) const;

    void readFromNode(AdvXMLParser::Element* element) override;
    void writeToNode(AdvXMLParser::Element* element) override;
    std::wstring elementName() const override { return root; }

    // The document as text (with the version attributes).
    std::wstring toText();
    // Parses text; false for an empty text. Throws the parser's exceptions.
    bool fromText(const std::wstring& text);

private:
    std::wstring root;
    std::vector<LoadableFromXML*> parts;
    std::vector<const LoadableFromXML*> found;
};
