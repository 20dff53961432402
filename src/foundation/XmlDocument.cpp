#include "foundation/XmlDocument.h"

#include <algorithm>
#include <climits>

namespace AdvXMLParser
{
namespace XmlDocumentDetail
{
const std::wstring kTextName = L"#text";
const std::wstring kCommentName = L"#comment";
const std::wstring kCDataName = L"#cdata-section";
const std::wstring kDocumentName = L"#document";
const std::wstring kEmptyName;

bool isXmlSpace(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

// The five null nodes, built together on first use (thread-safe) and never destroyed, so they
// outlive every static that might still look a node up at exit.
struct NullNodes
{
    Element element{&element, std::wstring()};  // its own parent
    Attribute attribute{&element, std::wstring()};
    Comment comment{&element, std::wstring()};
    Pi pi{&element, std::wstring(), std::wstring()};
    CData cdata{&element, std::wstring()};
};

NullNodes& nullNodes()
{
    static NullNodes* nodes = new NullNodes;
    return *nodes;
}

struct EntityEntry
{
    const wchar_t* name;
    std::wstring text;
};

const EntityEntry* entityTable()
{
    static const EntityEntry table[5] = {
        {L"lt", L"<"}, {L"gt", L">"}, {L"amp", L"&"}, {L"apos", L"'"}, {L"quot", L"\""},
    };
    return table;
}
} // namespace XmlDocumentDetail

const char* Exception::what() const noexcept
{
    return "XML error";
}

const char* InvalidRefException::what() const noexcept
{
    return "Unknown entity reference";
}

Element& nullElement()
{
    return XmlDocumentDetail::nullNodes().element;
}

Attribute& nullAttribute()
{
    return XmlDocumentDetail::nullNodes().attribute;
}

Comment& nullComment()
{
    return XmlDocumentDetail::nullNodes().comment;
}

Pi& nullPi()
{
    return XmlDocumentDetail::nullNodes().pi;
}

CData& nullCData()
{
    return XmlDocumentDetail::nullNodes().cdata;
}

const std::wstring* findEntity(const std::wstring& name)
{
    const XmlDocumentDetail::EntityEntry* table = XmlDocumentDetail::entityTable();
    for (int i = 0; i < 5; ++i)
        if (name == table[i].name)
            return &table[i].text;
    return nullptr;
}

void trimWhiteSpace(std::wstring& text)
{
    std::size_t last = text.size();
    while (last > 0 && XmlDocumentDetail::isXmlSpace(text[last - 1]))
        --last;
    std::size_t first = 0;
    while (first < last && XmlDocumentDetail::isXmlSpace(text[first]))
        ++first;
    if (last < text.size())
        text.erase(last);
    if (first > 0)
        text.erase(0, first);
}

void collapseWhiteSpace(std::wstring& text)
{
    std::wstring out;
    out.reserve(text.size());
    bool inSpace = false;
    for (wchar_t c : text) {
        if (XmlDocumentDetail::isXmlSpace(c)) {
            if (!inSpace)
                out.push_back(L' ');
            inSpace = true;
        } else {
            out.push_back(c);
            inSpace = false;
        }
    }
    text.swap(out);
}

int parseIntText(const std::wstring& text)
{
    std::size_t i = 0;
    // Leading white space as the C library's isspace sees it in the "C" locale.
    while (i < text.size() && (text[i] == L' ' || (text[i] >= L'\t' && text[i] <= L'\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
        negative = text[i] == L'-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        value = value * 10 + (text[i] - L'0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;  // saturate, clamped below
    }
    if (negative)
        value = -value;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// --- XMLNode ------------------------------------------------------------------------------------

XMLNode::~XMLNode() = default;

bool XMLNode::isEmpty() const
{
    return isNull();
}

bool XMLNode::isNull() const
{
    const XmlDocumentDetail::NullNodes& n = XmlDocumentDetail::nullNodes();
    return this == &n.element || this == &n.attribute || this == &n.comment || this == &n.pi || this == &n.cdata;
}

void XMLNode::removeFromParent()
{
    NodeContainer* owner = parent;
    if (!owner || isNull())
        return;
    NodeList& list = owner->children;
    auto it = std::find_if(list.begin(), list.end(), [this](const std::unique_ptr<XMLNode>& p) { return p.get() == this; });
    if (it == list.end())
        return;
    owner->onChildRemoved(this);
    std::unique_ptr<XMLNode> self = std::move(*it);
    list.erase(it);
    // self goes out of scope here and destroys this node.
}

// --- Leaves ---------------------------------------------------------------------------------------

const std::wstring& Text::getName() const
{
    return XmlDocumentDetail::kTextName;
}

std::unique_ptr<XMLNode> Text::clone(NodeContainer* newParent) const
{
    return std::make_unique<Text>(newParent, text);
}

const std::wstring& Comment::getName() const
{
    return XmlDocumentDetail::kCommentName;
}

std::unique_ptr<XMLNode> Comment::clone(NodeContainer* newParent) const
{
    return std::make_unique<Comment>(newParent, text);
}

const std::wstring& CData::getName() const
{
    return XmlDocumentDetail::kCDataName;
}

std::unique_ptr<XMLNode> CData::clone(NodeContainer* newParent) const
{
    return std::make_unique<CData>(newParent, text);
}

std::unique_ptr<XMLNode> Pi::clone(NodeContainer* newParent) const
{
    return std::make_unique<Pi>(newParent, name, data);
}

const std::wstring& CharRef::getName() const
{
    return XmlDocumentDetail::kEmptyName;
}

std::unique_ptr<XMLNode> CharRef::clone(NodeContainer* newParent) const
{
    return std::make_unique<CharRef>(newParent, value);
}

bool EntityRef::resolve()
{
    const std::wstring* text = findEntity(name);
    if (!text)
        return false;
    value = *text;
    return true;
}

std::unique_ptr<XMLNode> EntityRef::clone(NodeContainer* newParent) const
{
    auto copy = std::make_unique<EntityRef>(newParent, name);
    if (!copy->resolve())
        throw InvalidRefException(name);
    copy->value = value;
    return copy;
}

// --- NodeContainer ---------------------------------------------------------------------------------

void NodeContainer::appendChild(std::unique_ptr<XMLNode> node)
{
    if (!node || isNull())
        return;
    node->parent = this;
    children.push_back(std::move(node));
}

void NodeContainer::addText(const std::wstring& text)
{
    if (isNull())
        return;
    children.push_back(std::make_unique<Text>(this, text));
}

Element* NodeContainer::addElement(const std::wstring& name)
{
    if (isNull())
        return &nullElement();
    auto element = std::make_unique<Element>(this, name);
    Element* result = element.get();
    children.push_back(std::move(element));
    return result;
}

void NodeContainer::clearChildren()
{
    if (children.empty())
        return;
    for (const auto& child : children)
        onChildRemoved(child.get());
    children.clear();
}

void NodeContainer::cloneChildrenInto(NodeContainer* target) const
{
    if (!target || target->isNull())
        return;
    // By index and up to the count at the start: the target may be this container, whose list
    // grows (and moves) with every append.
    const std::size_t count = children.size();
    for (std::size_t i = 0; i < count; ++i)
        target->appendChild(children[i]->clone(target));
}

XMLNode* NodeContainer::findChild(const std::wstring& name, int index, int nodeType) const
{
    if (index < 0)
        return &nullElement();
    int seen = 0;
    for (const auto& child : children) {
        if (child->isNodeType(nodeType) && child->getName() == name) {
            if (seen == index)
                return child.get();
            ++seen;
        }
    }
    return &nullElement();
}

Element* NodeContainer::findChildElement(const std::wstring& name, int index) const
{
    return static_cast<Element*>(findChild(name, index, ElementNode));
}

Element* NodeContainer::getOrAddElement(const std::wstring& name, int index)
{
    if (isNull() || index < 0)
        return &nullElement();
    int seen = 0;
    for (const auto& child : children) {
        if (child->isNodeType(ElementNode) && child->getName() == name) {
            if (seen == index)
                return static_cast<Element*>(child.get());
            ++seen;
        }
    }
    Element* last = &nullElement();
    for (; seen <= index; ++seen)
        last = addElement(name);
    return last;
}

Attribute* NodeContainer::findAttribute(const std::wstring& name) const
{
    if (!isNodeType(ElementNode))
        return &nullAttribute();
    const auto* element = static_cast<const Element*>(this);
    for (const auto& attribute : element->attributes)
        if (attribute->getName() == name)
            return attribute.get();
    return &nullAttribute();
}

Attribute* NodeContainer::getOrAddAttribute(const std::wstring& name)
{
    if (isNull() || !isNodeType(ElementNode))
        return &nullAttribute();
    Attribute* found = findAttribute(name);
    if (!found->isNull())
        return found;
    auto* element = static_cast<Element*>(this);
    return element->appendAttribute(std::make_unique<Attribute>(this, name));
}

void NodeContainer::write(XmlWriter& writer) const
{
    for (const auto& child : children)
        child->write(writer);
}

std::wstring NodeContainer::childValues() const
{
    std::wstring value;
    for (const auto& child : children)
        value += child->getValue();
    return value;
}

std::wstring NodeContainer::childRawValues() const
{
    std::wstring value;
    for (const auto& child : children)
        value += child->getRawValue();
    return value;
}

// --- Element ----------------------------------------------------------------------------------------

Element::~Element()
{
    // Attributes first, then the children (the member order would do it the other way round).
    attributes.clear();
}

std::wstring Element::getRawValue() const
{
    return childRawValues();
}

std::wstring Element::getValue() const
{
    std::wstring value = childValues();
    if (!preserveSpace)
        trimWhiteSpace(value);
    return value;
}

Attribute* Element::appendAttribute(std::unique_ptr<Attribute> attribute)
{
    if (!attribute || isNull())
        return &nullAttribute();
    attribute->parent = this;
    Attribute* result = attribute.get();
    attributes.push_back(std::move(attribute));
    return result;
}

void Element::clearAttributes()
{
    if (!isNull())
        attributes.clear();
}

void Element::setPreserveSpace(bool preserve)
{
    if (!isNull())
        preserveSpace = preserve;
}

void Element::setStartPosition(int line, int column, int offset)
{
    if (isNull())
        return;
    startLine = line;
    startColumn = column;
    startOffset = offset;
}

std::unique_ptr<XMLNode> Element::clone(NodeContainer* newParent) const
{
    auto copy = std::make_unique<Element>(newParent, name);
    cloneChildrenInto(copy.get());
    AttributeIndex copied(copy.get());
    for (const auto& attribute : attributes) {
        Attribute* target = copied.getOrAdd(attribute->getName());
        target->clearChildren();
        target->addText(attribute->getValue());
    }
    return copy;
}

// --- AttributeIndex ----------------------------------------------------------------------------------

AttributeIndex::AttributeIndex(Element* indexed) : element(indexed)
{
}

Attribute* AttributeIndex::getOrAdd(const std::wstring& name)
{
    if (!element || element->isNull())
        return &nullAttribute();
    const AttributeList& list = element->getAttributes();
    if (byName.empty() && list.size() < kLinearLimit)
        return element->getOrAddAttribute(name);
    if (byName.empty()) {
        byName.reserve(list.size() * 2);
        // The first of equal names wins, as in findAttribute.
        for (const auto& attribute : list)
            byName.try_emplace(std::wstring_view(attribute->getName()), attribute.get());
    }
    if (auto found = byName.find(std::wstring_view(name)); found != byName.end())
        return found->second;
    Attribute* added = element->appendAttribute(std::make_unique<Attribute>(element, name));
    byName.emplace(std::wstring_view(added->getName()), added);
    return added;
}

// --- Attribute ---------------------------------------------------------------------------------------

std::wstring Attribute::getRawValue() const
{
    return childRawValues();
}

std::wstring Attribute::getValue() const
{
    std::wstring value = childValues();
    trimWhiteSpace(value);
    return value;
}

std::unique_ptr<XMLNode> Attribute::clone(NodeContainer* newParent) const
{
    auto copy = std::make_unique<Attribute>(newParent, name);
    cloneChildrenInto(copy.get());
    return copy;
}

// --- Document ----------------------------------------------------------------------------------------

Document::Document() : NodeContainer(&nullElement())
{
}

Document::Document(const std::wstring& rootName) : NodeContainer(&nullElement())
{
    root = addElement(rootName);
}

const std::wstring& Document::getName() const
{
    return XmlDocumentDetail::kDocumentName;
}

std::wstring Document::getValue() const
{
    std::wstring value = childValues();
    collapseWhiteSpace(value);
    trimWhiteSpace(value);
    return value;
}

std::unique_ptr<XMLNode> Document::clone(NodeContainer*) const
{
    auto copy = std::make_unique<Document>();
    cloneChildrenInto(copy.get());
    const NodeList& copied = copy->getChildren();
    if (!copied.empty() && copied.front()->isNodeType(ElementNode))
        copy->root = static_cast<Element*>(copied.front().get());
    return copy;
}

void Document::onChildRemoved(const XMLNode* child)
{
    // Keep root from dangling when the root element goes.
    if (child == root)
        root = nullptr;
}

int Document::getReleaseVersion() const
{
    if (!root)
        return 0;
    const Attribute* attribute = root->findAttribute(L"releaseVersion");
    if (attribute->isEmpty())
        return 0;
    return parseIntText(attribute->getValue());
}
} // namespace AdvXMLParser
