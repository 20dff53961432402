#include "foundation/XmlWriter.h"

#include <QString>

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cwchar>
#include <locale.h>

std::atomic<int> loadedReleaseVersion{2};
std::atomic<bool> userSettingsOverlay{false};

namespace XmlWriterDetail
{
const wchar_t kHexDigits[] = L"0123456789ABCDEF";

// The "C" locale as an object, made once and never freed; used per call, never installed
// process-wide.
locale_t cLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

std::wstring widen(const char* begin, const char* end)
{
    return std::wstring(begin, end);
}

// Removes trailing zeros after the decimal point but keeps the first digit after it.
void trimFraction(std::string& text)
{
    const std::size_t point = text.find('.');
    if (point == std::string::npos)
        return;
    std::size_t last = text.size();
    while (last > point + 2 && text[last - 1] == '0')
        --last;
    text.erase(last);
}

std::string fixedText(double value, int decimals)
{
    // Large enough for every finite double in fixed notation.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return std::string();
    std::string text(buffer, result.ptr);
    trimFraction(text);
    return text;
}

// The C library's "C"-locale isspace.
inline bool isCSpace(wchar_t c)
{
    return c == L' ' || (c >= L'\t' && c <= L'\r');
}

bool setText(AdvXMLParser::NodeContainer* node, const std::wstring& text)
{
    if (!node || node->isNull())
        return false;
    node->clearChildren();
    node->addText(text);
    return true;
}

bool isMissing(const AdvXMLParser::XMLNode* node)
{
    return !node || node->isNull();
}
} // namespace XmlWriterDetail

namespace AdvXMLParser
{
XmlWriter::XmlWriter(std::wstring& out, const wchar_t* indentText, int writerFlags)
    : output(out), indent(indentText ? indentText : L"  "), flags(writerFlags)
{
}

void XmlWriter::append(const std::wstring& text)
{
    if (text.empty())
        return;
    output += text;
    atLineStart = false;
}

void XmlWriter::append(const wchar_t* text)
{
    if (!*text)
        return;
    output += text;
    atLineStart = false;
}

void XmlWriter::append(wchar_t c)
{
    output.push_back(c);
    atLineStart = false;
}

void XmlWriter::writeEscaped(const std::wstring& text)
{
    std::size_t stretch = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t* replacement = nullptr;
        switch (text[i]) {
        case L'<': replacement = L"&lt;"; break;
        case L'>': replacement = L"&gt;"; break;
        case L'&': replacement = L"&amp;"; break;
        case L'\'': replacement = L"&apos;"; break;
        case L'"': replacement = L"&quot;"; break;
        default: continue;
        }
        if (i > stretch) {
            output.append(text, stretch, i - stretch);
            atLineStart = false;
        }
        append(replacement);
        stretch = i + 1;
    }
    if (stretch < text.size()) {
        output.append(text, stretch, std::wstring::npos);
        atLineStart = false;
    }
}

void XmlWriter::writeIndent()
{
    atLineStart = false;
    if (flags & FourSpaceIndent) {
        for (int i = 0; i < depth - 2; ++i)
            output += L"    ";
    } else {
        for (int i = 0; i < depth - 1; ++i)
            output += indent;
    }
}

void XmlWriter::newLine()
{
    if (!atLineStart) {
        output.push_back(L'\n');
        atLineStart = true;
    }
    writeIndent();
}

void XmlWriter::writeDocument(const Document& document)
{
    append(L"<?xml version=\"");
    append(document.getVersion());
    append(L"\" encoding=\"");
    append(document.getEncoding());
    append(L"\"?>");
    if (lineBreaks()) {
        output.push_back(L'\n');
        atLineStart = true;
    }
    for (const auto& child : document.getChildren())
        child->write(*this);
}

void XmlWriter::writeElement(const Element& element)
{
    ++depth;
    if (lineBreaks()) {
        newLine();
        afterMarkup = false;
    }
    append(L'<');
    append(element.getName());
    for (const auto& attribute : element.getAttributes()) {
        append(L' ');
        attribute->write(*this);
    }
    if (element.getChildren().empty()) {
        append(L"/>");
        --depth;
        afterMarkup = true;
        return;
    }
    append(L'>');
    for (const auto& child : element.getChildren())
        child->write(*this);
    if (lineBreaks()) {
        if (afterMarkup)
            newLine();
        --depth;
        afterMarkup = true;
    }
    append(L"</");
    append(element.getName());
    append(L'>');
}

void XmlWriter::writeAttribute(const Attribute& attribute)
{
    append(attribute.getName());
    append(L"=\"");
    for (const auto& child : attribute.getChildren())
        child->write(*this);
    append(L'"');
}

void XmlWriter::writeMarkupBlock(const wchar_t* open, const std::wstring& text, const wchar_t* close)
{
    ++depth;
    if (lineBreaks()) {
        newLine();
        afterMarkup = false;
    }
    append(open);
    append(text);
    append(close);
    if (!lineBreaks() || atLineStart) {
        afterMarkup = true;
    } else {
        output.push_back(L'\n');
        afterMarkup = true;
        atLineStart = true;
    }
    --depth;
}

void XmlWriter::writeComment(const std::wstring& text)
{
    writeMarkupBlock(L"<!--", text, L"-->");
}

void XmlWriter::writeCData(const std::wstring& text)
{
    writeMarkupBlock(L"<![CDATA[", text, L"]]>");
}

void XmlWriter::writePi(const std::wstring& target, const std::wstring& data)
{
    ++depth;
    if (lineBreaks()) {
        newLine();
        afterMarkup = false;
    }
    append(L"<?");
    append(target);
    if (!data.empty()) {
        append(L' ');
        append(data);
    }
    append(L"?>");
    if (lineBreaks() && !atLineStart) {
        output.push_back(L'\n');
        atLineStart = true;
    }
    --depth;
    afterMarkup = true;
}

void XmlWriter::writeCharRef(char32_t value)
{
    wchar_t digits[16];
    int count = 0;
    do {
        digits[count++] = XmlWriterDetail::kHexDigits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    append(L"&#x");
    while (count > 0)
        output.push_back(digits[--count]);
    append(L';');
}

void XmlWriter::writeEntityRef(const std::wstring& name)
{
    append(L'&');
    append(name);
    append(L';');
}

std::wstring writeToString(const XMLNode& node, const wchar_t* indent, int flags)
{
    std::wstring text;
    XmlWriter writer(text, indent, flags);
    node.write(writer);
    return text;
}

// The per-class write steps live beside the writer.
void Text::write(XmlWriter& writer) const
{
    writer.writeEscaped(text);
}

void Comment::write(XmlWriter& writer) const
{
    writer.writeComment(text);
}

void CData::write(XmlWriter& writer) const
{
    writer.writeCData(text);
}

void Pi::write(XmlWriter& writer) const
{
    writer.writePi(name, data);
}

void CharRef::write(XmlWriter& writer) const
{
    writer.writeCharRef(value);
}

void EntityRef::write(XmlWriter& writer) const
{
    writer.writeEntityRef(name);
}

void Element::write(XmlWriter& writer) const
{
    writer.writeElement(*this);
}

void Attribute::write(XmlWriter& writer) const
{
    writer.writeAttribute(*this);
}

void Document::write(XmlWriter& writer) const
{
    writer.writeDocument(*this);
}
} // namespace AdvXMLParser

// --- Number texts ------------------------------------------------------------------------------

std::wstring xmlIntText(int64_t value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return XmlWriterDetail::widen(buffer, result.ptr);
}

std::wstring xmlUIntText(uint64_t value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return XmlWriterDetail::widen(buffer, result.ptr);
}

std::wstring xmlFloatText(float value)
{
    const std::string text = XmlWriterDetail::fixedText(static_cast<double>(value), 6);
    return XmlWriterDetail::widen(text.data(), text.data() + text.size());
}

std::wstring xmlDoubleText(double value)
{
    const std::string text = XmlWriterDetail::fixedText(value, 15);
    return XmlWriterDetail::widen(text.data(), text.data() + text.size());
}

// --- Setters -----------------------------------------------------------------------------------

void setXmlText(AdvXMLParser::NodeContainer* node, const wchar_t* text)
{
    XmlWriterDetail::setText(node, text ? std::wstring(text) : std::wstring());
}

void setAttributeString(AdvXMLParser::NodeContainer* node, const std::wstring& text)
{
    XmlWriterDetail::setText(node, text);
}

void setXmlInt(AdvXMLParser::NodeContainer* node, int32_t value)
{
    XmlWriterDetail::setText(node, xmlIntText(value));
}

void setXmlUInt(AdvXMLParser::NodeContainer* node, uint32_t value)
{
    XmlWriterDetail::setText(node, xmlUIntText(value));
}

void setXmlLong(AdvXMLParser::NodeContainer* node, int32_t value)
{
    XmlWriterDetail::setText(node, xmlIntText(value));
}

void setXmlInt64(AdvXMLParser::NodeContainer* node, int64_t value)
{
    XmlWriterDetail::setText(node, xmlIntText(value));
}

void setXmlUInt64(AdvXMLParser::NodeContainer* node, uint64_t value)
{
    XmlWriterDetail::setText(node, xmlUIntText(value));
}

void setXmlFloat(AdvXMLParser::NodeContainer* node, float value)
{
    XmlWriterDetail::setText(node, xmlFloatText(value));
}

void setXmlDouble(AdvXMLParser::NodeContainer* node, double value)
{
    XmlWriterDetail::setText(node, xmlDoubleText(value));
}

void setXmlBool(AdvXMLParser::NodeContainer* node, bool value)
{
    XmlWriterDetail::setText(node, value ? L"true" : L"false");
}

void setXmlBoolIfTrue(AdvXMLParser::NodeContainer* element, const wchar_t* name, bool value)
{
    if (!value || !element || !name)
        return;
    setXmlBool(element->getOrAddAttribute(name), true);
}

// --- Number parsing ----------------------------------------------------------------------------

uint32_t parseUIntText(const std::wstring& text)
{
    // wcstoul on a 32-bit unsigned long: a minus sign negates modulo 2^32, overflow gives the
    // largest value.
    std::size_t i = 0;
    while (i < text.size() && XmlWriterDetail::isCSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
        negative = text[i] == L'-';
        ++i;
    }
    uint64_t value = 0;
    bool overflow = false;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        value = value * 10 + static_cast<uint64_t>(text[i] - L'0');
        if (value > UINT32_MAX) {
            overflow = true;
            value = UINT32_MAX;
        }
    }
    if (overflow)
        return UINT32_MAX;
    const uint32_t result = static_cast<uint32_t>(value);
    return negative ? static_cast<uint32_t>(0u - result) : result;
}

double parseDoubleText(const std::wstring& text)
{
    // wcstod with the "C" locale object: decimal point, exponent, inf and nan as the C library
    // reads them, whatever the process or thread locale is.
    return wcstod_l(text.c_str(), nullptr, XmlWriterDetail::cLocale());
}

// --- Readers -----------------------------------------------------------------------------------

void readIntAttribute(int32_t& field, const AdvXMLParser::XMLNode* node)
{
    if (XmlWriterDetail::isMissing(node) || node->isEmpty())
        return;
    field = AdvXMLParser::parseIntText(node->getValue());
}

void readDoubleAttribute(double& field, const AdvXMLParser::XMLNode* node)
{
    if (XmlWriterDetail::isMissing(node) || node->isEmpty())
        return;
    field = parseDoubleText(node->getValue());
}

void readBoolAttribute(bool& field, const AdvXMLParser::XMLNode* node)
{
    if (XmlWriterDetail::isMissing(node) || node->isEmpty())
        return;
    field = node->getValue() == L"true";
}

void readStringAttribute(std::wstring& field, const AdvXMLParser::XMLNode* node)
{
    if (XmlWriterDetail::isMissing(node) || node->isEmpty())
        return;
    field = node->getValue();
}

bool readXmlInt(int32_t& field, const AdvXMLParser::XMLNode* node)
{
    if (XmlWriterDetail::isMissing(node))
        return false;
    readIntAttribute(field, node);
    return true;
}

bool readXmlUInt(uint32_t& field, const AdvXMLParser::XMLNode* node)
{
    if (XmlWriterDetail::isMissing(node))
        return false;
    if (!node->isEmpty())
        field = parseUIntText(node->getValue());
    return true;
}

bool readXmlFloat(float& field, const AdvXMLParser::XMLNode* node)
{
    if (XmlWriterDetail::isMissing(node))
        return false;
    if (!node->isEmpty())
        field = static_cast<float>(parseDoubleText(node->getValue()));
    return true;
}

bool readXmlDouble(double& field, const AdvXMLParser::XMLNode* node)
{
    if (XmlWriterDetail::isMissing(node))
        return false;
    readDoubleAttribute(field, node);
    return true;
}

bool readXmlBool(bool& field, const AdvXMLParser::XMLNode* node)
{
    if (XmlWriterDetail::isMissing(node))
        return false;
    readBoolAttribute(field, node);
    return true;
}

bool readXmlString(std::wstring& field, const AdvXMLParser::XMLNode* node)
{
    if (XmlWriterDetail::isMissing(node) || node->isEmpty())
        return false;
    std::wstring value = node->getValue();
    if (value.empty())
        return false;
    field = std::move(value);
    return true;
}

bool readXmlQString(QString& field, const AdvXMLParser::XMLNode* node)
{
    std::wstring value;
    if (!readXmlString(value, node))
        return false;
    field = QString::fromStdWString(value);
    return true;
}

// --- ScopedCLocale -----------------------------------------------------------------------------

namespace XmlWriterDetail
{
thread_local int localeNesting = 0;
thread_local locale_t localeBeforeSection = static_cast<locale_t>(nullptr);
} // namespace XmlWriterDetail

ScopedCLocale::ScopedCLocale()
{
    enter();
}

ScopedCLocale::~ScopedCLocale()
{
    leave();
}

int ScopedCLocale::nestingCount()
{
    return XmlWriterDetail::localeNesting;
}

void ScopedCLocale::enter()
{
    if (XmlWriterDetail::localeNesting == 0)
        XmlWriterDetail::localeBeforeSection = uselocale(XmlWriterDetail::cLocale());
    ++XmlWriterDetail::localeNesting;
}

void ScopedCLocale::leave()
{
    if (XmlWriterDetail::localeNesting <= 0)
        return;
    if (--XmlWriterDetail::localeNesting == 0) {
        // uselocale answered LC_GLOBAL_LOCALE when the thread followed the process locale.
        uselocale(XmlWriterDetail::localeBeforeSection ? XmlWriterDetail::localeBeforeSection : LC_GLOBAL_LOCALE);
        XmlWriterDetail::localeBeforeSection = static_cast<locale_t>(nullptr);
    }
}
