#pragma once
// A settings document made of registered parts: each part reads and writes the child element of
// the root ("Harmexa") that carries its element name. The profile keeps its own copy of the last
// document it read or stored, so elements that no registered part reads survive reading and
// writing. A part whose element the document lacks keeps its values, so a file written by an
// older build leaves the newer parts at their defaults. The root carries the document's name,
// tag (a UUID in braces), category, description and the mask of the setting categories it holds,
// with a short text per category. GUI thread only.

#include "foundation/LoadableFromXML.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace AdvXMLParser
{
class Document;
}

class Profile : public LoadableFromXML
{
public:
    // The setting categories a profile can hold (bit n of "included").
    static constexpr int CategoryCount = 18;

    // With applyPartsWhileReading the parts read their elements as the document is read (the
    // settings files); without, the document is only kept until loadParts (settings profiles).
    explicit Profile(bool applyPartsWhileReading = true);
    // Copies the root fields and the registered parts (the pointers); the document only with
    // cloneDocument. The copy neither writes compactly nor applies its parts while reading.
    Profile(const Profile& other, bool cloneDocument);
    Profile(const Profile& other) : Profile(other, true) {}
    // Copies the same fields and always the document.
    Profile& operator=(const Profile& other);
    ~Profile() override;

    // Parts are not owned and keyed by element name; registering a part for a name that has one
    // replaces it. An empty element name is ignored.
    void registerPart(LoadableFromXML* part);
    // Whether the last document read held an element of that name.
    bool isPartPresent(const std::wstring& element) const;
    // Whether the part is registered and the last document read held its element.
    bool hasPart(const LoadableFromXML* part) const;

    void readFromNode(AdvXMLParser::Element* element) override;
    // As readFromNode, taking the parsed document's content over instead of copying it.
    void readFromParsedNode(AdvXMLParser::Element* element) override;
    // Copies the document into an element that has no children yet; nothing without a document.
    void writeToNode(AdvXMLParser::Element* element) override;
    std::wstring elementName() const override { return L"Harmexa"; }
    // Puts the root fields into the document first, so that saved files carry them.
    void saveToString(std::wstring& out, bool withVersion, const wchar_t* rootName = nullptr,
                      const wchar_t* name = nullptr) override;
    using LoadableFromXML::loadFromFile;

    // Lets the registered parts read their elements: those present in the last document read,
    // or every registered part with all.
    void loadParts(bool all);
    // Lets the registered parts write their elements into the document (those present, or all),
    // replacing the elements they had; newDocument starts from an empty document.
    void storeParts(bool all, bool newDocument);
    // The document's XML text with the root fields (and the version attributes when asked);
    // empty without a document.
    void toXmlText(std::wstring& out, bool withVersion);
    // The profile exchange file: a root with the non-empty header fields and the version
    // attributes, the stored part elements in the document's order, then the non-empty content
    // texts. A profile without a document gives the root alone.
    void exchangeText(std::wstring& out) const;
    // Writes exchangeText to path as a whole (UTF-8 with byte-order mark; missing folders are
    // made). Throws IOException; a failed write leaves no partial file.
    void saveExchangeFile(const std::wstring& path) const;

    bool hasDocument() const { return document != nullptr; }
    // The root element of the document, null without one.
    AdvXMLParser::Element* rootElement() const;
    // No document and no parts.
    void clear();
    // Forgets the registered parts but keeps the document and which elements it holds, so that
    // a stored profile does not keep pointers to objects that may go away.
    void releaseParts();

    // The key of a setting category ("frequencyScale" ...); empty outside 0 to 17.
    static std::wstring categoryKey(int category);

    std::wstring name;
    std::wstring category;
    std::wstring description;
    std::wstring tag;
    int64_t included = 0;
    std::vector<std::wstring> contentDescriptions;
    bool compact = false;
    bool applyPartsWhileReading = true;

private:
    struct PartEntry
    {
        LoadableFromXML* part = nullptr;
        bool present = false;
    };

    // takeContent: the element's content moves into the profile's document (see
    // readFromParsedNode); otherwise it is copied.
    void readRoot(AdvXMLParser::Element* element, bool applyParts, bool takeContent = false);
    void writeRootFields(AdvXMLParser::Element* root) const;
    void writeRootAttributes(AdvXMLParser::Element* root) const;
    void writeContentDescriptions(AdvXMLParser::Element* root) const;

    std::unique_ptr<AdvXMLParser::Document> document;
    std::map<std::wstring, PartEntry> parts;
};
