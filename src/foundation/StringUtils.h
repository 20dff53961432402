#pragma once
// Free functions for the three kinds of text the program handles: wide strings (std::wstring,
// one code point per wchar_t here) in the settings model and the engine, narrow strings at C
// library, system and file-format boundaries (the system code page is UTF-8), and Qt strings at
// the user interface. Conversions, number texts, trimming, splitting and cleaning.

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <QString>

class QJsonObject;
class QJsonArray;

// --- Conversions -------------------------------------------------------------------------------

// From the system code page (UTF-8). The result has exactly the converted length; invalid
// sequences become U+FFFD. The pointer form stops at the terminating zero; a null pointer gives "".
std::wstring toWide(const std::string& text);
std::wstring toWide(const char* text);
// To the system code page (UTF-8). Code units that are no character (lone surrogates, values
// above U+10FFFF) become '?', the code page's default character.
std::string toNarrow(const std::wstring& text);

// Exact UTF-8 conversions, each up to the first zero; invalid input becomes U+FFFD.
std::wstring utf8ToWide(const std::string& text);
std::string wideToUtf8(const std::wstring& text);

// Qt strings (UTF-16) <-> wide strings; surrogate pairs become one wide character and back.
inline QString wideToQString(const std::wstring& text) { return QString::fromStdWString(text); }
inline std::wstring qStringToWide(const QString& text) { return text.toStdWString(); }

// UTF-16 code units <-> wide text, for files and limits defined in UTF-16 (the log file).
std::u16string wideToUtf16(const std::wstring& text);
std::wstring utf16ToWide(const std::u16string& text);
std::wstring utf16ToWide(const char16_t* text, std::size_t length);

// The value of a hexadecimal digit (either case), or -1 for any other character.
inline int hexDigitValue(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

// --- Wide printf templates ---------------------------------------------------------------------
// Wide templates are written with the other platform's meaning: "%s" and "%c" take a wide string
// and a wide character, "%hs"/"%S" a narrow string. glibc reads "%s" in a wide template as a
// narrow string, so every wide template goes through these helpers, which rewrite the template
// before formatting. The result has no length limit. "%n" is never honoured: a template holding
// it is returned unformatted. Numbers follow the calling thread's C locale, as printf does; a
// narrow argument that locale cannot convert gives an empty result.
std::wstring formatWide(const wchar_t* format, ...);
std::wstring vformatWide(const wchar_t* format, va_list args);
// The template rewritten for glibc's wide printf; empty when it holds "%n".
std::wstring glibcWideTemplate(const wchar_t* format);

// --- Numbers to text ---------------------------------------------------------------------------

std::wstring intToWString(int value);                                 // "%d"
std::wstring doubleToWString(double value, int decimals);             // "%.*f"
std::string doubleToString(double value, int decimals, int width);    // "%*.*f"
// "1.5 GB" above one GiB, else "1024.0 MB" style; units are not translated.
std::wstring formatByteSize(uint64_t bytes);
// Lower-case hexadecimal, 32-bit two's complement, padded to 8 digits ("000000ff").
std::wstring intToHex8(int value);

// --- Cleaning and splitting --------------------------------------------------------------------

// Without leading and trailing blanks, tabs, carriage returns and line feeds.
std::wstring trimWhitespace(const std::wstring& text);
void trimWhitespaceInPlace(std::wstring& text);
// Removes every blank, tab, line feed and carriage return (other white space stays).
void removeWhitespace(std::wstring& text);
// Removes every code unit that occurs in the zero-terminated set characters.
void removeCharacters(std::wstring& text, const wchar_t* characters);
// Clears tokens and appends each maximal run of non-delimiters; answers the number of tokens.
std::size_t tokenize(const std::wstring& text, const std::wstring& delimiters, std::vector<std::wstring>& tokens);
// ASCII A-Z only; every other code unit is unchanged.
std::wstring toLowerCopy(const std::wstring& text);
void toLowerInPlace(std::wstring& text);
// '0' to '9' only.
bool isDigit(wchar_t c);
// When the text begins with ASCII digits: (their value, true), the value 0 when it does not fit
// an int; otherwise (0, false). No sign, no leading blanks.
std::pair<int, bool> leadingInteger(const QString& text);
// Trims every string value, at any depth, with Qt's trimming.
void trimJsonStrings(QJsonObject& object);
void trimJsonStrings(QJsonArray& array);
