// The parser: what it builds from valid documents, and the code and position of every refusal.
#include "foundation/XmlParser.h"
#include "foundation/XmlWriter.h"

#include <gtest/gtest.h>

using namespace AdvXMLParser;

namespace
{
std::unique_ptr<Document> parseParserText(const std::wstring& text)
{
    Parser parser;
    return parser.parse(text);
}

struct Malformed
{
    const char* what;
    std::wstring text;
    int code;
    int line;
    int column;
    int offset;
};

std::wstring nested(int depth)
{
    std::wstring text;
    for (int i = 0; i < depth; ++i)
        text += L"<a>";
    for (int i = 0; i < depth; ++i)
        text += L"</a>";
    return text;
}
} // namespace

TEST(XmlParser, MalformedInputsGiveTheirCodeAndPosition)
{
    // Columns on line 1 start at 1, on later lines at 0; the offset counts one past the end once
    // the end has been read.
    const Malformed cases[] = {
        {"byte-order mark first", L"\uFEFF<a/>", 16, 1, 1, 0},
        {"white space before the declaration", L" <?xml version=\"1.0\"?><a/>", 25, 1, 7, 6},
        {"document type declaration", L"<!DOCTYPE a><a/>", 10, 1, 2, 1},
        {"unknown entity", L"<a>&foo;</a>", 9, 1, 9, 8},
        {"entity without semicolon", L"<a>&amp</a>", 6, 1, 9, 8},
        {"ampersand alone", L"<a>& b</a>", 6, 1, 5, 4},
        {"reference to character 1", L"<a>&#1;</a>", 2, 1, 8, 7},
        {"reference to character 0", L"<a>&#x0;</a>", 2, 1, 9, 8},
        {"reference beyond the last code point", L"<a>&#x110000;</a>", 2, 1, 14, 13},
        {"hexadecimal reference with capital X", L"<a>&#X41;</a>", 8, 1, 7, 6},
        {"hexadecimal reference without digits", L"<a>&#x;</a>", 7, 1, 8, 7},
        {"character reference without semicolon", L"<a>&#65 </a>", 6, 1, 9, 8},
        {"second root element", L"<a/><b/>", 44, 1, 6, 5},
        {"text after the root", L"<a/>x", 44, 1, 6, 5},
        {"truncated after text and line feed", L"<a>x\n", 1, 2, 0, 6},
        {"truncated attribute value", L"<a b=\"1", 1, 1, 8, 8},
        {"truncated start tag", L"<a", 12, 1, 3, 3},
        {"empty text", L"", 16, 1, 1, 1},
        {"only a comment", L"<!-- c -->", 16, 1, 11, 11},
        {"end tag of another name", L"<a></b>", 13, 1, 7, 6},
        {"end tag not closed", L"<a></a x>", 12, 1, 9, 8},
        {"end tag without name", L"<a></ a>", 10, 1, 6, 5},
        {"less-than sign in an attribute value", L"<a b='<'/>", 5, 1, 8, 7},
        {"attribute without equal sign", L"<a b c/>", 3, 1, 7, 6},
        {"attribute value without quote", L"<a b=1/>", 4, 1, 6, 5},
        {"start tag not closed", L"<a b='1' ?>", 12, 1, 11, 10},
        {"slash not followed by greater-than", L"<a/ >", 11, 1, 5, 4},
        {"less-than sign followed by a blank", L"<a>< b/></a>", 10, 1, 5, 4},
        {"]]> in content", L"<a>]]></a>", 15, 1, 7, 6},
        {"control character in content", L"<a>\x01</a>", 2, 1, 5, 4},
        {"control character in an attribute value", L"<a b='\x02'/>", 2, 1, 8, 7},
        {"double hyphen inside a comment", L"<a><!-- x -- y --></a>", 23, 1, 14, 13},
        {"comment never closed", L"<a><!-- x", 2, 1, 10, 10},
        {"CDATA never closed", L"<a><![CDATA[x]]", 2, 1, 16, 16},
        {"processing instruction never closed", L"<a><?p x", 2, 1, 9, 9},
        {"processing instruction without target", L"<a><? p?></a>", 24, 1, 6, 5},
        {"processing instruction named XmL", L"<a><?XmL x?></a>", 25, 1, 9, 8},
        {"second declaration", L"<?xml version=\"1.0\"?><?xml version=\"1.0\"?><a/>", 25, 1, 27, 26},
        {"declaration without version", L"<?xml encoding=\"UTF-8\"?><a/>", 17, 1, 7, 6},
        {"empty version", L"<?xml version=\"\"?><a/>", 17, 1, 16, 15},
        {"version without equal sign", L"<?xml version \"1.0\"?><a/>", 3, 1, 16, 15},
        {"declaration not closed", L"<?xml version=\"1.0\" ?<a/>", 18, 1, 21, 20},
        {"encoding without quote", L"<?xml version=\"1.0\" encoding=UTF-8?><a/>", 19, 1, 31, 30},
        {"encoding starting with a digit", L"<?xml version=\"1.0\" encoding=\"8bit\"?><a/>", 20, 1, 32, 31},
        {"standalone without quote", L"<?xml version=\"1.0\" standalone=yes?><a/>", 21, 1, 33, 32},
        {"standalone maybe", L"<?xml version=\"1.0\" standalone=\"maybe\"?><a/>", 22, 1, 33, 32},
        {"U+0000 inside content", std::wstring(L"<a>x\0</a>", 9), 1, 1, 6, 5},
        {"CR LF counts as one line break", L"<a>\r\n<b>\r\n</a>", 13, 3, 3, 13},
        {"lone CR counts as a line break", L"<a>\r<b>\r</a>", 13, 3, 3, 11},
        {"nesting one level too deep", nested(Parser::kMaxDepth + 1), ParsingException::kTooDeep, 1,
         3 * Parser::kMaxDepth + 3, 3 * Parser::kMaxDepth + 2},
    };
    Parser parser;
    for (const Malformed& c : cases) {
        try {
            parser.parse(c.text);
            ADD_FAILURE() << c.what << ": parsed";
        } catch (const ParsingException& e) {
            EXPECT_EQ(e.getCode(), c.code) << c.what << ": " << e.what();
            EXPECT_EQ(e.getLine(), c.line) << c.what;
            EXPECT_EQ(e.getColumn(), c.column) << c.what;
            EXPECT_EQ(e.getOffset(), c.offset) << c.what;
            EXPECT_STREQ(e.getErrorMessage(), ParsingException::messageOf(c.code));
        }
    }
}

TEST(XmlParser, VeryDeepNestingIsRefusedWithoutOverflowingTheStack)
{
    Parser parser;
    EXPECT_NO_THROW(parser.parse(nested(Parser::kMaxDepth)));
    std::wstring deep;
    for (int i = 0; i < 200000; ++i)
        deep += L"<a b='1'>";
    try {
        parser.parse(deep);
        FAIL() << "parsed";
    } catch (const ParsingException& e) {
        EXPECT_EQ(e.getCode(), ParsingException::kTooDeep);
    }
}

// An element may carry up to the bound of attributes; one more is refused where it starts.
TEST(XmlParser, AnElementWithMoreAttributesThanTheBoundIsRefused)
{
    auto element = [](int count) {
        std::wstring text = L"<a";
        for (int i = 0; i < count; ++i)
            text += L" b" + std::to_wstring(i) + L"='1'";
        return text + L"/>";
    };
    Parser parser;
    const auto document = parser.parse(element(Parser::kMaxAttributes));
    EXPECT_EQ(document->getRootElement()->getAttributes().size(), static_cast<std::size_t>(Parser::kMaxAttributes));
    const std::wstring tooMany = element(Parser::kMaxAttributes + 1);
    try {
        parser.parse(tooMany);
        FAIL() << "parsed";
    } catch (const ParsingException& e) {
        EXPECT_EQ(e.getCode(), ParsingException::kTooManyAttributes);
        EXPECT_EQ(tooMany.compare(static_cast<std::size_t>(e.getOffset()) - 6, 6, L"b32768"), 0) << e.getOffset();
        EXPECT_STREQ(e.getErrorMessage(), L"An element has too many attributes");
    }
}

// A document may reach each total; one more element, one more attribute or one more character is
// refused with the parser's reason.
TEST(XmlParser, DocumentsOverTheTotalsAreRefused)
{
    // count elements of attributes each under one root.
    const auto elements = [](int count, int attributes) {
        std::wstring text = L"<a>";
        std::wstring attributeText;
        for (int i = 0; i < attributes; ++i)
            attributeText += L" b" + std::to_wstring(i) + L"='1'";
        for (int i = 0; i < count; ++i)
            text += L"<c" + attributeText + L"/>";
        return text + L"</a>";
    };
    const int perElement = Parser::kMaxAttributes;
    const int fullElements = Parser::kMaxTotalAttributes / perElement;
    ASSERT_EQ(fullElements * perElement, Parser::kMaxTotalAttributes);
    const std::wstring fullAttributes = elements(fullElements, perElement);
    std::wstring oneAttributeMore = fullAttributes;
    oneAttributeMore.insert(oneAttributeMore.size() - 4, L"<c b='1'/>");
    std::wstring longest = L"<a/>";
    longest.resize(static_cast<std::size_t>(Parser::kMaxCharacters), L' ');
    const struct
    {
        const char* what;
        std::wstring text;
        int code; // 0: parses
    } cases[] = {
        {"as many elements as the bound", elements(Parser::kMaxElements - 1, 0), 0},
        {"one element more", elements(Parser::kMaxElements, 0), ParsingException::kTooManyElements},
        {"as many attributes as the bound", fullAttributes, 0},
        {"one attribute more", oneAttributeMore, ParsingException::kTooManyAttributesInAll},
        {"as many characters as the bound", longest, 0},
        {"one character more", longest + L" ", ParsingException::kTooLong},
    };
    Parser parser;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            parser.parse(c.text);
            EXPECT_EQ(c.code, 0) << "parsed";
        } catch (const ParsingException& e) {
            EXPECT_EQ(e.getCode(), c.code) << e.what();
        }
    }
    EXPECT_STREQ(ParsingException::messageOf(ParsingException::kTooManyElements), L"The document has too many elements");
    EXPECT_STREQ(ParsingException::messageOf(ParsingException::kTooManyAttributesInAll),
                 L"The document has too many attributes");
    EXPECT_STREQ(ParsingException::messageOf(ParsingException::kTooLong), L"The document is too long");
}

TEST(XmlParser, MessageTable)
{
    EXPECT_STREQ(ParsingException::messageOf(0), L"No error");
    EXPECT_STREQ(ParsingException::messageOf(2), L"Unlegal character");
    EXPECT_STREQ(ParsingException::messageOf(22), L"Invalid standalone value. Must be 'yes' or 'no'");
    EXPECT_STREQ(ParsingException::messageOf(30), L"'|' is expected here");
    EXPECT_STREQ(ParsingException::messageOf(38), L"Invalid ENTITY declatation");
    EXPECT_STREQ(ParsingException::messageOf(44), L"Unexpected data after the root element");
    EXPECT_STREQ(ParsingException(13, 1, 1, 0).what(), "The end tag has not the same name as the start tag");
    EXPECT_STREQ(ParsingException::messageOf(-1), L"");
    EXPECT_STREQ(ParsingException::messageOf(ParsingException::kCodeCount), L"");
}

TEST(XmlParser, DeclarationIsRecordedAndOptional)
{
    auto document = parseParserText(L"<?xml version='1.0'?><a/>");
    EXPECT_EQ(document->getVersion(), L"1.0");
    EXPECT_EQ(document->getEncoding(), L"UTF-8");

    document = parseParserText(L"<?xml version=\"1.1\" encoding = 'latin-1' standalone=\"no\" ?>\n<a/>");
    EXPECT_EQ(document->getVersion(), L"1.1");
    EXPECT_EQ(document->getEncoding(), L"latin-1");
    EXPECT_NE(document->getRootElement(), nullptr);

    document = parseParserText(L"<a/>");
    EXPECT_EQ(document->getVersion(), L"1.0");
    ASSERT_EQ(document->childCount(), 1u);
}

TEST(XmlParser, MiscBeforeAndAfterTheRootIsKept)
{
    const auto document = parseParserText(L"<!--a--> <?p d?>\n<r/>\n<!--b--><?q?> ");
    const NodeList& c = document->getChildren();
    ASSERT_EQ(c.size(), 5u);
    EXPECT_TRUE(c[0]->isNodeType(CommentNode));
    EXPECT_TRUE(c[1]->isNodeType(PiNode));
    EXPECT_EQ(c[2].get(), document->getRootElement());
    EXPECT_EQ(c[3]->getValue(), L"b");
    EXPECT_EQ(c[4]->getName(), L"q");
    EXPECT_EQ(c[4]->getValue(), L"");
    EXPECT_EQ(document->getRootElement()->getParent(), document.get());
}

TEST(XmlParser, AttributesKeepTheirChildrenAndOrder)
{
    const auto document = parseParserText(L"<a e=\"\" m='x&amp;y' d=\"1\" d=\"2\" q='say \"hi\"' s=\" \t\r\n\"/>");
    Element* root = document->getRootElement();
    const AttributeList& attributes = root->getAttributes();
    ASSERT_EQ(attributes.size(), 6u);

    Attribute* empty = root->findAttribute(L"e");
    ASSERT_EQ(empty->childCount(), 1u);
    EXPECT_TRUE(empty->getChildren()[0]->isNodeType(TextNode));
    EXPECT_FALSE(empty->isEmpty());
    EXPECT_EQ(empty->getValue(), L"");

    Attribute* mixed = root->findAttribute(L"m");
    ASSERT_EQ(mixed->childCount(), 3u);
    EXPECT_TRUE(mixed->getChildren()[0]->isNodeType(TextNode));
    EXPECT_TRUE(mixed->getChildren()[1]->isNodeType(ReferenceNode));
    EXPECT_TRUE(mixed->getChildren()[2]->isNodeType(TextNode));
    EXPECT_EQ(mixed->getValue(), L"x&y");

    // Repeated names are all stored; lookups answer the first.
    EXPECT_EQ(attributes[2]->getValue(), L"1");
    EXPECT_EQ(attributes[3]->getValue(), L"2");
    EXPECT_EQ(root->findAttribute(L"d"), attributes[2].get());
    EXPECT_EQ(root->findAttribute(L"q")->getValue(), L"say \"hi\"");
    // White space and line breaks stay raw in the value's text; the value is trimmed.
    EXPECT_EQ(root->findAttribute(L"s")->getRawValue(), L" \t\r\n");
    EXPECT_EQ(root->findAttribute(L"s")->getValue(), L"");
    EXPECT_EQ(attributes[0]->getParent(), root);
}

TEST(XmlParser, XmlSpacePreserveAppliesToItsElementOnly)
{
    const auto document = parseParserText(L"<a xml:space=\"preserve\"> x <b> y </b></a>");
    Element* a = document->getRootElement();
    EXPECT_TRUE(a->getPreserveSpace());
    EXPECT_EQ(a->getValue(), L" x y");
    EXPECT_FALSE(a->findChildElement(L"b")->getPreserveSpace());
    EXPECT_EQ(a->findChildElement(L"b")->getValue(), L"y");

    // A later xml:space decides again.
    EXPECT_FALSE(parseParserText(L"<a xml:space='preserve' xml:space='default'/>")->getRootElement()->getPreserveSpace());
}

TEST(XmlParser, TextKeepsCarriageReturnsAndReferencesResolve)
{
    const auto document = parseParserText(L"<a>one\r\ntwo&#65;&#x41;&#x1D11E;&lt;</a>");
    Element* a = document->getRootElement();
    EXPECT_EQ(a->getValue(), L"one\r\ntwoAA\U0001D11E<");
    const NodeList& c = a->getChildren();
    EXPECT_EQ(c[0]->getValue(), L"one\r\ntwo");
    EXPECT_EQ(static_cast<const CharRef*>(c[1].get())->getCharValue(), U'A');
    EXPECT_EQ(static_cast<const CharRef*>(c[3].get())->getCharValue(), U'A');
    EXPECT_EQ(static_cast<const CharRef*>(c[5].get())->getCharValue(), U'\U0001D11E');
}

TEST(XmlParser, ElementsRecordWhereTheirStartTagBegins)
{
    const auto document = parseParserText(L"<a>\n  <b/>\r\n<c/></a>");
    Element* a = document->getRootElement();
    EXPECT_EQ(a->getStartLine(), 1);
    EXPECT_EQ(a->getStartColumn(), 1);
    EXPECT_EQ(a->getStartOffset(), 0);
    Element* b = a->findChildElement(L"b");
    EXPECT_EQ(b->getStartLine(), 2);
    EXPECT_EQ(b->getStartColumn(), 2);
    EXPECT_EQ(b->getStartOffset(), 6);
    Element* c = a->findChildElement(L"c");
    EXPECT_EQ(c->getStartLine(), 3);
    EXPECT_EQ(c->getStartColumn(), 0);
    EXPECT_EQ(c->getStartOffset(), 12);
}

TEST(XmlParser, NamesAllowLatin1LettersAfterTheFirstCharacter)
{
    const auto document = parseParserText(L"<_Gr\u00F6\u00DFe.x-1:y\u00B7 b\u00E4=\"1\"/>");
    EXPECT_EQ(document->getRootElement()->getName(), L"_Gr\u00F6\u00DFe.x-1:y\u00B7");
    EXPECT_EQ(document->getRootElement()->findAttribute(L"b\u00E4")->getValue(), L"1");
    EXPECT_THROW(parseParserText(L"<\u00E4/>"), ParsingException);
    EXPECT_THROW(parseParserText(L"<a \u00E4b=\"1\"/>"), ParsingException);
}

TEST(XmlParser, OneParserParsesSeveralTexts)
{
    Parser parser;
    EXPECT_THROW(parser.parse(L"<a>"), ParsingException);
    const auto document = parser.parse(L"<b>t</b>");
    EXPECT_EQ(document->getRootElement()->getValue(), L"t");
    // The length bounds the text: no terminating zero is needed.
    const wchar_t text[] = {L'<', L'c', L'/', L'>', L'<'};
    EXPECT_EQ(parser.parse(text, 4)->getRootElement()->getName(), L"c");
}
