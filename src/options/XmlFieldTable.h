#pragma once
// The one way an option record declares its stored attributes: a table of rows (attribute name,
// member, how it is read), read and written by the same two loops. Rows are written in table
// order, so the table's order is the attribute order of the element. Inside the options library
// only.

#include "options/ToneGeneratorXml.h"
#include "options/XmlFieldRules.h"

#include <QString>

#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>

namespace XmlFieldTable {

enum class Read
{
    Plain,   // the plain reader: absent leaves the field, empty reads as 0 / false
    IfValue, // taken only when present and not empty
    Choice,  // an enumerated value: low..high, else outOfRange; absent gives absentValue
    Bounded, // clamped to low..high with a warning (XmlFieldRules::readBounded*)
    BoundedIfValue, // as Bounded, taken only when present and not empty
    Ranged,  // clamped to low..high with a warning, empty leaves the field (ToneGeneratorXml)
    RangedChoice, // 0..high, else absentValue (ToneGeneratorXml::readChoice)
    WriteOnly,    // written here, read by the record's own code
    Signed,       // an unsigned field kept as a signed number: read and written by the int rules
};

template <typename Record>
struct Field
{
    // float members take the plain rules only.
    using Member = std::variant<bool Record::*, int32_t Record::*, uint32_t Record::*, double Record::*,
                                float Record::*, std::wstring Record::*, QString Record::*>;

    const wchar_t* name;
    Member member;
    Read read = Read::Plain;
    double low = 0;
    double high = 0;
    int64_t outOfRange = 0;
    int64_t absentValue = 0;
    // Written only when this answers true; always without it.
    bool (*writtenWhen)(const Record&) = nullptr;
};

template <typename Record>
void readField(AdvXMLParser::Element* element, Record& record, const Field<Record>& field)
{
    using namespace XmlFieldRules;
    std::visit(
        [&](auto member) {
            auto& value = record.*member;
            using T = std::remove_reference_t<decltype(value)>;
            switch (field.read) {
            case Read::Plain:
                if constexpr (std::is_same_v<T, bool>)
                    readBool(element, field.name, value);
                else if constexpr (std::is_same_v<T, int32_t>)
                    readInt(element, field.name, value);
                else if constexpr (std::is_same_v<T, uint32_t>)
                    readUInt(element, field.name, value);
                else if constexpr (std::is_same_v<T, double>)
                    readDouble(element, field.name, value);
                else if constexpr (std::is_same_v<T, float>)
                    readFloat(element, field.name, value);
                else if constexpr (std::is_same_v<T, std::wstring>)
                    readString(element, field.name, value);
                else
                    readQString(element, field.name, value);
                break;
            case Read::IfValue:
                if constexpr (std::is_same_v<T, bool>)
                    readBoolIfValue(element, field.name, value);
                else if constexpr (std::is_same_v<T, int32_t>)
                    readIntIfValue(element, field.name, value);
                else if constexpr (std::is_same_v<T, uint32_t>)
                    readUIntIfValue(element, field.name, value);
                else if constexpr (std::is_same_v<T, double>)
                    readDoubleIfValue(element, field.name, value);
                else if constexpr (std::is_same_v<T, QString>) {
                    QString text;
                    if (hasValue(element, field.name) && readQString(element, field.name, text))
                        value = text;
                }
                break;
            case Read::Choice:
                if constexpr (std::is_same_v<T, int32_t> || std::is_same_v<T, uint32_t>)
                    XmlFieldRules::readChoice(element, field.name, value, int64_t(field.low), int64_t(field.high),
                                              T(field.outOfRange), T(field.absentValue));
                break;
            case Read::BoundedIfValue:
                if (!hasValue(element, field.name))
                    break;
                [[fallthrough]];
            case Read::Bounded:
                if constexpr (std::is_same_v<T, int32_t>)
                    readBoundedInt(element, field.name, value, int32_t(field.low), int32_t(field.high));
                else if constexpr (std::is_same_v<T, uint32_t>)
                    readBoundedUInt(element, field.name, value, uint32_t(field.low), uint32_t(field.high));
                else if constexpr (std::is_same_v<T, double>)
                    readBoundedDouble(element, field.name, value, field.low, field.high);
                break;
            case Read::Ranged:
                if constexpr (std::is_same_v<T, int32_t>)
                    ToneGeneratorXml::readInt(element, field.name, value, int32_t(field.low), int32_t(field.high));
                else if constexpr (std::is_same_v<T, double>)
                    ToneGeneratorXml::readDouble(element, field.name, value, field.low, field.high);
                break;
            case Read::RangedChoice:
                if constexpr (std::is_same_v<T, int32_t>)
                    ToneGeneratorXml::readChoice(element, field.name, value, int32_t(field.high),
                                                 int32_t(field.absentValue));
                break;
            case Read::Signed:
                if constexpr (std::is_same_v<T, uint32_t>) {
                    int32_t signedValue = int32_t(value);
                    if (readInt(element, field.name, signedValue))
                        value = uint32_t(signedValue);
                }
                break;
            case Read::WriteOnly:
                break;
            }
        },
        field.member);
}

template <typename Record>
void writeField(AdvXMLParser::Element* element, const Record& record, const Field<Record>& field)
{
    using namespace XmlFieldRules;
    if (field.writtenWhen && !field.writtenWhen(record))
        return;
    std::visit(
        [&](auto member) {
            const auto& value = record.*member;
            using T = std::remove_cv_t<std::remove_reference_t<decltype(value)>>;
            if constexpr (std::is_same_v<T, bool>)
                writeBool(element, field.name, value);
            else if constexpr (std::is_same_v<T, int32_t>)
                writeInt(element, field.name, value);
            else if constexpr (std::is_same_v<T, uint32_t>) {
                if (field.read == Read::Signed)
                    writeInt(element, field.name, int32_t(value));
                else
                    writeUInt(element, field.name, value);
            } else if constexpr (std::is_same_v<T, double>)
                writeDouble(element, field.name, value);
            else if constexpr (std::is_same_v<T, float>)
                writeFloat(element, field.name, value);
            else if constexpr (std::is_same_v<T, std::wstring>)
                writeString(element, field.name, value);
            else
                writeQString(element, field.name, value);
        },
        field.member);
}

template <typename Record, typename Table>
void readFields(AdvXMLParser::Element* element, Record& record, const Table& table)
{
    for (const auto& field : table)
        readField<Record>(element, record, field);
}

template <typename Record, typename Table>
void writeFields(AdvXMLParser::Element* element, const Record& record, const Table& table)
{
    for (const auto& field : table)
        writeField<Record>(element, record, field);
}

} // namespace XmlFieldTable
