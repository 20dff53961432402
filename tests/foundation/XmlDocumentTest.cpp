// The document model: lookups, value rules, null nodes and deep copies.
#include "foundation/XmlDocument.h"
#include "foundation/XmlParser.h"
#include "foundation/XmlWriter.h"

#include <gtest/gtest.h>

using namespace AdvXMLParser;

namespace
{
std::unique_ptr<Document> parseDocText(const std::wstring& text)
{
    Parser parser;
    return parser.parse(text);
}

void expectNullNodesUntouched()
{
    for (NodeContainer* n : {static_cast<NodeContainer*>(&nullElement()), static_cast<NodeContainer*>(&nullAttribute())}) {
        EXPECT_TRUE(n->getChildren().empty());
        EXPECT_TRUE(n->isEmpty());
        EXPECT_TRUE(n->getValue().empty());
        EXPECT_TRUE(n->getName().empty());
    }
    EXPECT_TRUE(nullElement().getAttributes().empty());
    EXPECT_FALSE(nullElement().getPreserveSpace());
    EXPECT_EQ(nullElement().getStartLine(), 0);
    EXPECT_EQ(nullElement().getParent(), &nullElement());
    EXPECT_EQ(nullAttribute().getParent(), &nullElement());
    EXPECT_TRUE(nullComment().getText().empty());
    EXPECT_EQ(nullComment().getName(), L"#comment");
    EXPECT_TRUE(nullPi().getData().empty());
    EXPECT_TRUE(nullPi().getName().empty());
    EXPECT_EQ(nullCData().getName(), L"#cdata-section");
}
} // namespace

TEST(XmlDocument, FindChildCountsOnlyMatchingNameAndType)
{
    Element parent(nullptr, L"P");
    parent.appendChild(std::make_unique<Comment>(&parent, L"x"));
    Element* a0 = parent.addElement(L"A");
    parent.addElement(L"B");
    Element* a1 = parent.addElement(L"A");

    EXPECT_EQ(parent.findChild(L"#comment", 0, ElementNode), &nullElement());
    EXPECT_TRUE(parent.findChild(L"#comment", 0, CommentNode)->isNodeType(CommentNode));
    EXPECT_EQ(parent.findChild(L"A", 0, ElementNode), a0);
    EXPECT_EQ(parent.findChild(L"A", 1, ElementNode), a1);
    EXPECT_EQ(parent.findChild(L"A", 2, ElementNode), &nullElement());
    EXPECT_EQ(parent.findChild(L"a", 0, ElementNode), &nullElement());  // case-sensitive
    EXPECT_EQ(parent.findChildElement(L"B"), parent.getChildren()[2].get());
}

TEST(XmlDocument, GetOrAddElementAppendsUpToTheIndex)
{
    Element parent(nullptr, L"P");
    Element* second = parent.getOrAddElement(L"X", 1);
    ASSERT_EQ(parent.childCount(), 2u);
    EXPECT_EQ(parent.getChildren()[1].get(), second);
    EXPECT_EQ(second->getParent(), &parent);
    EXPECT_EQ(parent.getOrAddElement(L"X", 1), second);
    EXPECT_EQ(parent.childCount(), 2u);
    Element* third = parent.getOrAddElement(L"X", 2);
    EXPECT_EQ(parent.childCount(), 3u);
    EXPECT_EQ(parent.getOrAddElement(L"X", 2), third);
}

TEST(XmlDocument, ValuesFollowTheWhiteSpaceRules)
{
    Element element(nullptr, L"E");
    element.addText(L" \n two  words\n ");
    EXPECT_EQ(element.getValue(), L"two  words");
    EXPECT_EQ(element.getRawValue(), L" \n two  words\n ");
    element.setPreserveSpace(true);
    EXPECT_EQ(element.getValue(), L" \n two  words\n ");

    Document document(L"R");
    document.getRootElement()->addText(L" \n two  words\n ");
    EXPECT_EQ(document.getValue(), L"two words");
    EXPECT_TRUE(document.getRawValue().empty());

    // Adjacent texts are separate nodes; the value concatenates them.
    Element twoTexts(nullptr, L"T");
    twoTexts.addText(L"ab");
    twoTexts.addText(L"cd");
    EXPECT_EQ(twoTexts.childCount(), 2u);
    EXPECT_EQ(twoTexts.getValue(), L"abcd");

    // Child elements contribute their own trimmed value; comments and CDATA their text.
    const auto parsed = parseDocText(L"<r> a <c> b </c><!--c--><![CDATA[ d ]]> </r>");
    EXPECT_EQ(parsed->getRootElement()->getValue(), L"a bc d");
}

TEST(XmlDocument, AttributeValuesAreTrimmedAndReferencesCount)
{
    Element element(nullptr, L"E");
    Attribute* digit = element.getOrAddAttribute(L"n");
    digit->addText(L" 7 ");
    EXPECT_EQ(digit->getValue(), L"7");
    EXPECT_EQ(element.getOrAddAttribute(L"n"), digit);
    EXPECT_EQ(element.getAttributes().size(), 1u);

    Attribute* mixed = element.getOrAddAttribute(L"m");
    mixed->addText(L"x");
    auto amp = std::make_unique<EntityRef>(mixed, L"amp");
    ASSERT_TRUE(amp->resolve());
    mixed->appendChild(std::move(amp));
    mixed->addText(L"y");
    EXPECT_EQ(mixed->getValue(), L"x&y");
    EXPECT_EQ(mixed->getRawValue(), L"x&y");
    EXPECT_EQ(element.findAttribute(L"m"), mixed);
    EXPECT_EQ(element.findAttribute(L"missing"), &nullAttribute());

    EntityRef unknown(nullptr, L"nbsp");
    EXPECT_FALSE(unknown.resolve());
    EXPECT_TRUE(unknown.getValue().empty());
}

TEST(XmlDocument, LookupsOnMissingNodesChainThroughNullNodes)
{
    const auto document = parseDocText(L"<Root><Options a=\"1\"/></Root>");
    Element* root = document->getRootElement();

    Attribute* attribute = root->findChildElement(L"Missing")->findChildElement(L"Deeper")->findAttribute(L"x");
    EXPECT_EQ(attribute, &nullAttribute());
    EXPECT_TRUE(attribute->isNull());
    EXPECT_TRUE(attribute->isEmpty());
    EXPECT_TRUE(attribute->getValue().empty());
    EXPECT_EQ(root->findChild(L"Missing", 0, ElementNode)->getParent(), &nullElement());
    EXPECT_EQ(root->findChildElement(L"Options")->findAttribute(L"a")->getValue(), L"1");
    EXPECT_EQ(nullElement().findChild(L"x", 0, ElementNode), &nullElement());
    EXPECT_FALSE(root->isNull());
}

TEST(XmlDocument, WritingIntoAMissingElementNeverChangesTheNullNodes)
{
    const auto document = parseDocText(L"<Root/>");
    Element* missing = document->getRootElement()->findChildElement(L"Missing");
    ASSERT_TRUE(missing->isNull());

    // Everything a record writer might do to what it believes is its element.
    EXPECT_EQ(missing->getOrAddElement(L"Child", 3), &nullElement());
    EXPECT_EQ(missing->addElement(L"Child"), &nullElement());
    Attribute* attribute = missing->getOrAddAttribute(L"a");
    EXPECT_EQ(attribute, &nullAttribute());
    setXmlInt(attribute, 5);
    setXmlText(missing, L"text");
    setXmlBool(missing->getOrAddAttribute(L"b"), true);
    setXmlBoolIfTrue(missing, L"c", true);
    setXmlDouble(&nullAttribute(), 0.5);
    attribute->addText(L"x");
    missing->addText(L"x");
    missing->appendChild(std::make_unique<Comment>(missing, L"c"));
    missing->appendAttribute(std::make_unique<Attribute>(missing, L"d"));
    missing->setPreserveSpace(true);
    missing->setStartPosition(3, 4, 5);
    missing->clearChildren();
    missing->removeFromParent();
    nullAttribute().removeFromParent();
    nullComment().removeFromParent();
    Document().cloneChildrenInto(missing);

    expectNullNodesUntouched();
    // The document itself is untouched too.
    EXPECT_EQ(writeToString(*document, nullptr, XmlWriter::NoLineBreaks), L"<?xml version=\"1.0\" encoding=\"UTF-8\"?><Root/>");
}

TEST(XmlDocument, RemoveFromParentDetachesChildrenButNotAttributes)
{
    Document document(L"Root");
    Element* root = document.getRootElement();
    Element* a = root->addElement(L"A");
    root->addElement(L"B");
    Attribute* attribute = root->getOrAddAttribute(L"x");
    attribute->removeFromParent();
    EXPECT_EQ(root->getAttributes().size(), 1u);
    a->removeFromParent();
    ASSERT_EQ(root->childCount(), 1u);
    EXPECT_EQ(root->getChildren()[0]->getName(), L"B");

    // The document forgets a root that goes, rather than keep a dangling pointer.
    root->removeFromParent();
    EXPECT_EQ(document.getRootElement(), nullptr);
    EXPECT_EQ(document.getReleaseVersion(), 0);
    Document other(L"R");
    other.clearChildren();
    EXPECT_EQ(other.getRootElement(), nullptr);
}

TEST(XmlDocument, DocumentWithRootName)
{
    Document document(L"Harmexa");
    ASSERT_EQ(document.childCount(), 1u);
    Element* root = document.getRootElement();
    EXPECT_EQ(document.getChildren()[0].get(), root);
    EXPECT_EQ(root->getParent(), &document);
    EXPECT_EQ(document.getParent(), &nullElement());
    EXPECT_EQ(document.getName(), L"#document");
    EXPECT_EQ(document.getVersion(), L"1.0");
    EXPECT_EQ(document.getEncoding(), L"UTF-8");
    EXPECT_EQ(Document().getRootElement(), nullptr);
}

TEST(XmlDocument, ReleaseVersionIsTheIntegerOfTheRootAttribute)
{
    const struct
    {
        const wchar_t* text;
        int expected;
    } cases[] = {
        {L"<H releaseVersion=\"7\"/>", 7},
        {L"<H releaseVersion=\" 12abc\"/>", 12},
        {L"<H releaseVersion=\"-3\"/>", -3},
        {L"<H releaseVersion=\"seven\"/>", 0},
        {L"<H releaseVersion=\"\"/>", 0},
        {L"<H build=\"8802\"/>", 0},
        {L"<H releaseVersion=\"99999999999\"/>", 2147483647},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseDocText(c.text)->getReleaseVersion(), c.expected) << c.text;
}

TEST(XmlDocument, NodeTypesAndNames)
{
    const auto document = parseDocText(L"<r a=\"1\">t&amp;&#65;<!--c--><![CDATA[d]]><?p q?></r>");
    Element* root = document->getRootElement();
    EXPECT_TRUE(document->isNodeType(DocumentNode));
    EXPECT_TRUE(root->isNodeType(ElementNode));
    EXPECT_TRUE(root->findAttribute(L"a")->isNodeType(AttributeNode));
    const NodeList& c = root->getChildren();
    // An empty text is flushed before every reference and markup that follows another one.
    const struct
    {
        int type;
        const wchar_t* name;
        const wchar_t* value;
    } expected[] = {
        {TextNode, L"#text", L"t"}, {ReferenceNode, L"amp", L"&"}, {TextNode, L"#text", L""},
        {ReferenceNode, L"", L"A"}, {TextNode, L"#text", L""}, {CommentNode, L"#comment", L"c"},
        {TextNode, L"#text", L""}, {CDataNode, L"#cdata-section", L"d"}, {TextNode, L"#text", L""},
        {PiNode, L"p", L"q"}, {TextNode, L"#text", L""},
    };
    ASSERT_EQ(c.size(), std::size(expected));
    for (std::size_t i = 0; i < c.size(); ++i) {
        EXPECT_TRUE(c[i]->isNodeType(expected[i].type)) << i;
        EXPECT_FALSE(c[i]->isNodeType(6)) << i;
        EXPECT_EQ(c[i]->getName(), expected[i].name) << i;
        EXPECT_EQ(c[i]->getValue(), expected[i].value) << i;
        EXPECT_FALSE(c[i]->isEmpty()) << i;
        EXPECT_EQ(c[i]->getParent(), root) << i;
    }
}

TEST(XmlDocument, CloneCopiesDeeplyWithTheDocumentedNormalisation)
{
    const auto source = parseDocText(L"<!--first--><r xml:space=\"preserve\" a=\" 1 \" b=\"x&amp;y\" a=\"2\"> t <c k=\"v\">u</c></r>");
    ASSERT_TRUE(source->getRootElement()->getPreserveSpace());
    source->setVersion(L"1.1");

    const auto copy = source->clone(nullptr);
    auto* document = static_cast<Document*>(copy.get());
    // The first child is a comment, so the copy has no root.
    EXPECT_EQ(document->getRootElement(), nullptr);
    EXPECT_EQ(document->getParent(), &nullElement());
    EXPECT_EQ(document->getVersion(), L"1.0");
    ASSERT_EQ(document->childCount(), 2u);

    auto* root = static_cast<Element*>(document->getChildren()[1].get());
    EXPECT_EQ(root->getParent(), document);
    EXPECT_FALSE(root->getPreserveSpace());
    EXPECT_EQ(root->findAttribute(L"xml:space")->getValue(), L"preserve");
    // Two attributes "a" collapse into one carrying the last value; values become plain text.
    ASSERT_EQ(root->getAttributes().size(), 3u);
    EXPECT_EQ(root->findAttribute(L"a")->getRawValue(), L"2");
    Attribute* b = root->findAttribute(L"b");
    ASSERT_EQ(b->childCount(), 1u);
    EXPECT_TRUE(b->getChildren()[0]->isNodeType(TextNode));
    EXPECT_EQ(b->getValue(), L"x&y");
    EXPECT_EQ(root->getStartLine(), 0);
    Element* child = root->findChildElement(L"c");
    EXPECT_EQ(child->getParent(), root);
    EXPECT_EQ(child->findAttribute(L"k")->getValue(), L"v");
    EXPECT_EQ(root->getValue(), L"t u");

    // A document whose first child is its root element keeps a root in the copy.
    const auto plain = parseDocText(L"<r><c/></r>");
    const auto plainCopy = plain->clone(nullptr);
    EXPECT_NE(static_cast<Document*>(plainCopy.get())->getRootElement(), nullptr);

    // The source is unchanged.
    EXPECT_EQ(source->getRootElement()->getAttributes().size(), 4u);
}

// Cloning an element's children into the element itself appends one copy of each child that
// was there at the start, in order, however often the list grows meanwhile.
TEST(XmlDocument, CloningChildrenIntoTheirOwnContainerDoublesThemOnce)
{
    std::wstring text = L"<r>";
    for (int i = 0; i < 40; ++i)
        text += L"<c n=\"" + std::to_wstring(i) + L"\">v" + std::to_wstring(i) + L"</c>";
    text += L"</r>";
    const auto document = parseDocText(text);
    Element* root = document->getRootElement();
    const std::size_t before = root->childCount();
    ASSERT_GE(before, 40u);
    root->cloneChildrenInto(root);
    ASSERT_EQ(root->childCount(), 2 * before);
    for (int i = 0; i < 80; ++i) {
        Element* c = root->findChildElement(L"c", i);
        EXPECT_EQ(c->getParent(), root);
        EXPECT_EQ(c->findAttribute(L"n")->getValue(), std::to_wstring(i % 40)) << i;
        EXPECT_EQ(c->getValue(), L"v" + std::to_wstring(i % 40)) << i;
    }
}

TEST(XmlDocument, CloneOfAnUnknownEntityThrows)
{
    Element element(nullptr, L"E");
    element.appendChild(std::make_unique<EntityRef>(&element, L"nbsp"));
    try {
        element.clone(nullptr);
        FAIL() << "no exception";
    } catch (const InvalidRefException& e) {
        EXPECT_EQ(e.getName(), L"nbsp");
    }
}

TEST(XmlDocument, WhiteSpaceHelpers)
{
    const struct
    {
        const wchar_t* in;
        const wchar_t* trimmed;
        const wchar_t* collapsed;
    } cases[] = {
        {L"", L"", L""},
        {L" \t\r\n", L"", L" "},
        {L"  a \t b\n", L"a \t b", L" a b "},
        {L"a\fb\v", L"a\fb\v", L"a\fb\v"},  // only space, tab, CR and LF count
    };
    for (const auto& c : cases) {
        std::wstring t = c.in;
        trimWhiteSpace(t);
        EXPECT_EQ(t, c.trimmed);
        std::wstring k = c.in;
        collapseWhiteSpace(k);
        EXPECT_EQ(k, c.collapsed);
    }
    EXPECT_EQ(*findEntity(L"quot"), L"\"");
    EXPECT_EQ(*findEntity(L"apos"), L"'");
    EXPECT_EQ(findEntity(L"Amp"), nullptr);
}

// Copies of elements with many attributes (cloning, and whatever copies through an attribute
// index) merge repeated names exactly as adding them one by one does: one attribute per name, at
// the place of its first occurrence, with the last value; attributes the target already had are
// found, not added twice. Sizes on both sides of the point where the index starts its table.
TEST(XmlDocument, IndexedCopiesMergeRepeatedNamesAsOneByOneAdding)
{
    for (const int count : {3, 7, 8, 9, 40, 500}) {
        SCOPED_TRACE(count);
        std::wstring text = L"<r";
        for (int i = 0; i < count; ++i) {
            // Every third name repeats an earlier one.
            const int name = i % 3 == 2 ? i / 2 : i;
            text += L" a" + std::to_wstring(name) + L"=\"" + std::to_wstring(i) + L"\"";
        }
        text += L"/>";
        const auto source = parseDocText(text);
        const Element* from = source->getRootElement();

        Document expected(L"r");
        for (const auto& attribute : from->getAttributes())
            setXmlText(expected.getRootElement()->getOrAddAttribute(attribute->getName()), attribute->getValue().c_str());

        const auto clone = from->clone(nullptr);
        const auto* cloned = static_cast<const Element*>(clone.get());
        // Into a target that already holds one of the names (and one of its own).
        Document into(L"r");
        setXmlText(into.getRootElement()->getOrAddAttribute(L"own"), L"kept");
        setXmlText(into.getRootElement()->getOrAddAttribute(L"a1"), L"old");
        AttributeIndex index(into.getRootElement());
        for (const auto& attribute : from->getAttributes())
            setXmlText(index.getOrAdd(attribute->getName()), attribute->getValue().c_str());

        const auto& want = expected.getRootElement()->getAttributes();
        ASSERT_EQ(cloned->getAttributes().size(), want.size());
        ASSERT_EQ(into.getRootElement()->getAttributes().size(), want.size() + 1);
        EXPECT_EQ(into.getRootElement()->findAttribute(L"own")->getValue(), L"kept");
        for (std::size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(cloned->getAttributes()[i]->getName(), want[i]->getName());
            EXPECT_EQ(cloned->getAttributes()[i]->getValue(), want[i]->getValue());
            EXPECT_EQ(into.getRootElement()->findAttribute(want[i]->getName())->getValue(), want[i]->getValue());
        }
    }
    // A null element takes nothing.
    AttributeIndex none(&nullElement());
    EXPECT_TRUE(none.getOrAdd(L"x")->isNull());
    expectNullNodesUntouched();
}
