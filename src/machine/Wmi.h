#pragma once
// Queries of the machine's management tables as rows of texts, with typed accessors for one
// property of one row. Linux has no such tables: the query answers the operating-system class
// ("Win32_OperatingSystem", row 0) from os-release and every other class with no rows and a log
// line. Synchronous, any thread; no state survives a call.

#include "machine/SystemFiles.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Wmi {

// One object: property name, lower-cased (ASCII A-Z), to its value as text.
using Row = std::map<std::wstring, std::wstring>;
// Position i holds the i-th object.
using Rows = std::vector<Row>;

// The one exception of the queries; thrown by value, caught by constant reference.
struct WmiException
{
    std::string message;
    std::int32_t code = 0;
};

// Runs "Select * From <class>" in the namespace ("cimv2") and fills rows from position 0.
// Throws WmiException when the class's source exists but cannot be read.
void query(const std::string& queryText, const std::string& nameSpace, Rows& rows,
           const SystemFiles& files = SystemFiles());

// Appends empty rows up to the index, then sets the lower-cased name to the value.
void setValue(Rows& rows, std::size_t index, const std::wstring& name, const std::wstring& value);

// Accessors: true when the property (any letter case) exists in that row and converts. On false
// the destination is left alone, except that the number readers store the parsed leading number
// once the property is found.
bool getWString(const Rows& rows, std::size_t index, const char* name, std::wstring& value);
bool getString(const Rows& rows, std::size_t index, const char* name, std::string& value);
// Automatic base ("0x1A" hexadecimal, "010" octal); true only when the whole text is a number
// (an empty text is 0); out-of-range values saturate.
bool getInt(const Rows& rows, std::size_t index, const char* name, std::int32_t& value);
bool getUInt64(const Rows& rows, std::size_t index, const char* name, std::uint64_t& value);
// "true"/"1" and "false"/"0", any case.
bool getBool(const Rows& rows, std::size_t index, const char* name, bool& value);
bool getStringList(const Rows& rows, std::size_t index, const char* name, std::vector<std::string>& value);

// A list text "[a,b]" or "[\"a\",\"b \\\"c\\\"\"]" split into its elements; commas and
// brackets inside quotes belong to the element; "[]" is the empty list. False without "[" or
// with an unterminated quote.
bool parseList(const std::wstring& text, std::vector<std::wstring>& elements);
// Every double quote as a backslash and a double quote, and back.
std::wstring escapeQuotes(const std::wstring& text);
std::wstring unescapeQuotes(const std::wstring& text);

} // namespace Wmi
