// The writer's exact output under each flag, the value helpers, and numbers in the "C" locale
// while the process locale uses a decimal comma.
#include "foundation/XmlParser.h"
#include "foundation/XmlWriter.h"

#include <QString>

#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <thread>

using namespace AdvXMLParser;

namespace
{
// Parses with a parser that lives only for this call. The returned document is used after that
// parser is gone, so its nodes must not depend on it.
std::unique_ptr<Document> parseWriterText(const std::wstring& text)
{
    Parser parser;
    return parser.parse(text);
}

// Every node kind: declaration, comment and processing instruction around the root, attributes
// with all five entities and a character reference, nesting, text with references, CR LF,
// comment, CDATA and processing instruction inside an element, and text after markup.
const wchar_t* const kAllKinds =
    L"<?xml version=\"1.0\" encoding=\"UTF-8\"?><!--top--><?app go?>"
    L"<Root a=\"x &amp; &lt;y&gt; &apos;q&apos; &quot;d&quot;\" b=\"&#233;\u00FC\">"
    L"<E k=\"1\"/><T>line1&#xE9;&amp;</T><C>a\r\nb</C><!-- note --><![CDATA[<raw> & ]]><?pi data?>"
    L"<N><M v=\"2\">text</M></N>tail</Root><!--after-->";

// The root's start tag as the writer gives it back. It differs from the tag in kAllKinds in one
// place: the decimal reference &#233; comes out in hexadecimal as &#xE9; (233 = 0xE9), while the
// literal U+00FC stays a plain character. Attribute b thus checks that a reference and a character
// stay distinct through parsing and writing.
const wchar_t* const kRootStart = L"<Root a=\"x &amp; &lt;y&gt; &apos;q&apos; &quot;d&quot;\" b=\"&#xE9;\u00FC\">";
} // namespace

// One parsed document is written once per row, so writing must leave the tree as it was or later
// rows would fail. In the rows with line breaks an element starts on a new line unless the node
// before it has already ended one: <N> follows the processing instruction without a blank line. An
// element holding only text closes on the same line, one with child elements closes on its own
// line, and "tail" stays attached to </N>.
TEST(XmlWriter, RoundTripOfEveryNodeKindUnderEachFlag)
{
    const auto document = parseWriterText(kAllKinds);
    const std::wstring declaration = L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

    const struct
    {
        const char* what;
        // Null selects the writer's own indent, which is two spaces per level when flags is 0.
        // With FourSpaceIndent the root's children start at column 0 and only the next level, <M>,
        // moves in by four spaces.
        const wchar_t* indent;
        int flags;
        std::wstring expected;
    } cases[] = {
        {"default", nullptr, 0,
         declaration + L"\n<!--top-->\n<?app go?>\n" + kRootStart +
             L"\n  <E k=\"1\"/>"
             L"\n  <T>line1&#xE9;&amp;</T>"
             L"\n  <C>a\r\nb</C>"
             L"\n  <!-- note -->\n"
             L"  <![CDATA[<raw> & ]]>\n"
             L"  <?pi data?>\n"
             L"  <N>"
             L"\n    <M v=\"2\">text</M>"
             L"\n  </N>tail"
             L"\n</Root>"
             L"\n<!--after-->\n"},
        {"NoLineBreaks", nullptr, XmlWriter::NoLineBreaks,
         declaration + L"<!--top--><?app go?>" + kRootStart +
             L"<E k=\"1\"/><T>line1&#xE9;&amp;</T><C>a\r\nb</C><!-- note --><![CDATA[<raw> & ]]><?pi data?>"
             L"<N><M v=\"2\">text</M></N>tail</Root><!--after-->"},
        {"FourSpaceIndent", nullptr, XmlWriter::FourSpaceIndent,
         declaration + L"\n<!--top-->\n<?app go?>\n" + kRootStart +
             L"\n<E k=\"1\"/>"
             L"\n<T>line1&#xE9;&amp;</T>"
             L"\n<C>a\r\nb</C>"
             L"\n<!-- note -->\n"
             L"<![CDATA[<raw> & ]]>\n"
             L"<?pi data?>\n"
             L"<N>"
             L"\n    <M v=\"2\">text</M>"
             L"\n</N>tail"
             L"\n</Root>"
             L"\n<!--after-->\n"},
        {"tab indent", L"\t", 0,
         declaration + L"\n<!--top-->\n<?app go?>\n" + kRootStart +
             L"\n\t<E k=\"1\"/>"
             L"\n\t<T>line1&#xE9;&amp;</T>"
             L"\n\t<C>a\r\nb</C>"
             L"\n\t<!-- note -->\n"
             L"\t<![CDATA[<raw> & ]]>\n"
             L"\t<?pi data?>\n"
             L"\t<N>"
             L"\n\t\t<M v=\"2\">text</M>"
             L"\n\t</N>tail"
             L"\n</Root>"
             L"\n<!--after-->\n"},
    };
    for (const auto& c : cases) {
        const std::wstring written = writeToString(*document, c.indent, c.flags);
        EXPECT_EQ(written, c.expected) << c.what;
        // What was written parses again into a document that writes the same text without line
        // breaks (line breaks would add white-space text).
        const auto again = parseWriterText(written);
        if (c.flags & XmlWriter::NoLineBreaks) {
            EXPECT_EQ(writeToString(*again, nullptr, XmlWriter::NoLineBreaks), written) << c.what;
        }
    }
}

// Builds the tree through the API instead of the parser. The declaration is expected although
// nothing here adds one, and the text ends right after </Harmexa> without a line break, unlike a
// document whose last node is a comment.
TEST(XmlWriter, SettingsDocumentLayout)
{
    Document document(L"Harmexa");
    Element* root = document.getRootElement();
    Element* first = root->addElement(L"First");
    setXmlInt(first->getOrAddAttribute(L"n"), 3);
    Element* second = root->addElement(L"Second");
    setXmlText(second, L"hi");
    // Inner goes into First after Second was already added to the root. The expected text has it
    // inside First and ahead of Second, so output follows the tree and not the order of the calls.
    Element* grandchild = first->addElement(L"Inner");
    setXmlBool(grandchild->getOrAddAttribute(L"on"), true);
    root->addElement(L"Empty");

    EXPECT_EQ(writeToString(document),
              L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              L"<Harmexa>\n"
              L"  <First n=\"3\">\n"
              L"    <Inner on=\"true\"/>\n"
              L"  </First>\n"
              L"  <Second>hi</Second>\n"
              L"  <Empty/>\n"
              L"</Harmexa>");
    EXPECT_EQ(writeToString(document, nullptr, XmlWriter::NoLineBreaks),
              L"<?xml version=\"1.0\" encoding=\"UTF-8\"?><Harmexa><First n=\"3\"><Inner on=\"true\"/></First>"
              L"<Second>hi</Second><Empty/></Harmexa>");
    // Same shape as the FourSpaceIndent row of the round trip test: First, Second and Empty have
    // no indent, and Inner, one level deeper, has four spaces.
    EXPECT_EQ(writeToString(document, nullptr, XmlWriter::FourSpaceIndent),
              L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              L"<Harmexa>\n"
              L"<First n=\"3\">\n"
              L"    <Inner on=\"true\"/>\n"
              L"</First>\n"
              L"<Second>hi</Second>\n"
              L"<Empty/>\n"
              L"</Harmexa>");
    // A subtree on its own.
    EXPECT_EQ(writeToString(*first), L"\n<First n=\"3\">\n  <Inner on=\"true\"/>\n</First>");
}

// Markup characters become entities, and everything else in these strings, the tab, the line feed,
// U+00E9 and U+20AC, goes out unchanged. Only a CharRef node produces a numeric reference.
TEST(XmlWriter, EscapesExactlyTheFiveCharacters)
{
    // An element with a null parent is complete enough to be filled and written without any
    // document, and no declaration appears in front of it.
    Element element(nullptr, L"e");
    setAttributeString(element.getOrAddAttribute(L"a"), L"say \"it's\" \u00E9\t\n");
    setXmlText(&element, L"1 < 2 && 3 > 2 \u20AC");
    EXPECT_EQ(writeToString(element, nullptr, XmlWriter::NoLineBreaks),
              L"<e a=\"say &quot;it&apos;s&quot; \u00E9\t\n\">1 &lt; 2 &amp;&amp; 3 &gt; 2 \u20AC</e>");

    Element refs(nullptr, L"r");
    // The child is handed over by unique_ptr, and its constructor gets the same element as parent,
    // so both sides of the link agree. Even a plain letter is written as a reference here: 'A' is
    // 0x41 and gives &#x41;.
    refs.appendChild(std::make_unique<CharRef>(&refs, U'A'));
    refs.appendChild(std::make_unique<CharRef>(&refs, U'\u00E9'));
    // A code point above U+FFFF must come out as one reference, &#x1D11E;, and not as two
    // surrogate halves, whatever the width of wchar_t.
    refs.appendChild(std::make_unique<CharRef>(&refs, U'\U0001D11E'));
    EXPECT_EQ(writeToString(refs, nullptr, XmlWriter::NoLineBreaks), L"<r>&#x41;&#xE9;&#x1D11E;</r>");
}

// The rows fix the number format. Doubles are written in fixed notation with at most 15 decimals
// and trailing zeros removed, but at least one decimal stays: 2 gives "2.0", one third gives
// fifteen threes, 1e-20 rounds to "0.0" and 1e20 is written out in full without an exponent.
// Infinity gets no ".0" appended.
TEST(XmlWriter, SettersReplaceTheContentByOneText)
{
    const struct
    {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing. The setters take
        // a NodeContainer, which lets the same calls serve attributes and elements.
        void (*set)(NodeContainer*);
        // The float 0.1f is 0.100000001490116 when widened to double with 15 decimals, so the
        // expected "0.1" requires the float setter to use fewer digits than the double one.
        const wchar_t* text;
    } cases[] = {
        {"int min", [](NodeContainer* n) { setXmlInt(n, std::numeric_limits<int32_t>::min()); }, L"-2147483648"},
        {"uint max", [](NodeContainer* n) { setXmlUInt(n, 4294967295u); }, L"4294967295"},
        {"long", [](NodeContainer* n) { setXmlLong(n, -7); }, L"-7"},
        {"int64 min", [](NodeContainer* n) { setXmlInt64(n, std::numeric_limits<int64_t>::min()); }, L"-9223372036854775808"},
        {"uint64 max", [](NodeContainer* n) { setXmlUInt64(n, std::numeric_limits<uint64_t>::max()); }, L"18446744073709551615"},
        {"double 0.5", [](NodeContainer* n) { setXmlDouble(n, 0.5); }, L"0.5"},
        {"double 2", [](NodeContainer* n) { setXmlDouble(n, 2.0); }, L"2.0"},
        {"double 0.1", [](NodeContainer* n) { setXmlDouble(n, 0.1); }, L"0.1"},
        {"double one third", [](NodeContainer* n) { setXmlDouble(n, 1.0 / 3.0); }, L"0.333333333333333"},
        {"double -1234.5", [](NodeContainer* n) { setXmlDouble(n, -1234.5); }, L"-1234.5"},
        {"double 0", [](NodeContainer* n) { setXmlDouble(n, 0.0); }, L"0.0"},
        {"double tiny", [](NodeContainer* n) { setXmlDouble(n, 1e-20); }, L"0.0"},
        {"double 1e20", [](NodeContainer* n) { setXmlDouble(n, 1e20); }, L"100000000000000000000.0"},
        {"double infinity", [](NodeContainer* n) { setXmlDouble(n, -std::numeric_limits<double>::infinity()); }, L"-inf"},
        {"float 1.25", [](NodeContainer* n) { setXmlFloat(n, 1.25f); }, L"1.25"},
        {"float 0.1", [](NodeContainer* n) { setXmlFloat(n, 0.1f); }, L"0.1"},
        {"float 440", [](NodeContainer* n) { setXmlFloat(n, 440.0f); }, L"440.0"},
        {"bool true", [](NodeContainer* n) { setXmlBool(n, true); }, L"true"},
        {"bool false", [](NodeContainer* n) { setXmlBool(n, false); }, L"false"},
        {"text", [](NodeContainer* n) { setXmlText(n, L"a b"); }, L"a b"},
        {"string", [](NodeContainer* n) { setAttributeString(n, L""); }, L""},
    };
    for (const auto& c : cases) {
        Element element(nullptr, L"e");
        Attribute* attribute = element.getOrAddAttribute(L"v");
        // Two text children are put in first, so a setter that appended, or replaced only one of
        // them, would leave more than one child and fail the count below.
        attribute->addText(L"old");
        attribute->addText(L"older");
        c.set(attribute);
        // This must be an ASSERT, since the next line reads child 0. It also holds for the empty
        // string row: setting "" leaves one empty text node, not an attribute without children.
        ASSERT_EQ(attribute->childCount(), 1u) << c.what;
        EXPECT_TRUE(attribute->getChildren()[0]->isNodeType(TextNode)) << c.what;
        EXPECT_EQ(attribute->getRawValue(), c.text) << c.what;
    }
    // Elements take setters too.
    Element element(nullptr, L"e");
    // The child element has to disappear as well, so setting a value on an element discards its
    // whole subtree.
    element.addElement(L"child");
    setXmlInt(&element, 5);
    EXPECT_EQ(writeToString(element, nullptr, XmlWriter::NoLineBreaks), L"<e>5</e>");
    // Like infinity, a NaN must not get ".0" appended. Only the absence of a full stop is checked,
    // because the spelling and sign of a printed NaN can differ between C libraries.
    EXPECT_EQ(xmlDoubleText(std::nan("")).find(L'.'), std::wstring::npos);
}

TEST(XmlWriter, SetBoolIfTrueWritesOnlyTrue)
{
    Element element(nullptr, L"e");
    setXmlBoolIfTrue(&element, L"off", false);
    // With false the attribute is not even created, so a missing attribute is how false is stored.
    EXPECT_TRUE(element.getAttributes().empty());
    setXmlBoolIfTrue(&element, L"on", true);
    EXPECT_EQ(element.findAttribute(L"on")->getValue(), L"true");
    // false leaves an existing attribute alone.
    setXmlBoolIfTrue(&element, L"on", false);
    EXPECT_EQ(element.findAttribute(L"on")->getValue(), L"true");
}

// Three states matter: no attribute, an attribute created without text, and one with a value,
// possibly empty. The numeric and bool readXml forms return whether the attribute was there, not
// whether its text was a valid number. The string forms are stricter and also return false for
// empty or blank text.
TEST(XmlWriter, ReadersDistinguishMissingEmptyAndValues)
{
    const auto document = parseWriterText(L"<r empty=\"\" blank=\"  \" n=\" 42abc\" big=\"99999999999\" neg=\"-99999999999\""
                                    L" minus=\"-1\" huge=\"5000000000\" d=\"1.5e3\" comma=\"1,5\" t=\"true\" T=\"True\""
                                    L" one=\"1\" s=\" text \" f=\"0.1\"/>");
    Element* r = document->getRootElement();
    Element scratch(nullptr, L"s");
    Attribute* added = scratch.getOrAddAttribute(L"added");  // created, never given text

    // Missing: unchanged, and the readXml forms answer false.
    int32_t i = 9;
    EXPECT_FALSE(readXmlInt(i, r->findAttribute(L"missing")));
    readIntAttribute(i, r->findAttribute(L"missing"));
    // A literal null is accepted just like the result of a failed lookup, so callers can pass
    // findAttribute's result straight on.
    readIntAttribute(i, nullptr);
    EXPECT_EQ(i, 9);
    // Created without text: true, unchanged.
    EXPECT_TRUE(readXmlInt(i, added));
    EXPECT_EQ(i, 9);
    // Read from a file with an empty value: true, 0.
    EXPECT_TRUE(readXmlInt(i, r->findAttribute(L"empty")));
    // The 9 has become 0: empty text counts as a value and overwrites the default, unlike the two
    // cases above.
    EXPECT_EQ(i, 0);

    const struct
    {
        // Conversion skips leading blanks and stops at the first character that doesn't fit: "
        // 42abc" gives 42, "1,5" gives 1, "true" and blank text give 0. "1.5e3" is 1 as an integer
        // but 1500 as a double.
        const wchar_t* name;
        // Values out of range are clamped to the nearest limit, not wrapped. The minimum is
        // spelled -2147483647 - 1 because 2147483648 does not fit in an int literal.
        int32_t asInt;
        // "-1" wraps to 4294967295. "-99999999999" gives the same maximum because it is out of
        // range; plain wrapping would give 3079215105.
        uint32_t asUInt;
        double asDouble;
    } numbers[] = {
        {L"n", 42, 42u, 42.0},
        {L"big", 2147483647, 4294967295u, 99999999999.0},
        {L"neg", -2147483647 - 1, 4294967295u, -99999999999.0},
        {L"minus", -1, 4294967295u, -1.0},
        {L"huge", 2147483647, 4294967295u, 5000000000.0},
        {L"d", 1, 1u, 1500.0},
        {L"comma", 1, 1u, 1.0},
        {L"t", 0, 0u, 0.0},
        {L"blank", 0, 0u, 0.0},
    };
    for (const auto& n : numbers) {
        // The start values -5 and 5 appear in no row, so a reader that returned true without
        // storing anything would fail.
        int32_t vi = -5;
        uint32_t vu = 5;
        double vd = -5.0;
        float vf = -5.0f;
        EXPECT_TRUE(readXmlInt(vi, r->findAttribute(n.name)));
        EXPECT_TRUE(readXmlUInt(vu, r->findAttribute(n.name)));
        EXPECT_TRUE(readXmlDouble(vd, r->findAttribute(n.name)));
        EXPECT_TRUE(readXmlFloat(vf, r->findAttribute(n.name)));
        EXPECT_EQ(vi, n.asInt) << n.name;
        EXPECT_EQ(vu, n.asUInt) << n.name;
        EXPECT_EQ(vd, n.asDouble) << n.name;
        // The float reader must agree with rounding the double value: 99999999999 becomes
        // 99999997952 in both.
        EXPECT_EQ(vf, static_cast<float>(n.asDouble)) << n.name;
    }

    bool b = true;
    EXPECT_TRUE(readXmlBool(b, r->findAttribute(L"T")));
    // The attribute exists, so the call returns true, yet "True" with a capital reads as false.
    // "1" below is false too. b is set to true before these calls so that the change can be seen.
    EXPECT_FALSE(b);
    b = true;
    readBoolAttribute(b, r->findAttribute(L"one"));
    EXPECT_FALSE(b);
    readBoolAttribute(b, r->findAttribute(L"t"));
    EXPECT_TRUE(b);
    readBoolAttribute(b, r->findAttribute(L"empty"));
    EXPECT_FALSE(b);
    b = true;
    EXPECT_FALSE(readXmlBool(b, r->findAttribute(L"missing")));
    EXPECT_TRUE(b);

    std::wstring s = L"keep";
    EXPECT_FALSE(readXmlString(s, r->findAttribute(L"blank")));
    EXPECT_FALSE(readXmlString(s, r->findAttribute(L"empty")));
    EXPECT_FALSE(readXmlString(s, added));
    EXPECT_FALSE(readXmlString(s, r->findAttribute(L"missing")));
    EXPECT_EQ(s, L"keep");
    EXPECT_TRUE(readXmlString(s, r->findAttribute(L"s")));
    EXPECT_EQ(s, L"text");
    // The same empty attribute that readXmlString refused above does overwrite s here. Choose
    // between the two forms by whether an empty setting should replace the default.
    readStringAttribute(s, r->findAttribute(L"empty"));
    EXPECT_EQ(s, L"");
    s = L"keep";
    readStringAttribute(s, r->findAttribute(L"missing"));
    EXPECT_EQ(s, L"keep");

    QString q = QStringLiteral("keep");
    EXPECT_FALSE(readXmlQString(q, r->findAttribute(L"blank")));
    EXPECT_EQ(q, QStringLiteral("keep"));
    EXPECT_TRUE(readXmlQString(q, r->findAttribute(L"s")));
    EXPECT_EQ(q, QStringLiteral("text"));

    float f = 0;
    EXPECT_TRUE(readXmlFloat(f, r->findAttribute(L"f")));
    EXPECT_EQ(f, 0.1f);
}

// Doubles are compared within a tolerance and floats for equality. Fifteen decimals cut off digits
// of a double such as one third, whereas the text written for these floats must lead back to the
// identical value.
TEST(XmlWriter, WrittenNumbersReadBackExactly)
{
    const double doubles[] = {0.1, 1.0 / 3.0, 123456.789, -2.5e-7, 6.02214076e23, 440.0};
    for (double d : doubles) {
        Element element(nullptr, L"e");
        setXmlDouble(&element, d);
        double back = 0;
        ASSERT_TRUE(readXmlDouble(back, &element));
        // 15 decimals keep every double of settings magnitude to within its last digits.
        EXPECT_NEAR(back, d, std::abs(d) * 1e-14 + 1e-15) << d;
    }
    const float floats[] = {0.1f, 1.25f, 440.0f, -3.75f, 16000.5f};
    for (float v : floats) {
        Element element(nullptr, L"e");
        setXmlFloat(&element, v);
        float back = 0;
        ASSERT_TRUE(readXmlFloat(back, &element));
        EXPECT_EQ(back, v);
    }
}

// The count belongs to the calling thread. It rises and falls with each scope, and leaving the
// inner scope must not end the outer one.
TEST(XmlWriter, ScopedCLocaleNestsAndCountsPerThread)
{
    EXPECT_EQ(ScopedCLocale::nestingCount(), 0);
    {
        ScopedCLocale outer;
        EXPECT_EQ(ScopedCLocale::nestingCount(), 1);
        {
            ScopedCLocale inner;
            EXPECT_EQ(ScopedCLocale::nestingCount(), 2);
        }
        EXPECT_EQ(ScopedCLocale::nestingCount(), 1);
        // The new thread sees 0 while this one is at 1. Joining in the same statement makes the
        // check run while outer is still active.
        std::thread([] { EXPECT_EQ(ScopedCLocale::nestingCount(), 0); }).join();
    }
    EXPECT_EQ(ScopedCLocale::nestingCount(), 0);
    // A leave without an enter must stop at 0. If it went to -1, the enter that follows would
    // bring the count to 0 instead of 1.
    ScopedCLocale::leave();
    EXPECT_EQ(ScopedCLocale::nestingCount(), 0);
    ScopedCLocale::enter();
    EXPECT_EQ(ScopedCLocale::nestingCount(), 1);
    ScopedCLocale::leave();
    EXPECT_EQ(ScopedCLocale::nestingCount(), 0);
}

namespace
{
// Serves as a probe for the locale in effect on the calling thread: snprintf gives "1.5" in the
// "C" locale and "1,5" with a decimal comma.
std::string formatOneAndAHalf()
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", 1.5);
    return buffer;
}

// Switches the process locale for one test and puts the old one back.
class ProcessLocale
{
public:
    explicit ProcessLocale(const char* name)
    {
        const char* current = std::setlocale(LC_ALL, nullptr);
        // The name is copied because the string returned by setlocale may be overwritten by the
        // next call, which comes on the following line.
        previous = current ? current : "C";
        // When the locale is unknown, setlocale returns null and changes nothing, so ok stays
        // false and the destructor merely sets the current locale again.
        ok = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~ProcessLocale() { std::setlocale(LC_ALL, previous.c_str()); }
    bool ok = false;

private:
    std::string previous;
};
} // namespace

TEST(XmlWriter, NumbersUseAFullStopWhileTheProcessLocaleUsesADecimalComma)
{
    // Declared first so that it is destroyed last. The process locale is switched before the
    // worker starts and restored only after it has been joined, so no thread formats numbers
    // during a switch.
    ProcessLocale german("de_DE.UTF-8");
    if (!german.ok)
        GTEST_SKIP() << "de_DE.UTF-8 is not installed (scripts/install-deps.sh installs it)";
    // Shows that the comma is really in effect; without it the checks below would prove nothing.
    // Returning here is harmless because the worker thread does not exist yet.
    ASSERT_EQ(formatOneAndAHalf(), "1,5");

    // Another thread keeps formatting numbers the whole time, with and without the helpers.
    std::atomic<bool> stop{false};
    // The worker only counts its mismatches, and the main thread checks the total once at the end.
    std::atomic<int> wrongWorker{0};
    std::atomic<int> rounds{0};
    std::thread worker([&] {
        while (!stop.load()) {
            // The main thread enters and leaves ScopedCLocale all the while. If that changed the
            // locale of the whole process, this thread would sometimes see "1.5".
            if (formatOneAndAHalf() != "1,5")
                ++wrongWorker;
            Element element(nullptr, L"w");
            setXmlDouble(&element, 0.25);
            double back = 0;
            readXmlDouble(back, &element);
            if (element.getValue() != L"0.25" || back != 0.25)
                ++wrongWorker;
            ++rounds;
        }
    });

    for (int i = 0; i < 2000; ++i) {
        Element element(nullptr, L"e");
        // Even rounds call the setter inside an explicit section, odd rounds without one, where
        // the helper itself has to provide the full stop. Both must give "2.75".
        if (i % 2 == 0) {
            ScopedCLocale section;
            EXPECT_EQ(formatOneAndAHalf(), "1.5");
            {
                ScopedCLocale nested;
            }
            // The nested scope has ended, but the outer one must still hold the "C" locale.
            EXPECT_EQ(formatOneAndAHalf(), "1.5");
            setXmlDouble(&element, 2.75);
        } else {
            // The round before this one ended a section, so this also checks that the decimal
            // comma came back.
            EXPECT_EQ(formatOneAndAHalf(), "1,5");
            setXmlDouble(&element, 2.75);
        }
        EXPECT_EQ(element.getValue(), L"2.75");
        Attribute* attribute = element.getOrAddAttribute(L"f");
        setXmlFloat(attribute, 0.5f);
        EXPECT_EQ(attribute->getValue(), L"0.5");
        float f = 0;
        readXmlFloat(f, attribute);
        EXPECT_EQ(f, 0.5f);
        // "1,5" is not a number with a decimal comma in a settings document.
        double d = 0;
        setXmlText(attribute, L"1,5");
        readXmlDouble(d, attribute);
        EXPECT_EQ(d, 1.0);
    }
    // Waits until the worker has finished at least 100 rounds, so the result never rests on a
    // thread that hardly ran.
    while (rounds.load() < 100)
        std::this_thread::yield();
    stop = true;
    worker.join();
    EXPECT_EQ(wrongWorker.load(), 0);
    EXPECT_EQ(formatOneAndAHalf(), "1,5");
}
