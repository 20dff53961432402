/*
 * Answers management queries as rows of texts and converts single properties on request. A query
 * either fills row 0 from os-release through setValue or logs that it has no source. The typed
 * readers build on getWString: it finds the property, getString turns it into UTF-8, and the
 * number and boolean readers parse that text. Names are lower-cased both on storing and on looking
 * up, which is what makes them independent of letter case.
 */
#include "machine/Wmi.h"

#include "foundation/Log.h"

#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <limits>

namespace WmiDetail {

// Only A to Z change, whatever the locale, so a key comes out the same when stored and when looked
// up.
std::wstring lowerAscii(std::wstring text)
{
    for (wchar_t& c : text) {
        if (c >= L'A' && c <= L'Z')
            c = wchar_t(c - L'A' + L'a');
    }
    return text;
}

std::wstring widen(const char* name)
{
    std::wstring wide;
    // A null name gives an empty text. The cast keeps bytes from 0x80 up from turning negative
    // where char is signed.
    for (const char* p = name; p && *p; ++p)
        wide += wchar_t(static_cast<unsigned char>(*p));
    return wide;
}

std::string toUtf8(const std::wstring& text)
{
    return QString::fromStdWString(text).toStdString();
}

// The number parse of the C library with base 0: true when the whole text was consumed.
template <typename T, typename Parse>
bool parseNumber(const std::string& text, T& value, Parse parse)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    value = parse(begin, &end);
    // "12ab" stores 12 and returns false, because parsing stops before the end. An empty text
    // stops where it began, which is also its end, so it counts as whole with value 0.
    return end == begin + text.size();
}

void answerEmpty(const std::string& queryText, const std::string& nameSpace)
{
    logPrintf(LogMessage, "WMI query \"%s\" in namespace \"%s\" has no source on this system; it answers no rows",
              queryText.c_str(), nameSpace.c_str());
}

// Win32_OperatingSystem, row 0, from os-release: the name a person reads as Caption, the
// version and build as Version and BuildNumber.
void queryOperatingSystem(Wmi::Rows& rows, const SystemFiles& files)
{
    const std::map<QString, QString> release = files.osRelease();
    // Thrown before the rows are touched, so the caller's rows are unchanged on failure.
    if (release.empty())
        throw Wmi::WmiException{"Error executing query: os-release is missing or empty", 0};
    const std::pair<const char*, const char*> fields[] = {
        {"PRETTY_NAME", "Caption"}, {"VERSION_ID", "Version"}, {"BUILD_ID", "BuildNumber"}};
    // The row exists even when os-release names none of these fields.
    Wmi::setValue(rows, 0, L"Caption", std::wstring());
    // A field that os-release lacks is not set at all, so reading Version or BuildNumber then
    // returns false rather than an empty text.
    for (const auto& [key, property] : fields) {
        const auto found = release.find(QString::fromLatin1(key));
        if (found != release.end())
            Wmi::setValue(rows, 0, widen(property), found->second.toStdWString());
    }
    // os-release without PRETTY_NAME: its NAME stands in, as the format's own default says.
    if (release.find(QStringLiteral("PRETTY_NAME")) == release.end()) {
        const auto name = release.find(QStringLiteral("NAME"));
        Wmi::setValue(rows, 0, L"Caption", name != release.end() ? name->second.toStdWString() : L"Linux");
    }
}

} // namespace WmiDetail

namespace Wmi {

void query(const std::string& queryText, const std::string& nameSpace, Rows& rows, const SystemFiles& files)
{
    // Only a plain select of a whole class matches; a property list or a "where" clause makes the
    // query answer no rows. Built once, on the first call.
    static const QRegularExpression selectAll(QStringLiteral("^\\s*select\\s+\\*\\s+from\\s+(\\w+)\\s*$"),
                                              QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = selectAll.match(QString::fromStdString(queryText));
    const bool cimv2 = QString::fromStdString(nameSpace).compare(QLatin1String("cimv2"), Qt::CaseInsensitive) == 0;
    if (cimv2 && match.hasMatch() &&
        match.captured(1).compare(QLatin1String("Win32_OperatingSystem"), Qt::CaseInsensitive) == 0) {
        WmiDetail::queryOperatingSystem(rows, files);
        return;
    }
    // The rows are not cleared here: what the caller passed in stays in them.
    WmiDetail::answerEmpty(queryText, nameSpace);
}

void setValue(Rows& rows, std::size_t index, const std::wstring& name, const std::wstring& value)
{
    // Skipped positions become empty rows: index 2 on an empty table creates rows 0, 1 and 2, and
    // only the last gets a property.
    while (index >= rows.size())
        rows.emplace_back();
    // An existing value is replaced, which lets queryOperatingSystem set an empty Caption first
    // and fill it afterwards.
    rows[index][WmiDetail::lowerAscii(name)] = value;
}

bool getWString(const Rows& rows, std::size_t index, const char* name, std::wstring& value)
{
    if (index >= rows.size())
        return false;
    const Row& row = rows[index];
    const auto found = row.find(WmiDetail::lowerAscii(WmiDetail::widen(name)));
    if (found == row.end())
        return false;
    value = found->second;
    return true;
}

bool getString(const Rows& rows, std::size_t index, const char* name, std::string& value)
{
    std::wstring wide;
    if (!getWString(rows, index, name, wide))
        return false;
    value = WmiDetail::toUtf8(wide);
    return true;
}

bool getInt(const Rows& rows, std::size_t index, const char* name, std::int32_t& value)
{
    std::string text;
    if (!getString(rows, index, name, text))
        return false;
    long long parsed = 0;
    const bool whole = WmiDetail::parseNumber(text, parsed, [](const char* b, char** e) { return std::strtoll(b, e, 0); });
    // Clamping avoids a wrapped value: "3000000000" parses whole, is stored as 2147483647 and
    // still returns true. "4.5" stores 4 and returns false.
    value = std::int32_t(std::clamp<long long>(parsed, std::numeric_limits<std::int32_t>::min(),
                                               std::numeric_limits<std::int32_t>::max()));
    return whole;
}

bool getUInt64(const Rows& rows, std::size_t index, const char* name, std::uint64_t& value)
{
    std::string text;
    if (!getString(rows, index, name, text))
        return false;
    unsigned long long parsed = 0;
    const bool whole = WmiDetail::parseNumber(text, parsed, [](const char* b, char** e) { return std::strtoull(b, e, 0); });
    value = parsed;
    return whole;
}

bool getBool(const Rows& rows, std::size_t index, const char* name, bool& value)
{
    std::string text;
    if (!getString(rows, index, name, text))
        return false;
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // UTF-8 bytes can be. The comparison takes the whole text, so "yes", "2" or " true" return
    // false and leave the destination alone.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (text == "true" || text == "1") {
        value = true;
        return true;
    }
    if (text == "false" || text == "0") {
        value = false;
        return true;
    }
    return false;
}

bool getStringList(const Rows& rows, std::size_t index, const char* name, std::vector<std::string>& value)
{
    std::wstring text;
    std::vector<std::wstring> elements;
    // The list is parsed into a local first, so a missing property or a malformed text leaves the
    // caller's vector as it was.
    if (!getWString(rows, index, name, text) || !parseList(text, elements))
        return false;
    value.resize(elements.size());
    for (std::size_t i = 0; i < elements.size(); ++i)
        value[i] = WmiDetail::toUtf8(elements[i]);
    return true;
}

bool parseList(const std::wstring& text, std::vector<std::wstring>& elements)
{
    // Text before the first bracket is ignored: "x[a]" gives the one element "a".
    const std::size_t open = text.find(L'[');
    if (text.empty() || open == std::wstring::npos)
        return false;
    std::vector<std::wstring> result;
    std::size_t pos = open + 1;
    // Without this case the loop below would report "[]" as one empty element.
    if (pos < text.size() && text[pos] == L']') {
        elements.clear();
        return true;
    }
    while (true) {
        std::wstring element;
        if (pos < text.size() && text[pos] == L'"') {
            // A quoted element runs to the next quote that is not escaped; commas and brackets
            // inside it are part of it.
            std::size_t end = pos + 1;
            // The scan starts after the opening quote, so for an empty element the character
            // before the closing quote is the opening one and the scan ends at once.
            while (end < text.size() && !(text[end] == L'"' && text[end - 1] != L'\\'))
                ++end;
            if (end >= text.size())
                return false;
            element = text.substr(pos + 1, end - pos - 1);
            pos = end + 1;
            // Anything between the closing quote and the separator is not part of the list.
            while (pos < text.size() && text[pos] != L',' && text[pos] != L']')
                ++pos;
        } else {
            std::size_t end = pos;
            while (end < text.size() && text[end] != L',' && text[end] != L']')
                ++end;
            // Blanks are kept: "[a, b]" gives "a" and " b".
            element = text.substr(pos, end - pos);
            pos = end;
        }
        result.push_back(unescapeQuotes(element));
        // The end of the text closes the list just as a bracket does, so "[a" gives "a". After a
        // comma one more element is read even if nothing follows: "[a,]" gives "a" and an empty
        // text.
        if (pos >= text.size() || text[pos] == L']')
            break;
        ++pos; // the comma
    }
    // Handed over only on success, so an unterminated quote leaves the caller's elements
    // unchanged.
    elements = std::move(result);
    return true;
}

std::wstring escapeQuotes(const std::wstring& text)
{
    std::wstring result;
    result.reserve(text.size());
    for (wchar_t c : text) {
        if (c == L'"')
            result += L'\\';
        result += c;
    }
    return result;
}

std::wstring unescapeQuotes(const std::wstring& text)
{
    std::wstring result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only a backslash directly before a quote is dropped; the quote itself is added in the
        // next round. Other backslashes stay, so C:\dir comes back unchanged.
        if (text[i] == L'\\' && i + 1 < text.size() && text[i + 1] == L'"')
            continue;
        result += text[i];
    }
    return result;
}

} // namespace Wmi
