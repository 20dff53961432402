#include "foundation/XmlParser.h"

#include "foundation/StringUtils.h"

#include <algorithm>
#include <array>

namespace AdvXMLParser
{
namespace XmlParserDetail
{
const wchar_t* const kMessages[ParsingException::kCodeCount] = {
    L"No error",
    L"Unexpected end of document",
    L"Unlegal character",
    L"There is no equal sign",
    L"Invalid value of the attribute",
    L"Unexpected tag",
    L"Invalid reference",
    L"Invalid hexadecimal number",
    L"Invalid decimal number",
    L"Unknown entity reference",
    L"Invalid name of tag",
    L"Invalid empty tag",
    L"Invalid end tag",
    L"The end tag has not the same name as the start tag",
    L"Invalid or unknown markup",
    L"']]>' is not allowed here",
    L"The document has no root (element)",
    L"Invalid XML declaration (version)",
    L"Invalid end of XML declaration",
    L"Invalid encoding declaration",
    L"Invalid name of encoding",
    L"Invalid standalone declaration",
    L"Invalid standalone value. Must be 'yes' or 'no'",
    L"'--' is not allowed in the content of a comment",
    L"Invalid Processing instruction target name",
    L"Processing instruction target names may not be 'XML' in any combination of cases",
    L"Error in DOCTYPE declaration",
    L"Invalid parameter entity",
    L"Invalid character in PUBLIC literal",
    L"Invalid ELEMENT declaration",
    L"'|' is expected here",
    L"',' is expected here",
    L"Invalid content particle",
    L"Invalid ATTLIST declaration",
    L"Invalid definition of attribute",
    L"Invalid NOTATION type",
    L"Invalid enumeration",
    L"Invalid #FIXED declaration",
    L"Invalid ENTITY declatation",
    L"Invalid NDATA declaration",
    L"Invalid NOTATION declaration",
    L"Invalid SYSTEM literal",
    L"Invalid PUBLIC literal",
    L"Invalid UTF-8",
    L"Unexpected data after the root element",
    L"Elements are nested too deeply",
    L"An element has too many attributes",
    L"The document has too many elements",
    L"The document has too many attributes",
    L"The document is too long",
};

// Code points above this are no characters; larger references are refused.
constexpr char32_t kMaxCodePoint = 0x10FFFF;

inline bool isSpace(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r';
}

// Control characters other than tab, line feed and carriage return (0 means the end).
inline bool isIllegal(wchar_t c)
{
    return c > 0 && c < 32 && c != L'\t' && c != L'\n' && c != L'\r';
}

inline bool isNameStart(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c == L'_' || c == L':';
}

inline bool isNameChar(wchar_t c)
{
    return isNameStart(c) || (c >= L'0' && c <= L'9') || c == L'-' || c == L'.' || c == 0xB7
           || (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0xFF);
}

inline bool isAsciiLetter(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

inline bool isDecimalDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

inline bool isVersionChar(wchar_t c)
{
    return isAsciiLetter(c) || isDecimalDigit(c) || c == L'_' || c == L'.' || c == L':' || c == L'-';
}

inline bool isEncodingChar(wchar_t c)
{
    return isAsciiLetter(c) || isDecimalDigit(c) || c == L'.' || c == L'_' || c == L'-';
}
} // namespace XmlParserDetail

const wchar_t* ParsingException::messageOf(int code)
{
    if (code < 0 || code >= kCodeCount)
        return L"";
    return XmlParserDetail::kMessages[code];
}

const char* ParsingException::what() const noexcept
{
    // The messages are ASCII; narrow copies made once.
    static const std::array<std::string, kCodeCount> narrow = [] {
        std::array<std::string, kCodeCount> table;
        for (int i = 0; i < kCodeCount; ++i)
            for (const wchar_t* p = XmlParserDetail::kMessages[i]; *p; ++p)
                table[i].push_back(static_cast<char>(*p));
        return table;
    }();
    if (code < 0 || code >= kCodeCount)
        return "XML parsing error";
    return narrow[code].c_str();
}

Parser::Parser() = default;
Parser::~Parser() = default;

std::unique_ptr<Document> Parser::parse(const std::wstring& text)
{
    const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(INT32_MAX));
    return parse(text.data(), static_cast<int>(n));
}

std::unique_ptr<Document> Parser::parse(const wchar_t* text, int textLength)
{
    begin = text;
    length = (text && textLength > 0) ? static_cast<std::size_t>(textLength) : 0;
    state = State();
    depth = 0;
    elementCount = 0;
    attributeCount = 0;
    if (length > static_cast<std::size_t>(kMaxCharacters))
        fail(ParsingException::kTooLong);

    auto document = std::make_unique<Document>();
    static const wchar_t kDeclaration[] = L"<?xml";
    if (length >= 5 && std::equal(kDeclaration, kDeclaration + 5, begin))
        parseDeclaration(*document);
    parseMisc(*document);
    bool emptyTag = false;
    Element* root = parseElement(*document, emptyTag);
    if (!root)
        fail(16);
    document->setRootElement(root);
    if (!emptyTag)
        parseContent(*root);
    parseMisc(*document);
    if (readChar() != 0)
        fail(44);
    return document;
}

wchar_t Parser::readChar()
{
    if (state.cur >= length) {
        state.cur = length + 1;
        return 0;
    }
    wchar_t c = begin[state.cur];
    state.previousColumn = state.column;
    if (c == L'\r') {
        state.cur += (state.cur + 1 < length && begin[state.cur + 1] == L'\n') ? 2 : 1;
        c = L'\n';
    } else {
        ++state.cur;
    }
    if (c == L'\n') {
        ++state.line;
        state.column = 0;
    } else {
        ++state.column;
    }
    return c;
}

void Parser::unreadChar()
{
    if (state.cur > length)
        return;
    if (state.cur == 0) {
        state.line = state.column = state.previousColumn = 1;
        return;
    }
    const wchar_t previous = begin[state.cur - 1];
    bool lineBreak = false;
    std::size_t back = 1;
    if (previous == L'\n') {
        lineBreak = true;
        if (state.cur >= 2 && begin[state.cur - 2] == L'\r')
            back = 2;
    } else if (previous == L'\r') {
        lineBreak = true;
    }
    state.cur -= back;
    if (lineBreak)
        --state.line;
    state.column = state.previousColumn;
}

void Parser::fail(int code) const
{
    const std::size_t offset = std::min<std::size_t>(state.cur, static_cast<std::size_t>(INT32_MAX));
    throw ParsingException(code, state.line, state.column, static_cast<int>(offset));
}

bool Parser::matchKeyword(const wchar_t* keyword)
{
    const State saved = state;
    for (const wchar_t* k = keyword; *k; ++k) {
        if (readChar() != *k) {
            state = saved;
            return false;
        }
    }
    return true;
}

std::size_t Parser::skipWhiteSpace()
{
    std::size_t count = 0;
    while (true) {
        const wchar_t c = readChar();
        if (!XmlParserDetail::isSpace(c)) {
            unreadChar();
            return count;
        }
        ++count;
    }
}

std::wstring Parser::slice(std::size_t from, std::size_t to) const
{
    to = std::min(to, length);
    if (from >= to)
        return std::wstring();
    return std::wstring(begin + from, begin + to);
}

bool Parser::parseNameRange(std::size_t& from, std::size_t& to)
{
    from = state.cur;
    wchar_t c = readChar();
    if (!XmlParserDetail::isNameStart(c)) {
        unreadChar();
        return false;
    }
    do {
        c = readChar();
    } while (XmlParserDetail::isNameChar(c));
    unreadChar();
    to = std::min(state.cur, length);
    return true;
}

bool Parser::parseName(std::wstring& name)
{
    std::size_t from = 0;
    std::size_t to = 0;
    if (!parseNameRange(from, to))
        return false;
    name = slice(from, to);
    return true;
}

void Parser::parseEq()
{
    skipWhiteSpace();
    if (readChar() != L'=')
        fail(3);
    skipWhiteSpace();
}

void Parser::parseDeclaration(Document& document)
{
    matchKeyword(L"<?xml");

    // version, required
    if (skipWhiteSpace() == 0 || !matchKeyword(L"version"))
        fail(17);
    parseEq();
    wchar_t quote = readChar();
    if (quote != L'"' && quote != L'\'')
        fail(17);
    std::size_t from = state.cur;
    wchar_t c = 0;
    while (XmlParserDetail::isVersionChar(c = readChar())) {
    }
    unreadChar();
    std::size_t to = std::min(state.cur, length);
    if (to == from || readChar() != quote)
        fail(17);
    document.setVersion(slice(from, to));

    // encoding, optional
    State saved = state;
    if (skipWhiteSpace() > 0 && matchKeyword(L"encoding")) {
        parseEq();
        quote = readChar();
        if (quote != L'"' && quote != L'\'')
            fail(19);
        from = state.cur;
        if (!XmlParserDetail::isAsciiLetter(readChar()))
            fail(20);
        while (XmlParserDetail::isEncodingChar(c = readChar())) {
        }
        unreadChar();
        to = std::min(state.cur, length);
        if (readChar() != quote)
            fail(20);
        document.setEncoding(slice(from, to));
    } else {
        state = saved;
    }

    // standalone, optional; validated, not used
    saved = state;
    if (skipWhiteSpace() > 0 && matchKeyword(L"standalone")) {
        parseEq();
        quote = readChar();
        if (quote != L'"' && quote != L'\'')
            fail(21);
        if (!matchKeyword(L"yes") && !matchKeyword(L"no"))
            fail(22);
        if (readChar() != quote)
            fail(22);
    } else {
        state = saved;
    }

    skipWhiteSpace();
    if (!matchKeyword(L"?>"))
        fail(18);
}

void Parser::parseMisc(Document& document)
{
    while (true) {
        if (auto comment = parseComment(document)) {
            document.appendChild(std::move(comment));
            continue;
        }
        if (auto pi = parsePi(document)) {
            document.appendChild(std::move(pi));
            continue;
        }
        if (skipWhiteSpace() > 0)
            continue;
        return;
    }
}

Element* Parser::parseElement(NodeContainer& parent, bool& isEmptyTag)
{
    const State start = state;
    if (readChar() != L'<') {
        unreadChar();
        return nullptr;
    }
    std::wstring name;
    if (!parseName(name))
        fail(10);
    if (++elementCount > kMaxElements)
        fail(ParsingException::kTooManyElements);
    // Owned by the parent at once, so an error further on frees it with the document.
    auto owned = std::make_unique<Element>(&parent, std::move(name));
    Element* element = owned.get();
    element->setStartPosition(start.line, start.column, static_cast<int>(std::min<std::size_t>(start.cur, INT32_MAX)));
    parent.appendChild(std::move(owned));
    if (++depth > kMaxDepth)
        fail(ParsingException::kTooDeep);

    while (skipWhiteSpace() > 0) {
        if (!parseAttribute(*element))
            break;
    }
    const wchar_t c = readChar();
    if (c == L'/') {
        if (readChar() != L'>')
            fail(11);
        isEmptyTag = true;
        --depth;
        return element;
    }
    if (c == L'>') {
        isEmptyTag = false;
        return element;
    }
    fail(12);
}

bool Parser::parseAttribute(Element& element)
{
    std::wstring name;
    if (!parseName(name))
        return false;
    if (element.getAttributes().size() >= static_cast<std::size_t>(kMaxAttributes))
        fail(ParsingException::kTooManyAttributes);
    if (++attributeCount > kMaxTotalAttributes)
        fail(ParsingException::kTooManyAttributesInAll);
    parseEq();
    const bool isSpaceAttribute = name == L"xml:space";
    Attribute* attribute = element.appendAttribute(std::make_unique<Attribute>(&element, std::move(name)));
    if (!parseAttributeValue(*attribute))
        fail(4);
    if (isSpaceAttribute)
        element.setPreserveSpace(attribute->getValue() == L"preserve");
    return true;
}

bool Parser::parseAttributeValue(Attribute& attribute)
{
    const wchar_t quote = readChar();
    if (quote != L'"' && quote != L'\'') {
        unreadChar();
        return false;
    }
    std::size_t mark = state.cur;
    while (true) {
        const std::size_t position = state.cur;
        const wchar_t c = readChar();
        if (c == quote) {
            flushText(attribute, mark, position);
            return true;
        }
        if (c == L'&') {
            unreadChar();
            flushText(attribute, mark, state.cur);
            auto reference = parseReference(attribute);
            if (!reference)
                fail(6);
            attribute.appendChild(std::move(reference));
            mark = state.cur;
        } else if (c == L'<') {
            fail(5);
        } else if (c == 0) {
            fail(1);
        } else if (XmlParserDetail::isIllegal(c)) {
            fail(2);
        }
    }
}

void Parser::parseContent(Element& element)
{
    std::size_t mark = state.cur;
    while (true) {
        const wchar_t c = readChar();
        if (c == L'&') {
            unreadChar();
            flushText(element, mark, state.cur);
            auto reference = parseReference(element);
            if (!reference)
                fail(6);
            element.appendChild(std::move(reference));
            mark = state.cur;
        } else if (c == L'<') {
            unreadChar();
            flushText(element, mark, state.cur);
            if (parseEndTag(element)) {
                --depth;
                return;
            }
            if (auto comment = parseComment(element)) {
                element.appendChild(std::move(comment));
            } else if (auto cdata = parseCData(element)) {
                element.appendChild(std::move(cdata));
            } else if (auto pi = parsePi(element)) {
                element.appendChild(std::move(pi));
            } else {
                bool emptyTag = false;
                Element* child = parseElement(element, emptyTag);
                if (!child)
                    fail(14);
                if (!emptyTag)
                    parseContent(*child);
            }
            mark = state.cur;
        } else if (c == L']') {
            const State saved = state;
            if (readChar() == L']' && readChar() == L'>')
                fail(15);
            state = saved;
        } else if (c == 0) {
            fail(1);
        } else if (XmlParserDetail::isIllegal(c)) {
            fail(2);
        }
    }
}

bool Parser::parseEndTag(const Element& element)
{
    if (!matchKeyword(L"</"))
        return false;
    std::size_t from = 0;
    std::size_t to = 0;
    if (!parseNameRange(from, to))
        fail(10);
    const std::wstring& name = element.getName();
    if (to - from != name.size() || !std::equal(begin + from, begin + to, name.begin()))
        fail(13);
    skipWhiteSpace();
    if (readChar() != L'>')
        fail(12);
    return true;
}

std::unique_ptr<XMLNode> Parser::parseReference(NodeContainer& parent)
{
    if (auto charRef = parseCharRef(parent))
        return charRef;
    const State saved = state;
    if (readChar() != L'&') {
        state = saved;
        return nullptr;
    }
    std::wstring name;
    if (!parseName(name))
        fail(6);
    if (readChar() != L';')
        fail(6);
    auto reference = std::make_unique<EntityRef>(&parent, std::move(name));
    if (!reference->resolve())
        fail(9);
    return reference;
}

std::unique_ptr<XMLNode> Parser::parseCharRef(NodeContainer& parent)
{
    if (!matchKeyword(L"&#"))
        return nullptr;
    char32_t value = 0;
    int digits = 0;
    wchar_t c = readChar();
    // Values beyond the last code point are only remembered as too large.
    const char32_t tooLarge = XmlParserDetail::kMaxCodePoint + 1;
    if (c == L'x') {
        int digit = 0;
        while ((digit = hexDigitValue(c = readChar())) >= 0) {
            value = std::min<char32_t>(value * 16 + static_cast<char32_t>(digit), tooLarge);
            ++digits;
        }
        if (digits == 0)
            fail(7);
    } else {
        unreadChar();
        while (XmlParserDetail::isDecimalDigit(c = readChar())) {
            value = std::min<char32_t>(value * 10 + static_cast<char32_t>(c - L'0'), tooLarge);
            ++digits;
        }
        if (digits == 0)
            fail(8);
    }
    if (c != L';')
        fail(6);
    if (value > XmlParserDetail::kMaxCodePoint || value == 0 || XmlParserDetail::isIllegal(static_cast<wchar_t>(value)))
        fail(2);
    return std::make_unique<CharRef>(&parent, value);
}

std::unique_ptr<XMLNode> Parser::parseComment(NodeContainer& parent)
{
    if (!matchKeyword(L"<!--"))
        return nullptr;
    const std::size_t from = state.cur;
    while (true) {
        const std::size_t position = state.cur;
        const wchar_t c = readChar();
        if (c == 0 || XmlParserDetail::isIllegal(c))
            fail(2);
        if (c == L'-') {
            const State saved = state;
            if (readChar() == L'-') {
                if (readChar() != L'>')
                    fail(23);
                return std::make_unique<Comment>(&parent, slice(from, position));
            }
            state = saved;
        }
    }
}

std::unique_ptr<XMLNode> Parser::parseCData(NodeContainer& parent)
{
    if (!matchKeyword(L"<![CDATA["))
        return nullptr;
    const std::size_t from = state.cur;
    while (true) {
        const std::size_t position = state.cur;
        const wchar_t c = readChar();
        if (c == 0 || XmlParserDetail::isIllegal(c))
            fail(2);
        if (c == L']') {
            const State saved = state;
            if (readChar() == L']' && readChar() == L'>')
                return std::make_unique<CData>(&parent, slice(from, position));
            state = saved;
        }
    }
}

std::unique_ptr<XMLNode> Parser::parsePi(NodeContainer& parent)
{
    if (!matchKeyword(L"<?"))
        return nullptr;
    std::wstring target;
    if (!parseName(target))
        fail(24);
    if (target.size() == 3 && (target[0] | 0x20) == L'x' && (target[1] | 0x20) == L'm' && (target[2] | 0x20) == L'l')
        fail(25);
    skipWhiteSpace();
    const std::size_t from = std::min(state.cur, length);
    while (true) {
        const std::size_t position = state.cur;
        const wchar_t c = readChar();
        if (c == 0 || XmlParserDetail::isIllegal(c))
            fail(2);
        if (c == L'?') {
            const State saved = state;
            if (readChar() == L'>')
                return std::make_unique<Pi>(&parent, std::move(target), slice(from, position));
            state = saved;
        }
    }
}

void Parser::flushText(NodeContainer& container, std::size_t mark, std::size_t to)
{
    container.addText(slice(mark, to));
}
} // namespace AdvXMLParser
