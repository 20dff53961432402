#include "options/XmlFieldRules.h"

#include "foundation/Log.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlWriter.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <climits>
#include <cwchar>
#include <cwctype>

namespace XmlFieldRules {

namespace {
// Named to stay unique inside the library's unity build.
AdvXMLParser::Attribute* fieldRulesAttribute(Element* element, const wchar_t* name)
{
    if (!element)
        return &AdvXMLParser::nullAttribute();
    return element->findAttribute(name);
}
} // namespace

bool hasAttribute(Element* element, const wchar_t* name)
{
    return !fieldRulesAttribute(element, name)->isNull();
}

bool attributeText(Element* element, const wchar_t* name, std::wstring& text)
{
    AdvXMLParser::Attribute* attribute = fieldRulesAttribute(element, name);
    if (attribute->isNull())
        return false;
    text = attribute->getValue();
    return true;
}

bool hasValue(Element* element, const wchar_t* name)
{
    std::wstring text;
    return attributeText(element, name, text) && !text.empty();
}

int32_t parseInt(const std::wstring& text)
{
    std::size_t i = 0;
    while (i < text.size() && std::iswspace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
        negative = text[i] == L'-';
        ++i;
    }
    int64_t value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        value = value * 10 + (text[i] - L'0');
        if (value > int64_t(INT32_MAX) + 1)
            value = int64_t(INT32_MAX) + 1; // saturate; keeps the loop from overflowing
    }
    if (negative)
        return value > int64_t(INT32_MAX) ? INT32_MIN : int32_t(-value);
    return value > INT32_MAX ? INT32_MAX : int32_t(value);
}

uint32_t parseUInt(const std::wstring& text)
{
    return parseUIntText(text);
}

int64_t parseIntAutoBase(const std::wstring& text, bool& ok)
{
    ok = false;
    if (text.empty())
        return 0;
    const wchar_t* begin = text.c_str();
    wchar_t* end = nullptr;
    errno = 0;
    const long long value = std::wcstoll(begin, &end, 0);
    if (end == begin || errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
        return 0;
    ok = true;
    return value;
}

double parseDouble(const std::wstring& text)
{
    return parseDoubleText(text);
}

int64_t parseInt64(const std::wstring& text)
{
    return static_cast<int64_t>(std::wcstoll(text.c_str(), nullptr, 10));
}

bool readInt(Element* element, const wchar_t* name, int32_t& field)
{
    return readXmlInt(field, fieldRulesAttribute(element, name));
}

bool readUInt(Element* element, const wchar_t* name, uint32_t& field)
{
    return readXmlUInt(field, fieldRulesAttribute(element, name));
}

bool readInt64(Element* element, const wchar_t* name, int64_t& field)
{
    std::wstring text;
    if (!attributeText(element, name, text))
        return false;
    field = parseInt64(text);
    return true;
}

bool readDouble(Element* element, const wchar_t* name, double& field)
{
    return readXmlDouble(field, fieldRulesAttribute(element, name));
}

bool readFloat(Element* element, const wchar_t* name, float& field)
{
    return readXmlFloat(field, fieldRulesAttribute(element, name));
}

bool readBool(Element* element, const wchar_t* name, bool& field)
{
    return readXmlBool(field, fieldRulesAttribute(element, name));
}

bool readString(Element* element, const wchar_t* name, std::wstring& field)
{
    return readXmlString(field, fieldRulesAttribute(element, name));
}

bool readQString(Element* element, const wchar_t* name, QString& field)
{
    return readXmlQString(field, fieldRulesAttribute(element, name));
}

bool readBoundedInt(Element* element, const wchar_t* name, int32_t& field, int32_t low, int32_t high)
{
    int32_t value = field;
    if (!readInt(element, name, value))
        return false;
    field = std::clamp(value, low, high);
    if (field != value)
        logPrintf(LogWarning, L"Settings: \"%s\" = %i is outside %i to %i; using %i", name, value, low, high, field);
    return true;
}

bool readBoundedUInt(Element* element, const wchar_t* name, uint32_t& field, uint32_t low, uint32_t high)
{
    // Read signed, so that a negative number is clamped to low instead of wrapping to a huge one.
    int32_t value = static_cast<int32_t>(std::min<uint32_t>(field, INT32_MAX));
    if (!readInt(element, name, value))
        return false;
    const int64_t clamped = std::clamp<int64_t>(value, low, high);
    field = static_cast<uint32_t>(clamped);
    if (clamped != value)
        logPrintf(LogWarning, L"Settings: \"%s\" = %i is outside %u to %u; using %u", name, value, low, high, field);
    return true;
}

bool readBoundedDouble(Element* element, const wchar_t* name, double& field, double low, double high)
{
    double value = field;
    if (!readDouble(element, name, value))
        return false;
    if (std::isnan(value)) {
        logPrintf(LogWarning, L"Settings: \"%s\" is not a number; keeping %g", name, field);
        return true;
    }
    field = std::clamp(value, low, high);
    if (field != value)
        logPrintf(LogWarning, L"Settings: \"%s\" = %g is outside %g to %g; using %g", name, value, low, high, field);
    return true;
}

bool readIntIfValue(Element* element, const wchar_t* name, int32_t& field)
{
    return hasValue(element, name) && readInt(element, name, field);
}

bool readUIntIfValue(Element* element, const wchar_t* name, uint32_t& field)
{
    return hasValue(element, name) && readUInt(element, name, field);
}

bool readInt64IfValue(Element* element, const wchar_t* name, int64_t& field)
{
    return hasValue(element, name) && readInt64(element, name, field);
}

bool readDoubleIfValue(Element* element, const wchar_t* name, double& field)
{
    return hasValue(element, name) && readDouble(element, name, field);
}

bool readBoolIfValue(Element* element, const wchar_t* name, bool& field)
{
    return hasValue(element, name) && readBool(element, name, field);
}

void readChoiceValue(Element* element, const wchar_t* name, int64_t& field, int64_t low, int64_t high,
                     int64_t outOfRange, int64_t absent, EmptyChoice empty)
{
    std::wstring text;
    const bool present = attributeText(element, name, text);
    if (present && text.empty() && empty == EmptyChoice::OutOfRange) {
        field = outOfRange;
        return;
    }
    if (!present || (text.empty() && empty == EmptyChoice::Absent)) {
        if (!overlayActive())
            field = absent;
        return;
    }
    if (text.empty())
        return;
    const int64_t value = parseInt(text);
    field = (value >= low && value <= high) ? value : outOfRange;
}

bool overlayActive()
{
    return userSettingsOverlay.load(std::memory_order_relaxed);
}

namespace {
AdvXMLParser::Attribute* fieldRulesWritable(Element* element, const wchar_t* name)
{
    if (!element)
        return &AdvXMLParser::nullAttribute();
    return element->getOrAddAttribute(name);
}
} // namespace

void writeInt(Element* element, const wchar_t* name, int32_t value)
{
    setXmlInt(fieldRulesWritable(element, name), value);
}

void writeUInt(Element* element, const wchar_t* name, uint32_t value)
{
    setXmlUInt(fieldRulesWritable(element, name), value);
}

void writeInt64(Element* element, const wchar_t* name, int64_t value)
{
    setXmlInt64(fieldRulesWritable(element, name), value);
}

void writeDouble(Element* element, const wchar_t* name, double value)
{
    setXmlDouble(fieldRulesWritable(element, name), value);
}

void writeFloat(Element* element, const wchar_t* name, float value)
{
    setXmlFloat(fieldRulesWritable(element, name), value);
}

void writeBool(Element* element, const wchar_t* name, bool value)
{
    setXmlBool(fieldRulesWritable(element, name), value);
}

void writeString(Element* element, const wchar_t* name, const std::wstring& value)
{
    setAttributeString(fieldRulesWritable(element, name), value);
}

void writeQString(Element* element, const wchar_t* name, const QString& value)
{
    setAttributeString(fieldRulesWritable(element, name), value.toStdWString());
}

} // namespace XmlFieldRules
