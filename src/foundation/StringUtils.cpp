#include "foundation/StringUtils.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <wchar.h>

namespace StringUtilsDetail
{
constexpr char32_t kReplacement = 0xFFFD;

bool isCharacter(char32_t c)
{
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

// Decodes UTF-8 from [p, end); invalid sequences give one U+FFFD per maximal invalid prefix.
void decodeUtf8(const unsigned char* p, const unsigned char* end, std::wstring& out)
{
    out.reserve(out.size() + static_cast<std::size_t>(end - p));
    while (p < end) {
        const unsigned char b = *p;
        if (b < 0x80) {
            out.push_back(static_cast<wchar_t>(b));
            ++p;
            continue;
        }
        int extra = 0;
        char32_t c = 0;
        char32_t minimum = 0;
        if (b >= 0xC2 && b <= 0xDF) {
            extra = 1;
            c = b & 0x1F;
            minimum = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            extra = 2;
            c = b & 0x0F;
            minimum = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            extra = 3;
            c = b & 0x07;
            minimum = 0x10000;
        } else {
            out.push_back(static_cast<wchar_t>(kReplacement));
            ++p;
            continue;
        }
        const unsigned char* q = p + 1;
        int got = 0;
        while (got < extra && q < end && (*q & 0xC0) == 0x80) {
            c = (c << 6) | (*q & 0x3F);
            ++q;
            ++got;
        }
        if (got < extra || c < minimum || !isCharacter(c)) {
            out.push_back(static_cast<wchar_t>(kReplacement));
            // Skip the lead byte and the continuation bytes that belonged to it.
            p = (got == 0) ? p + 1 : q;
            continue;
        }
        out.push_back(static_cast<wchar_t>(c));
        p = q;
    }
}

void encodeUtf8(char32_t c, std::string& out)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string encodeWide(const wchar_t* p, const wchar_t* end, char32_t invalidAs)
{
    std::string out;
    out.reserve(static_cast<std::size_t>(end - p));
    for (; p < end; ++p) {
        const char32_t c = static_cast<char32_t>(*p);
        encodeUtf8(isCharacter(c) ? c : invalidAs, out);
    }
    return out;
}

bool isTrimSpace(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

// Parsed pieces of one printf conversion starting after '%'.
struct Directive
{
    std::size_t end = 0;        // index just past the conversion character
    std::size_t lengthPos = 0;  // index where the length modifier starts
    std::wstring length;        // the length modifier as written
    wchar_t conversion = 0;     // 0 when the text ends inside the directive
};

Directive parseDirective(const wchar_t* f, std::size_t i)
{
    Directive d;
    // Positional argument "n$".
    std::size_t j = i;
    while (f[j] >= L'0' && f[j] <= L'9')
        ++j;
    if (j > i && f[j] == L'$')
        i = j + 1;
    while (f[i] && std::wcschr(L"-+ #0'I", f[i]))
        ++i;
    if (f[i] == L'*') {
        ++i;
        while (f[i] >= L'0' && f[i] <= L'9')
            ++i;
        if (f[i] == L'$')
            ++i;
    } else {
        while (f[i] >= L'0' && f[i] <= L'9')
            ++i;
    }
    if (f[i] == L'.') {
        ++i;
        if (f[i] == L'*') {
            ++i;
            while (f[i] >= L'0' && f[i] <= L'9')
                ++i;
            if (f[i] == L'$')
                ++i;
        } else {
            while (f[i] >= L'0' && f[i] <= L'9')
                ++i;
        }
    }
    d.lengthPos = i;
    while (f[i] && std::wcschr(L"hlLqjztw", f[i]))
        ++i;
    d.length.assign(f + d.lengthPos, f + i);
    d.conversion = f[i];
    d.end = f[i] ? i + 1 : i;
    return d;
}
} // namespace StringUtilsDetail

// --- Conversions -------------------------------------------------------------------------------

std::wstring toWide(const std::string& text)
{
    std::wstring out;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    StringUtilsDetail::decodeUtf8(p, p + text.size(), out);
    return out;
}

std::wstring toWide(const char* text)
{
    std::wstring out;
    if (!text)
        return out;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    StringUtilsDetail::decodeUtf8(p, p + std::strlen(text), out);
    return out;
}

std::string toNarrow(const std::wstring& text)
{
    return StringUtilsDetail::encodeWide(text.data(), text.data() + text.size(), U'?');
}

std::wstring utf8ToWide(const std::string& text)
{
    std::wstring out;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* zero = static_cast<const unsigned char*>(std::memchr(p, 0, text.size()));
    StringUtilsDetail::decodeUtf8(p, zero ? zero : p + text.size(), out);
    return out;
}

std::string wideToUtf8(const std::wstring& text)
{
    const wchar_t* p = text.data();
    const wchar_t* end = std::find(p, p + text.size(), L'\0');
    return StringUtilsDetail::encodeWide(p, end, StringUtilsDetail::kReplacement);
}

std::u16string wideToUtf16(const std::wstring& text)
{
    std::u16string out;
    out.reserve(text.size());
    for (wchar_t w : text) {
        char32_t c = static_cast<char32_t>(w);
        if (!StringUtilsDetail::isCharacter(c))
            c = StringUtilsDetail::kReplacement;
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

std::wstring utf16ToWide(const std::u16string& text)
{
    return utf16ToWide(text.data(), text.size());
}

std::wstring utf16ToWide(const char16_t* text, std::size_t length)
{
    std::wstring out;
    out.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        const char16_t u = text[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            out.push_back(static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00)));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            out.push_back(static_cast<wchar_t>(StringUtilsDetail::kReplacement));
        } else {
            out.push_back(static_cast<wchar_t>(u));
        }
    }
    return out;
}

// --- Wide printf templates ---------------------------------------------------------------------

std::wstring glibcWideTemplate(const wchar_t* format)
{
    std::wstring out;
    if (!format)
        return out;
    const std::size_t n = std::wcslen(format);
    out.reserve(n + 8);
    std::size_t i = 0;
    while (i < n) {
        if (format[i] != L'%') {
            out.push_back(format[i++]);
            continue;
        }
        if (format[i + 1] == L'%') {
            out.append(L"%%");
            i += 2;
            continue;
        }
        const StringUtilsDetail::Directive d = StringUtilsDetail::parseDirective(format, i + 1);
        if (d.conversion == L'n')
            return std::wstring();
        if (d.conversion == 0) {
            // The template ends inside a directive ("100%"): that text is printed as written.
            out.append(L"%%");
            out.append(format + i + 1, format + d.end);
            break;
        }
        // Up to the length modifier the directive is copied as written.
        out.append(format + i, format + d.lengthPos);
        const wchar_t conv = d.conversion;
        const std::wstring& len = d.length;
        if (conv == L's' || conv == L'c') {
            // Other platform: plain and 'l'/'w' are wide, 'h' is narrow.
            if (len == L"h")
                out.push_back(conv);
            else {
                out.push_back(L'l');
                out.push_back(conv);
            }
        } else if (conv == L'S' || conv == L'C') {
            // Other platform: the opposite width, i.e. narrow in a wide template; 'l'/'w' wide.
            const wchar_t lower = conv == L'S' ? L's' : L'c';
            if (len == L"l" || len == L"w")
                out.push_back(L'l');
            out.push_back(lower);
        } else {
            out.append(len);
            if (conv)
                out.push_back(conv);
        }
        i = d.end;
    }
    return out;
}

std::wstring vformatWide(const wchar_t* format, va_list args)
{
    if (!format)
        return std::wstring();
    const std::wstring tmpl = glibcWideTemplate(format);
    if (tmpl.empty())
        return std::wstring(format);  // "%n" or an empty template: nothing to format
    // Short results fit the stack buffer. glibc's vswprintf answers -1 both for a too small
    // buffer and for a narrow argument it cannot convert, so on -1 a memory stream tells the two
    // apart and holds a result of any length.
    wchar_t buffer[512];
    va_list copy;
    va_copy(copy, args);
    const int written = std::vswprintf(buffer, std::size(buffer), tmpl.c_str(), copy);
    va_end(copy);
    if (written >= 0)
        return std::wstring(buffer, static_cast<std::size_t>(written));
    wchar_t* grown = nullptr;
    std::size_t length = 0;
    FILE* stream = open_wmemstream(&grown, &length);
    if (!stream)
        return std::wstring();
    va_copy(copy, args);
    const int result = std::vfwprintf(stream, tmpl.c_str(), copy);
    va_end(copy);
    std::fclose(stream);
    std::wstring out;
    if (result >= 0 && grown)
        out.assign(grown, length);
    std::free(grown);
    return out;
}

std::wstring formatWide(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    std::wstring result = vformatWide(format, args);
    va_end(args);
    return result;
}

// --- Numbers to text ---------------------------------------------------------------------------

std::wstring intToWString(int value)
{
    wchar_t buffer[30];
    std::swprintf(buffer, 30, L"%d", value);
    return buffer;
}

std::wstring doubleToWString(double value, int decimals)
{
    return formatWide(L"%.*f", decimals, value);
}

std::string doubleToString(double value, int decimals, int width)
{
    const int needed = std::snprintf(nullptr, 0, "%*.*f", width, decimals, value);
    if (needed <= 0)
        return std::string();
    std::string out(static_cast<std::size_t>(needed) + 1, '\0');
    std::snprintf(out.data(), out.size(), "%*.*f", width, decimals, value);
    out.resize(static_cast<std::size_t>(needed));
    return out;
}

std::wstring formatByteSize(uint64_t bytes)
{
    const double mb = static_cast<double>(bytes) / 1048576.0;
    const double gb = mb / 1024.0;
    if (gb > 1.0)
        return formatWide(L"%.*f GB", 1, gb);
    return formatWide(L"%.*f MB", 1, mb);
}

std::wstring intToHex8(int value)
{
    wchar_t buffer[16];
    std::swprintf(buffer, 16, L"%08x", static_cast<unsigned>(value));
    return buffer;
}

// --- Cleaning and splitting --------------------------------------------------------------------

std::wstring trimWhitespace(const std::wstring& text)
{
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && StringUtilsDetail::isTrimSpace(text[first]))
        ++first;
    while (last > first && StringUtilsDetail::isTrimSpace(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

void trimWhitespaceInPlace(std::wstring& text)
{
    std::size_t last = text.size();
    while (last > 0 && StringUtilsDetail::isTrimSpace(text[last - 1]))
        --last;
    text.erase(last);
    std::size_t first = 0;
    while (first < text.size() && StringUtilsDetail::isTrimSpace(text[first]))
        ++first;
    text.erase(0, first);
}

void removeWhitespace(std::wstring& text)
{
    std::erase_if(text, StringUtilsDetail::isTrimSpace);
}

void removeCharacters(std::wstring& text, const wchar_t* characters)
{
    if (!characters || !*characters)
        return;
    std::erase_if(text, [characters](wchar_t c) { return c != 0 && std::wcschr(characters, c) != nullptr; });
}

std::size_t tokenize(const std::wstring& text, const std::wstring& delimiters, std::vector<std::wstring>& tokens)
{
    tokens.clear();
    std::size_t pos = text.find_first_not_of(delimiters);
    while (pos != std::wstring::npos) {
        const std::size_t stop = text.find_first_of(delimiters, pos);
        tokens.push_back(text.substr(pos, stop == std::wstring::npos ? std::wstring::npos : stop - pos));
        if (stop == std::wstring::npos)
            break;
        pos = text.find_first_not_of(delimiters, stop);
    }
    return tokens.size();
}

void toLowerInPlace(std::wstring& text)
{
    for (wchar_t& c : text)
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
}

std::wstring toLowerCopy(const std::wstring& text)
{
    std::wstring copy = text;
    toLowerInPlace(copy);
    return copy;
}

bool isDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

std::pair<int, bool> leadingInteger(const QString& text)
{
    qsizetype end = 0;
    while (end < text.size() && text[end] >= u'0' && text[end] <= u'9')
        ++end;
    if (end == 0)
        return {0, false};
    long long value = 0;
    for (qsizetype i = 0; i < end; ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        if (value > INT_MAX)
            return {0, true};
    }
    return {static_cast<int>(value), true};
}

void trimJsonStrings(QJsonObject& object)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        QJsonValue value = it.value();
        if (value.isString()) {
            it.value() = value.toString().trimmed();
        } else if (value.isObject()) {
            QJsonObject inner = value.toObject();
            trimJsonStrings(inner);
            it.value() = inner;
        } else if (value.isArray()) {
            QJsonArray inner = value.toArray();
            trimJsonStrings(inner);
            it.value() = inner;
        }
    }
}

void trimJsonStrings(QJsonArray& array)
{
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QJsonValue value = array.at(i);
        if (value.isString()) {
            array.replace(i, value.toString().trimmed());
        } else if (value.isObject()) {
            QJsonObject inner = value.toObject();
            trimJsonStrings(inner);
            array.replace(i, inner);
        } else if (value.isArray()) {
            QJsonArray inner = value.toArray();
            trimJsonStrings(inner);
            array.replace(i, inner);
        }
    }
}
