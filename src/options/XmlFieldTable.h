#pragma once
// The one way a settings record declares its stored attributes: a table of rows (attribute name,
// member or accessor, how it is read), read and written by the same two loops. Rows are written in
// table order, so the table's order is the attribute order of the element. Lists of child
// elements read each item by its own table; indexed attributes ("n0", "h12") share one reader.
// For the options library and the engine's settings records.

#include "options/ToneGeneratorXml.h"
#include "options/XmlFieldRules.h"

#include <QString>

#include "foundation/XmlDocument.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>

namespace XmlFieldTable {

enum class Read
{
    Plain,   // the plain reader: absent leaves the field, empty reads as 0 / false
    IfValue, // taken only when present and not empty
    Choice,  // an enumerated value: low..high, else outOfRange; absent gives absentValue; empty as emptyChoice says
    Bounded, // clamped to low..high with a warning (XmlFieldRules::readBounded*)
    BoundedIfValue, // as Bounded, taken only when present and not empty
    Ranged,  // clamped to low..high with a warning, empty leaves the field (ToneGeneratorXml)
    RangedChoice, // 0..high, else absentValue (ToneGeneratorXml::readChoice)
    WriteOnly,    // written here, read by the record's own code
    Signed,       // an unsigned field kept as a signed number: read and written by the int rules
    Replace,      // a string as it stands (not trimmed away when empty); absent gives the empty string
    Present,      // a string as it stands whenever present, empty too; absent leaves the field
};

using XmlFieldRules::EmptyChoice;

// A value the record keeps behind functions (a setter that keeps other state in step, an atomic,
// an enumeration, a nested member): read into a copy that `set` receives when the row's reader
// takes the attribute.
template <typename Record, typename T>
struct Accessor
{
    T (*get)(const Record&);
    void (*set)(Record&, T);
};

template <typename Record>
struct Field
{
    // float and int64_t members take the plain and IfValue rules only.
    using Member = std::variant<bool Record::*, int32_t Record::*, uint32_t Record::*, int64_t Record::*,
                                double Record::*, float Record::*, std::wstring Record::*, QString Record::*,
                                Accessor<Record, bool>, Accessor<Record, int32_t>, Accessor<Record, uint32_t>,
                                Accessor<Record, int64_t>, Accessor<Record, double>, Accessor<Record, float>,
                                Accessor<Record, std::wstring>, Accessor<Record, QString>>;

    const wchar_t* name;
    Member member;
    Read read = Read::Plain;
    double low = 0;
    double high = 0;
    int64_t outOfRange = 0;
    int64_t absentValue = 0;
    // Written only when this answers true; always without it.
    bool (*writtenWhen)(const Record&) = nullptr;
    EmptyChoice emptyChoice = EmptyChoice::Kept;
};

template <typename T>
struct IsAccessor : std::false_type
{};
template <typename Record, typename T>
struct IsAccessor<Accessor<Record, T>> : std::true_type
{};

template <typename Record, typename T>
void readValue(AdvXMLParser::Element* element, const Field<Record>& field, T& value)
{
    using namespace XmlFieldRules;
    switch (field.read) {
    case Read::Plain:
        if constexpr (std::is_same_v<T, bool>)
            readBool(element, field.name, value);
        else if constexpr (std::is_same_v<T, int32_t>)
            readInt(element, field.name, value);
        else if constexpr (std::is_same_v<T, uint32_t>)
            readUInt(element, field.name, value);
        else if constexpr (std::is_same_v<T, int64_t>)
            readInt64(element, field.name, value);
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
        else if constexpr (std::is_same_v<T, int64_t>)
            readInt64IfValue(element, field.name, value);
        else if constexpr (std::is_same_v<T, double>)
            readDoubleIfValue(element, field.name, value);
        else if constexpr (std::is_same_v<T, float>) {
            if (hasValue(element, field.name))
                readFloat(element, field.name, value);
        } else if constexpr (std::is_same_v<T, QString>) {
            QString text;
            if (hasValue(element, field.name) && readQString(element, field.name, text))
                value = text;
        }
        break;
    case Read::Choice:
        if constexpr (std::is_same_v<T, int32_t> || std::is_same_v<T, uint32_t>)
            XmlFieldRules::readChoice(element, field.name, value, int64_t(field.low), int64_t(field.high),
                                      T(field.outOfRange), T(field.absentValue), field.emptyChoice);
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
    case Read::Replace: {
        std::wstring text;
        const bool present = attributeText(element, field.name, text);
        if constexpr (std::is_same_v<T, std::wstring>)
            value = present ? text : std::wstring();
        else if constexpr (std::is_same_v<T, QString>)
            value = present ? QString::fromStdWString(text) : QString();
        break;
    }
    case Read::Present: {
        std::wstring text;
        if (attributeText(element, field.name, text)) {
            if constexpr (std::is_same_v<T, std::wstring>)
                value = text;
            else if constexpr (std::is_same_v<T, QString>)
                value = QString::fromStdWString(text);
        }
        break;
    }
    case Read::WriteOnly:
        break;
    }
}

template <typename Record>
void readField(AdvXMLParser::Element* element, Record& record, const Field<Record>& field)
{
    std::visit(
        [&](auto member) {
            if constexpr (IsAccessor<decltype(member)>::value) {
                auto value = member.get(record);
                readValue(element, field, value);
                // The choices and Replace change the field when the attribute is absent too;
                // IfValue only takes a value that is not empty.
                const bool taken = field.read == Read::WriteOnly ? false :
                                   field.read == Read::Replace || field.read == Read::Choice ||
                                   (field.read == Read::IfValue ? XmlFieldRules::hasValue(element, field.name)
                                                                : XmlFieldRules::hasAttribute(element, field.name));
                if (taken)
                    member.set(record, value);
            } else {
                readValue(element, field, record.*member);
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
            const auto value = [&] {
                if constexpr (IsAccessor<decltype(member)>::value)
                    return member.get(record);
                else
                    return record.*member;
            }();
            using T = std::remove_cv_t<decltype(value)>;
            if constexpr (std::is_same_v<T, bool>)
                writeBool(element, field.name, value);
            else if constexpr (std::is_same_v<T, int32_t>)
                writeInt(element, field.name, value);
            else if constexpr (std::is_same_v<T, uint32_t>) {
                if (field.read == Read::Signed)
                    writeInt(element, field.name, int32_t(value));
                else
                    writeUInt(element, field.name, value);
            } else if constexpr (std::is_same_v<T, int64_t>)
                writeInt64(element, field.name, value);
            else if constexpr (std::is_same_v<T, double>)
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

// Each child element named itemName, in document order: a fresh item read by the table, handed
// to take(element, item) with its element for what the table does not hold. Other children are
// passed over.
template <typename Item, typename Table, typename Take>
void readItems(AdvXMLParser::Element* parent, const wchar_t* itemName, const Table& table, Take take)
{
    if (!parent)
        return;
    for (const auto& child : parent->getChildren()) {
        if (!child->isNodeType(AdvXMLParser::ElementNode) || child->getName() != itemName)
            continue;
        auto* element = static_cast<AdvXMLParser::Element*>(child.get());
        Item item;
        readFields(element, item, table);
        take(element, item);
    }
}

// One child element named itemName per item, in the range's order.
template <typename Items, typename Table>
void writeItems(AdvXMLParser::Element* parent, const wchar_t* itemName, const Items& items, const Table& table)
{
    if (!parent)
        return;
    for (const auto& item : items)
        writeFields(parent->addElement(itemName), item, table);
}

// Indexed attributes: a letter then the index ("n12", "h0x1f" is index 31: any base strtol reads).
// Those with an index below count and a value go to take(index, text); the others to skip(name).
// The letter itself is not checked.
template <typename Take, typename Skip>
void readIndexed(AdvXMLParser::Element* element, int64_t count, Take take, Skip skip)
{
    if (!element)
        return;
    for (const auto& attribute : element->getAttributes()) {
        const std::wstring& name = attribute->getName();
        if (name.size() < 2)
            continue;
        bool ok = false;
        const int64_t index = XmlFieldRules::parseIntAutoBase(name.substr(1), ok);
        const std::wstring text = attribute->getValue();
        if (ok && index >= 0 && index < count && !text.empty())
            take(index, text);
        else
            skip(name);
    }
}

inline std::wstring indexedName(wchar_t letter, std::size_t index)
{
    return letter + std::to_wstring(index);
}

} // namespace XmlFieldTable
