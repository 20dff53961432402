#pragma once
// Recursive-descent parser for the subset of XML that settings documents use: declaration,
// elements, attributes, text, CDATA sections, comments, processing instructions, character
// references and the five predefined entities. Anything else is refused with a ParsingException
// that carries an error code, the line, the column and the character offset. No DTDs and no
// other entities are accepted, and nesting is bounded, so outside input cannot expand entities
// or overflow the stack.

#include "foundation/XmlDocument.h"

#include <cstddef>
#include <memory>
#include <string>

namespace AdvXMLParser
{
class ParsingException : public Exception
{
public:
    // Codes 0 to 44 are the classic table; 45 refuses elements nested deeper than
    // Parser::kMaxDepth, 46 an element with more than Parser::kMaxAttributes attributes, 47 to
    // 49 a document over the totals of Parser (elements, attributes, characters).
    static constexpr int kCodeCount = 50;
    static constexpr int kTooDeep = 45;
    static constexpr int kTooManyAttributes = 46;
    static constexpr int kTooManyElements = 47;
    static constexpr int kTooManyAttributesInAll = 48;
    static constexpr int kTooLong = 49;

    ParsingException(int errorCode, int errorLine, int errorColumn, int errorOffset)
        : code(errorCode), line(errorLine), column(errorColumn), offset(errorOffset) {}

    int getCode() const { return code; }
    int getLine() const { return line; }
    int getColumn() const { return column; }
    // Characters from the start of the text to the reading position when the error was raised.
    int getOffset() const { return offset; }
    // The static message text of the code.
    const wchar_t* getErrorMessage() const { return messageOf(code); }
    static const wchar_t* messageOf(int code);
    const char* what() const noexcept override;

private:
    int code;
    int line;
    int column;
    int offset;
};

class Parser
{
public:
    // Deepest element nesting accepted (the root is at depth 1).
    static constexpr int kMaxDepth = 256;
    // Most attributes of one element: a settings record has a few hundred at most, and every
    // copy of an element costs time and memory per attribute, so a document from someone else
    // with far more is refused as it is read.
    static constexpr int kMaxAttributes = 32768;
    // Totals of one document. Settings and profile documents hold some thousands of elements and
    // attributes (a file's markers included); each node costs a few hundred bytes, so a document
    // from someone else with far more is refused as it is read. The text is bounded before it is
    // parsed (a file by its size in bytes before it is read).
    static constexpr int kMaxElements = 1 << 18;
    static constexpr int kMaxTotalAttributes = 1 << 18;
    static constexpr int kMaxCharacters = 16 << 20;

    Parser();
    virtual ~Parser();
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    // Parses length wide characters (no terminating zero needed; a U+0000 counts as the end).
    // The caller owns the document. Throws ParsingException on the first error; a text of more
    // than kMaxCharacters is refused (kTooLong) before it is read.
    std::unique_ptr<Document> parse(const wchar_t* text, int length);
    std::unique_ptr<Document> parse(const std::wstring& text);

private:
    struct State
    {
        std::size_t cur = 0;
        int line = 1;
        int column = 1;
        int previousColumn = 1;
    };

    wchar_t readChar();
    void unreadChar();
    [[noreturn]] void fail(int code) const;
    bool matchKeyword(const wchar_t* keyword);
    std::size_t skipWhiteSpace();
    bool parseName(std::wstring& name);
    bool parseNameRange(std::size_t& from, std::size_t& to);
    void parseEq();
    void parseDeclaration(Document& document);
    void parseMisc(Document& document);
    Element* parseElement(NodeContainer& parent, bool& isEmptyTag);
    bool parseAttribute(Element& element);
    bool parseAttributeValue(Attribute& attribute);
    void parseContent(Element& element);
    bool parseEndTag(const Element& element);
    std::unique_ptr<XMLNode> parseReference(NodeContainer& parent);
    std::unique_ptr<XMLNode> parseCharRef(NodeContainer& parent);
    std::unique_ptr<XMLNode> parseComment(NodeContainer& parent);
    std::unique_ptr<XMLNode> parseCData(NodeContainer& parent);
    std::unique_ptr<XMLNode> parsePi(NodeContainer& parent);
    void flushText(NodeContainer& container, std::size_t mark, std::size_t to);
    std::wstring slice(std::size_t from, std::size_t to) const;

    const wchar_t* begin = nullptr;
    std::size_t length = 0;
    State state;
    int depth = 0;
    int elementCount = 0;
    int attributeCount = 0;
};
} // namespace AdvXMLParser
