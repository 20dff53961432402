// Conversions between UTF-8, wide and Qt text, the wide printf helper, number texts and the
// cleaning and splitting functions.
#include "foundation/StringUtils.h"
#include "foundation/XmlWriter.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <climits>

namespace
{
// German, a euro sign, a CJK character and one outside the Basic Multilingual Plane.
const wchar_t* const kMixedWide = L"Gr\u00F6\u00DFe \u20AC \u4E2D \U0001D11E!";
const char* const kMixedUtf8 = "Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC \xE4\xB8\xAD \xF0\x9D\x84\x9E!";
} // namespace

TEST(StringUtils, NonAsciiTextSurvivesEveryConversion)
{
    const std::wstring wide = kMixedWide;
    const std::string utf8 = kMixedUtf8;

    EXPECT_EQ(wideToUtf8(wide), utf8);
    EXPECT_EQ(utf8ToWide(utf8), wide);
    EXPECT_EQ(toNarrow(wide), utf8);
    EXPECT_EQ(toWide(utf8), wide);
    EXPECT_EQ(toWide(utf8.c_str()), wide);

    const QString q = wideToQString(wide);
    EXPECT_EQ(q, QString::fromUtf8(kMixedUtf8));
    EXPECT_EQ(q.size(), static_cast<qsizetype>(wide.size()) + 1);  // the clef is a surrogate pair in Qt
    EXPECT_EQ(qStringToWide(q), wide);
    EXPECT_EQ(qStringToWide(QString::fromUtf8(kMixedUtf8)), utf8ToWide(q.toUtf8().toStdString()));

    const std::u16string utf16 = wideToUtf16(wide);
    EXPECT_EQ(utf16, q.toStdU16String());
    EXPECT_EQ(utf16ToWide(utf16), wide);
}

TEST(StringUtils, ConversionsAreSizedByTheConvertedLength)
{
    // No trailing zero code units from sizing by bytes, no cut multi-byte output.
    EXPECT_EQ(toWide(std::string("\xC3\xA9t\xC3\xA9")), L"\u00E9t\u00E9");
    EXPECT_EQ(toWide(std::string("\xC3\xA9t\xC3\xA9")).size(), 3u);
    EXPECT_EQ(toNarrow(L"\u00E9t\u00E9").size(), 5u);
    EXPECT_TRUE(toWide(std::string()).empty());
    EXPECT_TRUE(toWide(static_cast<const char*>(nullptr)).empty());
    EXPECT_TRUE(utf8ToWide(std::string("\0abc", 4)).empty());
    EXPECT_EQ(utf8ToWide(std::string("ab\0cd", 5)), L"ab");
    EXPECT_EQ(wideToUtf8(std::wstring(L"ab\0cd", 5)), "ab");
}

TEST(StringUtils, InvalidInputBecomesReplacementCharacters)
{
    const struct
    {
        const char* what;
        std::string in;
        std::wstring out;
    } cases[] = {
        {"lone continuation byte", "a\x80z", L"a\uFFFDz"},
        {"truncated sequence at the end", "a\xE2\x82", L"a\uFFFD"},
        {"truncated sequence before ASCII", "\xE2\x82z", L"\uFFFDz"},
        {"overlong encoding", "\xC0\xAF", L"\uFFFD\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", L"\uFFFD"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", L"\uFFFD"},
        {"invalid lead byte", "\xFF", L"\uFFFD"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utf8ToWide(c.in), c.out) << c.what;

    const std::wstring loneSurrogate(1, static_cast<wchar_t>(0xD800));
    EXPECT_EQ(wideToUtf8(L"a" + loneSurrogate), "a\xEF\xBF\xBD");
    // The code page's default character stands in where it cannot represent a character.
    EXPECT_EQ(toNarrow(L"a" + loneSurrogate + std::wstring(1, static_cast<wchar_t>(0x110000))), "a??");
    EXPECT_EQ(wideToUtf16(loneSurrogate), std::u16string(1, u'\uFFFD'));
    EXPECT_EQ(utf16ToWide(std::u16string(1, static_cast<char16_t>(0xDC00))), L"\uFFFD");
}

TEST(StringUtils, WideTemplatesTakeWideStringsForPercentS)
{
    ScopedCLocale cLocale;  // numbers with a full stop whatever the test machine's locale is
    const struct
    {
        const char* what;
        std::wstring result;
        const wchar_t* expected;
    } cases[] = {
        {"wide string", formatWide(L"%s: %d", L"Gr\u00F6\u00DFe", 3), L"Gr\u00F6\u00DFe: 3"},
        {"width and left alignment", formatWide(L"[%-6s|%5s]", L"ab", L"\u00E9"), L"[ab    |    \u00E9]"},
        {"precision", formatWide(L"%.2s", L"\u20ACxyz"), L"\u20ACx"},
        {"wide character", formatWide(L"%c%c", L'\u00E9', L'x'), L"\u00E9x"},
        {"narrow string with h", formatWide(L"%hs", "ascii"), L"ascii"},
        {"narrow string with S", formatWide(L"%S", "ascii"), L"ascii"},
        {"explicit wide", formatWide(L"%ls/%ws", L"a", L"b"), L"a/b"},
        {"numbers", formatWide(L"%i %u %.1f %x %lld %5.2f", -4, 7u, 1.25, 255, 1LL << 40, 3.14159),
         L"-4 7 1.2 ff 1099511627776  3.14"},
        {"star width", formatWide(L"%*s|", 4, L"a"), L"   a|"},
        {"percent sign", formatWide(L"100%% %s", L"sure"), L"100% sure"},
        {"positional", formatWide(L"%2$s %1$s", L"world", L"hello"), L"hello world"},
        {"no directives", formatWide(L"plain"), L"plain"},
        {"incomplete directive at the end", formatWide(L"100%"), L"100%"},
        {"incomplete directive after a formatted one", formatWide(L"%d%", 5), L"5%"},
        {"incomplete directive with flags and width", formatWide(L"%s at 50%-3", L"gain"), L"gain at 50%-3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.what;

    // Output longer than any first guess at the buffer.
    const std::wstring longText(5000, L'\u00E4');
    EXPECT_EQ(formatWide(L"<%s>", longText.c_str()), L"<" + longText + L">");
    // A narrow argument the "C" locale cannot convert fails cleanly, short or long.
    EXPECT_EQ(formatWide(L"%hs", "caf\xC3\xA9"), L"");
    EXPECT_EQ(formatWide(L"%ls%hs", longText.c_str(), "caf\xC3\xA9"), L"");
}

TEST(StringUtils, PercentNIsNeverHonoured)
{
    int written = -1;
    EXPECT_EQ(formatWide(L"abc%n%s", &written, L"x"), L"abc%n%s");
    EXPECT_EQ(written, -1);
    EXPECT_EQ(formatWide(L"%5hhn", &written), L"%5hhn");
    EXPECT_EQ(written, -1);
    EXPECT_TRUE(glibcWideTemplate(L"a%ln").empty());
    EXPECT_EQ(glibcWideTemplate(L"%s %c %hs %S %%s %d"), L"%ls %lc %s %s %%s %d");
}

TEST(StringUtils, NumberTexts)
{
    ScopedCLocale cLocale;
    EXPECT_EQ(intToWString(-123), L"-123");
    EXPECT_EQ(intToWString(INT_MIN), L"-2147483648");
    EXPECT_EQ(doubleToWString(2.0 / 3.0, 3), L"0.667");
    EXPECT_EQ(doubleToWString(5.0, 0), L"5");
    EXPECT_EQ(doubleToString(3.14159, 2, 8), "    3.14");
    EXPECT_EQ(doubleToString(-1.5, 1, 0), "-1.5");
    EXPECT_EQ(formatByteSize(1610612736ull), L"1.5 GB");
    EXPECT_EQ(formatByteSize(524288ull), L"0.5 MB");
    EXPECT_EQ(formatByteSize(1073741824ull), L"1024.0 MB");  // exactly one GiB is not above one
    EXPECT_EQ(formatByteSize(0), L"0.0 MB");
    EXPECT_EQ(intToHex8(255), L"000000ff");
    EXPECT_EQ(intToHex8(-1), L"ffffffff");
    EXPECT_EQ(intToHex8(0x1A2B3C4D), L"1a2b3c4d");
}

TEST(StringUtils, TrimmingAndRemoving)
{
    EXPECT_EQ(trimWhitespace(L" \t\r\n "), L"");
    EXPECT_EQ(trimWhitespace(L"\n a b \r"), L"a b");
    EXPECT_EQ(trimWhitespace(L" a\f"), L"a\f");  // form feed is kept
    std::wstring inPlace = L"\t x y \n";
    trimWhitespaceInPlace(inPlace);
    EXPECT_EQ(inPlace, L"x y");
    std::wstring blanks = L"  ";
    trimWhitespaceInPlace(blanks);
    EXPECT_TRUE(blanks.empty());

    std::wstring product = L"Quo rin del\t\r\n\v";
    removeWhitespace(product);
    EXPECT_EQ(product, L"Quorindel\v");

    std::wstring path = L"a<b>c:d*e";
    removeCharacters(path, L"<>:*");
    EXPECT_EQ(path, L"abcde");
    removeCharacters(path, L"");
    EXPECT_EQ(path, L"abcde");

    EXPECT_EQ(toLowerCopy(L"ABC xyz \u00C4\u00D6"), L"abc xyz \u00C4\u00D6");
    std::wstring lower = L"MiXeD";
    toLowerInPlace(lower);
    EXPECT_EQ(lower, L"mixed");
    EXPECT_TRUE(isDigit(L'0'));
    EXPECT_TRUE(isDigit(L'9'));
    EXPECT_FALSE(isDigit(L'a'));
    EXPECT_FALSE(isDigit(L'\u0663'));  // Arabic-Indic three
}

TEST(StringUtils, TokenizeDropsEmptyTokens)
{
    std::vector<std::wstring> tokens = {L"stale"};
    EXPECT_EQ(tokenize(L" a,,b ", L" ,", tokens), 2u);
    EXPECT_EQ(tokens, (std::vector<std::wstring>{L"a", L"b"}));
    EXPECT_EQ(tokenize(L",,,", L",", tokens), 0u);
    EXPECT_TRUE(tokens.empty());
    EXPECT_EQ(tokenize(L"one", L",", tokens), 1u);
    EXPECT_EQ(tokens[0], L"one");
    EXPECT_EQ(tokenize(L"", L",", tokens), 0u);
}

TEST(StringUtils, LeadingInteger)
{
    EXPECT_EQ(leadingInteger(QStringLiteral("137abc")), std::make_pair(137, true));
    EXPECT_EQ(leadingInteger(QStringLiteral("abc")), std::make_pair(0, false));
    EXPECT_EQ(leadingInteger(QStringLiteral(" 5")), std::make_pair(0, false));
    EXPECT_EQ(leadingInteger(QStringLiteral("-5")), std::make_pair(0, false));
    EXPECT_EQ(leadingInteger(QStringLiteral("2147483647")), std::make_pair(2147483647, true));
    EXPECT_EQ(leadingInteger(QStringLiteral("2147483648")), std::make_pair(0, true));
    EXPECT_EQ(leadingInteger(QStringLiteral("99999999999999999999999x")), std::make_pair(0, true));
}

TEST(StringUtils, TrimJsonStringsAtAnyDepth)
{
    QJsonObject object{
        {QStringLiteral("name"), QStringLiteral("  a  ")},
        {QStringLiteral("n"), 5},
        {QStringLiteral("inner"), QJsonObject{{QStringLiteral("x"), QStringLiteral("\tb\n")}}},
        {QStringLiteral("list"), QJsonArray{QStringLiteral(" c"), QJsonArray{QStringLiteral("d ")}, true}},
    };
    trimJsonStrings(object);
    EXPECT_EQ(object.value(QStringLiteral("name")).toString(), QStringLiteral("a"));
    EXPECT_EQ(object.value(QStringLiteral("n")).toInt(), 5);
    EXPECT_EQ(object.value(QStringLiteral("inner")).toObject().value(QStringLiteral("x")).toString(), QStringLiteral("b"));
    const QJsonArray list = object.value(QStringLiteral("list")).toArray();
    EXPECT_EQ(list.at(0).toString(), QStringLiteral("c"));
    EXPECT_EQ(list.at(1).toArray().at(0).toString(), QStringLiteral("d"));
    EXPECT_TRUE(list.at(2).toBool());
}
