#pragma once
// The reading and writing rules the option records share, on top of the XML value helpers:
// attributes looked up by name, the plain readers, readers that skip empty values, enumerated
// (choice) attributes with their fallbacks, and the typed writers. Inside the options libraries only.

#include <QString>

#include <cstdint>
#include <string>

namespace AdvXMLParser {
class Element;
}

namespace XmlFieldRules {

using Element = AdvXMLParser::Element;

// Whether the element has the attribute; its trimmed value in `text`.
bool hasAttribute(Element* element, const wchar_t* name);
bool attributeText(Element* element, const wchar_t* name, std::wstring& text);
// Present with a value that is not empty after trimming.
bool hasValue(Element* element, const wchar_t* name);

// Integer texts as the C library reads them: leading blanks, optional sign, decimal digits up to
// the first other character; 0 without digits; values beyond 32 bits saturate.
int32_t parseInt(const std::wstring& text);
// Unsigned decimal, 32-bit; a leading minus wraps as strtoul does; saturates at UINT32_MAX.
uint32_t parseUInt(const std::wstring& text);
// Integer with automatic base (0x hexadecimal, leading 0 octal, else decimal); `ok` false when
// the text holds no number or it does not fit 32 bits.
int64_t parseIntAutoBase(const std::wstring& text, bool& ok);
double parseDouble(const std::wstring& text);
// 64-bit decimal as wcstoll reads it: saturates at the ends of the range; 0 without digits.
int64_t parseInt64(const std::wstring& text);

// Plain readers (unchanged when absent; an empty value reads as 0 / false; strings unchanged
// when empty). Each answers whether the attribute exists.
bool readInt(Element* element, const wchar_t* name, int32_t& field);
bool readUInt(Element* element, const wchar_t* name, uint32_t& field);
bool readInt64(Element* element, const wchar_t* name, int64_t& field);
bool readDouble(Element* element, const wchar_t* name, double& field);
bool readFloat(Element* element, const wchar_t* name, float& field);
bool readBool(Element* element, const wchar_t* name, bool& field);
bool readString(Element* element, const wchar_t* name, std::wstring& field);
bool readQString(Element* element, const wchar_t* name, QString& field);

// Readers that take a value only when the attribute is present and not empty.
bool readIntIfValue(Element* element, const wchar_t* name, int32_t& field);
bool readUIntIfValue(Element* element, const wchar_t* name, uint32_t& field);
bool readInt64IfValue(Element* element, const wchar_t* name, int64_t& field);
bool readDoubleIfValue(Element* element, const wchar_t* name, double& field);
bool readBoolIfValue(Element* element, const wchar_t* name, bool& field);

// Readers of values that size or scale things, from documents users can edit: a number outside
// low..high is clamped to the nearer end and a double that is not a number keeps the field's
// value; each correction is logged as a warning. Answer whether the attribute exists.
bool readBoundedInt(Element* element, const wchar_t* name, int32_t& field, int32_t low, int32_t high);
bool readBoundedUInt(Element* element, const wchar_t* name, uint32_t& field, uint32_t low, uint32_t high);
bool readBoundedDouble(Element* element, const wchar_t* name, double& field, double low, double high);

// What a present but empty value of an enumerated attribute gives.
enum class EmptyChoice
{
    Kept,       // the field as it is
    OutOfRange, // the out-of-range value
    Absent,     // as if the attribute were absent
};

// An enumerated attribute. Present with a number: kept when it lies in low..high, else
// outOfRange (negative numbers are out of range). Present but empty: as `empty` says. Absent:
// absent value, unless the user's settings are being read over the defaults (then unchanged).
template <typename T>
void readChoice(Element* element, const wchar_t* name, T& field, int64_t low, int64_t high, T outOfRange, T absent,
                EmptyChoice empty = EmptyChoice::Kept);
void readChoiceValue(Element* element, const wchar_t* name, int64_t& field, int64_t low, int64_t high,
                     int64_t outOfRange, int64_t absent, EmptyChoice empty);

// Whether the user's settings are being read over the defaults.
bool overlayActive();

// Writers: set (or add) the attribute to the formatted value.
void writeInt(Element* element, const wchar_t* name, int32_t value);
void writeUInt(Element* element, const wchar_t* name, uint32_t value);
void writeInt64(Element* element, const wchar_t* name, int64_t value);
void writeDouble(Element* element, const wchar_t* name, double value);
void writeFloat(Element* element, const wchar_t* name, float value);
void writeBool(Element* element, const wchar_t* name, bool value);
void writeString(Element* element, const wchar_t* name, const std::wstring& value);
void writeQString(Element* element, const wchar_t* name, const QString& value);

template <typename T>
void readChoice(Element* element, const wchar_t* name, T& field, int64_t low, int64_t high, T outOfRange, T absent,
                EmptyChoice empty)
{
    int64_t value = static_cast<int64_t>(field);
    readChoiceValue(element, name, value, low, high, static_cast<int64_t>(outOfRange), static_cast<int64_t>(absent),
                    empty);
    field = static_cast<T>(value);
}

} // namespace XmlFieldRules
