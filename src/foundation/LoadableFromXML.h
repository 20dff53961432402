#pragma once
// Base of every record stored as XML. A record reads its fields from one element (readFromNode)
// and writes them into one element (writeToNode); this base parses texts and files in the "C"
// locale, checks the release version, builds and writes documents, and turns parse errors into
// exceptions that name the file, line, position and source line. GUI thread (the locale section
// and the load state are process-wide and unlocked).

#include "foundation/NMException.h"

#include <cstddef>
#include <string>

namespace AdvXMLParser
{
class Element;
class ParsingException;
}

// Release version of the settings format written and accepted; "build" is informational.
inline constexpr int kSettingsReleaseVersion = 7;
inline constexpr int kSettingsBuild = 8802;

class InvalidXMLException : public NMException
{
public:
    enum Code
    {
        Unexpected = 0,
        InvalidReference = 1,
        Inconsistent = 2,
        OnlyOnce = 3,
        UnknownType = 4,
        NameOnlyOnce = 5,
        InvalidChild = 6,
        UndefinedElement = 7,
        UndefinedAttribute = 8,
        RepeatedCharacter = 9,
        NewerVersion = 10,
    };

    // Message from the template of code (0 to 10): its first "%e" becomes the element's name, its
    // first "%s" the text; the position is the element's start tag.
    InvalidXMLException(const AdvXMLParser::Element* element, int code, const std::wstring& text);
    // "XML Parsing Error in file '<path>' at line L, position C:\n<source line>\n<parse message>".
    InvalidXMLException(const AdvXMLParser::ParsingException& error, const std::wstring& path,
                        const std::wstring& text);

    // Puts "Error in file '<path>' at line L, position C:\n<source line>\n" in front.
    void addFileLocation(const std::wstring& path, const std::wstring& text);

    static const wchar_t* messageTemplate(int code);

    int startLine = 0;
    int startColumn = 0;
    int startOffset = 0;
};

// Names, tags and categories of settings documents are short texts shown in lists and menus, and
// a description is a few lines; files come from other people, so longer values are refused
// before they are kept (characters).
inline constexpr std::size_t kMaxNameLength = 1024;
inline constexpr std::size_t kMaxDescriptionLength = 65536;

// Reads the element's attribute as readStringAttribute does; throws InvalidXMLException, naming
// the element and the attribute, when the value is longer than maxLength characters.
void readBoundedAttribute(std::wstring& field, const AdvXMLParser::Element* element, const wchar_t* attribute,
                          std::size_t maxLength = kMaxNameLength);

// Overrides of one loadFromFile overload hide the other: derived classes that override one
// add "using LoadableFromXML::loadFromFile;". Default arguments are those of this class.
class LoadableFromXML
{
public:
    virtual ~LoadableFromXML();

    // Reads the record's fields from its element.
    virtual void readFromNode(AdvXMLParser::Element* element) = 0;
    // Reads the record from an element of a document that loadFromString parsed for this read
    // alone and destroys afterwards: a reader that keeps the content may take it over instead of
    // copying it, so that a large document is not held twice. By default readFromNode.
    virtual void readFromParsedNode(AdvXMLParser::Element* element);

    // Parses text (length 0: up to the terminating zero) in the "C" locale, checks the release
    // version and reads the record from the root, or from the root's first child named childName
    // when one is given (nothing is read when there is none). False for an empty text.
    // Throws AdvXMLParser::ParsingException, and InvalidXMLException for a newer release.
    virtual bool loadFromString(const wchar_t* text, const wchar_t* childName = nullptr, int length = 0);
    // loadFromFile(path, no child name).
    virtual bool loadFromFile(const std::wstring& path);
    // Reads the file (UTF-8 or UTF-16 with byte-order mark); a missing or empty file answers
    // false and reads nothing. Parse errors come out as InvalidXMLException with the location.
    virtual bool loadFromFile(const wchar_t* path, const wchar_t* childName);
    // Hook on the file text before parsing.
    virtual void preprocessText(std::wstring& text);
    // Loads path; when that answers false or raises IOException, loads fallback instead (when
    // given) and answers its result. Other errors of the first load are logged and answer false;
    // errors of the fallback load propagate.
    virtual bool loadFromFileWithFallback(const std::wstring& path, const wchar_t* fallback = nullptr);
    virtual void writeToNode(AdvXMLParser::Element* element);
    // Builds a document (root rootName with the record as its child element, or the record as
    // the root), optionally with "name" first, writes it and replaces out by the text.
    virtual void saveToString(std::wstring& out, bool withVersion, const wchar_t* rootName = nullptr,
                              const wchar_t* name = nullptr);
    // saveToString with the version attributes, then the file is replaced as a whole (UTF-8 with
    // byte-order mark, through a temporary file). Throws IOException.
    virtual void saveToFile(const std::wstring& path, const wchar_t* rootName = nullptr, const wchar_t* name = nullptr);
    virtual bool isUserDefined() const;
    virtual std::wstring elementName() const;
    virtual std::wstring contentDescription() const;

    // loadFromString(text, none, 0); false when it raised, true otherwise.
    bool tryLoadFromString(const wchar_t* text);
};

// The fields every named profile has.
class SchemaBase : public LoadableFromXML
{
public:
    void readFromNode(AdvXMLParser::Element* element) override;
    void writeToNode(AdvXMLParser::Element* element) override;

    std::wstring category;
    std::wstring description;
    bool readOnly = false;
    bool isDefault = false;  // a factory profile
    bool isVisible = true;
};
