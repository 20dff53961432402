// Element-by-element conversion of XML documents.
#include "foundation/XMLConverter.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlParser.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <set>

namespace XMLConverterTesting
{
using AdvXMLParser::Element;

// Converts a text through the converter and answers the compact result without the declaration.
std::wstring convertText(XMLConverter& converter, const std::wstring& source)
{
    AdvXMLParser::Parser parser;
    std::unique_ptr<AdvXMLParser::Document> document = parser.parse(source);
    converter.writerFlags = 1;  // no line breaks: easier to compare
    converter.convert(document->getRootElement());
    const std::wstring& text = converter.outputText();
    const std::size_t end = text.find(L"?>");
    return end == std::wstring::npos ? text : text.substr(end + 2);
}

class SkippingConverter : public XMLConverter
{
public:
    Element* createOutputElement(Element* source, Element* parent) override
    {
        return skipped.count(source->getName()) ? nullptr : XMLConverter::createOutputElement(source, parent);
    }
    std::set<std::wstring> skipped;
};

class NoAttributesOn : public XMLConverter
{
public:
    void chooseContent(Element* source, Element*, bool&, bool& copyAttributes) override
    {
        if (source->getName() == element)
            copyAttributes = false;
    }
    std::wstring element;
};

class UpperCaseTexts : public XMLConverter
{
public:
    void convertText(std::wstring& text) override
    {
        for (wchar_t& c : text)
            c = wchar_t(towupper(wint_t(c)));
    }
};

TEST(XMLConverter, DefaultConversionCopiesElementsAttributesAndTexts)
{
    const struct
    {
        const wchar_t* source;
        const wchar_t* expected;
    } cases[] = {
        // indentation between elements goes, comments and processing instructions are dropped
        {L"<a x=\"1\" y=\"two\">\n  <b>text</b>\n  <!-- note -->\n  <?pi data?>\n  <c/>\n</a>",
         L"<a x=\"1\" y=\"two\"><b>text</b><c/></a>"},
        // a text with a letter keeps its blanks; a blank-only text is dropped
        {L"<a><b>  word  </b><c>   \n\t </c></a>", L"<a><b>  word  </b><c/></a>"},
        // character data sections are dropped
        {L"<a><b><![CDATA[raw <stuff>]]></b></a>", L"<a><b/></a>"},
        // references are copied as what they stand for and escaped again on output
        {L"<a><b>x &amp; y</b></a>", L"<a><b>x &amp; y</b></a>"},
        // nested elements keep their order
        {L"<r><p><q k=\"v\"/></p><p/></r>", L"<r><p><q k=\"v\"/></p><p/></r>"},
    };
    for (const auto& c : cases) {
        XMLConverter converter;
        EXPECT_EQ(convertText(converter, c.source), c.expected) << QString::fromWCharArray(c.source).toStdString();
        EXPECT_TRUE(converter.converting);
        EXPECT_EQ(converter.outputRoot, converter.outputDocument()->getRootElement());
    }
}

TEST(XMLConverter, WordBetweenEscapedAngleBracketsIsTrimmedAndNotConverted)
{
    UpperCaseTexts converter;
    EXPECT_EQ(convertText(converter, L"<a><b>say &lt; tag &gt; now</b></a>"),
              L"<a><b>SAY &lt;tag&gt; NOW</b></a>");
}

TEST(XMLConverter, SubclassStepsSkipSubtreesAndAttributes)
{
    SkippingConverter skipping;
    skipping.skipped = {L"secret"};
    EXPECT_EQ(convertText(skipping, L"<a><secret k=\"1\"><inner>x</inner></secret><b>y</b></a>"), L"<a><b>y</b></a>");

    NoAttributesOn stripping;
    stripping.element = L"b";
    EXPECT_EQ(convertText(stripping, L"<a k=\"1\"><b k=\"2\"><c k=\"3\">t</c></b></a>"),
              L"<a k=\"1\"><b><c k=\"3\">t</c></b></a>");
}

TEST(XMLConverter, ConvertFileWritesUtf8WithByteOrderMarkOnlyWhenGivenAPath)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("in.xml"));
    {
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<report>\n  <item name=\"\xC3\xA9t\xC3\xA9\">v</item>\n</report>\n");
    }
    const QString output = dir.filePath(QStringLiteral("sub/folder/out.xml"));
    XMLConverter converter;
    converter.convertFile(source.toStdWString(), output.toStdWString());
    QFile written(output);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_TRUE(bytes.contains("<item name=\"\xC3\xA9t\xC3\xA9\">v</item>"));

    // With an empty output path nothing is written and no folder is made.
    XMLConverter inMemory;
    inMemory.convertFile(source.toStdWString(), std::wstring());
    EXPECT_NE(inMemory.outputText().find(L"<item"), std::wstring::npos);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("in.xml"), QStringLiteral("sub")}));

    // A missing source converts nothing and writes nothing.
    XMLConverter missing;
    missing.convertFile(dir.filePath(QStringLiteral("absent.xml")).toStdWString(),
                        dir.filePath(QStringLiteral("never.xml")).toStdWString());
    EXPECT_FALSE(missing.converting);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("never.xml"))));
}

TEST(XMLConverter, CompactOutputAndIndentChooseTheIndentationUnit)
{
    struct Compact : XMLConverter
    {
        bool compactOutput() override { return true; }
    };
    const std::wstring source = L"<a><b><c/></b></a>";
    AdvXMLParser::Parser parser;
    auto document = parser.parse(source);

    XMLConverter standard;
    standard.convert(document->getRootElement());
    EXPECT_NE(standard.outputText().find(L"\n    <c/>"), std::wstring::npos);

    XMLConverter tabbed;
    tabbed.indent = L"\t";
    tabbed.convert(document->getRootElement());
    EXPECT_NE(tabbed.outputText().find(L"\n\t\t<c/>"), std::wstring::npos);

    Compact compact;
    compact.indent = L"\t";
    compact.convert(document->getRootElement());
    EXPECT_NE(compact.outputText().find(L"\n<c/>"), std::wstring::npos);
}

} // namespace XMLConverterTesting
