#pragma once
// The in-memory tree of a settings document: nodes over wide strings with lookups by name and
// index, text values with fixed white-space rules and deep copies.
//
// Lookups never answer a null pointer: a miss answers one of five shared null nodes, on which
// every operation is harmless and every modification does nothing, so readers can chain lookups
// (child element, its child element, its attribute) and test only the end of the chain.
//
// A tree is used by one thread at a time; the null nodes and the entity table are shared,
// read-only, by all threads.

#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace AdvXMLParser
{
class XmlWriter;
class NodeContainer;
class Element;
class Attribute;

// Node type numbers answered by isNodeType (6 is not used).
enum NodeType : int
{
    ElementNode = 1,
    AttributeNode = 2,
    TextNode = 3,
    CDataNode = 4,
    ReferenceNode = 5,
    PiNode = 7,
    CommentNode = 8,
    DocumentNode = 9,
};

class Exception : public std::exception
{
public:
    const char* what() const noexcept override;
};

// An entity name outside the table of the five predefined entities.
class InvalidRefException : public Exception
{
public:
    explicit InvalidRefException(std::wstring entityName) : name(std::move(entityName)) {}
    const std::wstring& getName() const { return name; }
    const char* what() const noexcept override;

private:
    std::wstring name;
};

class XMLNode
{
public:
    XMLNode(const XMLNode&) = delete;
    XMLNode& operator=(const XMLNode&) = delete;
    virtual ~XMLNode();

    // Containers: whether they have no children; other nodes: whether they are a null node.
    virtual bool isEmpty() const;
    // Text, comment, CDATA: the text; Pi: the data; references: what they stand for;
    // element and attribute: the children's raw values concatenated; document: empty.
    virtual std::wstring getRawValue() const = 0;
    // As getRawValue for leaves; attributes are trimmed, elements trimmed unless preserveSpace,
    // the document's value has its white space collapsed and trimmed.
    virtual std::wstring getValue() const = 0;
    virtual bool isNodeType(int type) const = 0;
    // A deep copy with newParent as its parent, owned by the caller and not inserted anywhere.
    // Throws InvalidRefException for an entity reference outside the entity table.
    virtual std::unique_ptr<XMLNode> clone(NodeContainer* newParent) const = 0;
    virtual void write(XmlWriter& writer) const = 0;

    // The tag, attribute or target name; "#text", "#comment", "#cdata-section", "#document".
    virtual const std::wstring& getName() const = 0;
    NodeContainer* getParent() const { return parent; }
    // Whether this is one of the five null nodes (identity, not content).
    bool isNull() const;
    // Removes the node from its parent's child list and destroys it; a node that is not in the
    // list (an attribute, a null node) is left alone. Do not use the node afterwards.
    void removeFromParent();

protected:
    explicit XMLNode(NodeContainer* parentNode) : parent(parentNode) {}

private:
    friend class NodeContainer;
    friend class Element;
    NodeContainer* parent;
};

// Text, comment and CDATA nodes: a node that holds one text as it stands.
class CharacterNode : public XMLNode
{
public:
    std::wstring getRawValue() const override { return text; }
    std::wstring getValue() const override { return text; }
    const std::wstring& getText() const { return text; }

protected:
    CharacterNode(NodeContainer* parentNode, std::wstring content) : XMLNode(parentNode), text(std::move(content)) {}
    std::wstring text;
};

class Text : public CharacterNode
{
public:
    Text(NodeContainer* parentNode, std::wstring content) : CharacterNode(parentNode, std::move(content)) {}
    bool isNodeType(int type) const override { return type == TextNode; }
    std::unique_ptr<XMLNode> clone(NodeContainer* newParent) const override;
    void write(XmlWriter& writer) const override;
    const std::wstring& getName() const override;
};

class Comment : public CharacterNode
{
public:
    Comment(NodeContainer* parentNode, std::wstring content) : CharacterNode(parentNode, std::move(content)) {}
    bool isNodeType(int type) const override { return type == CommentNode; }
    std::unique_ptr<XMLNode> clone(NodeContainer* newParent) const override;
    void write(XmlWriter& writer) const override;
    const std::wstring& getName() const override;
};

class CData : public CharacterNode
{
public:
    CData(NodeContainer* parentNode, std::wstring content) : CharacterNode(parentNode, std::move(content)) {}
    bool isNodeType(int type) const override { return type == CDataNode; }
    std::unique_ptr<XMLNode> clone(NodeContainer* newParent) const override;
    void write(XmlWriter& writer) const override;
    const std::wstring& getName() const override;
};

// Processing instruction: the name is the target.
class Pi : public XMLNode
{
public:
    Pi(NodeContainer* parentNode, std::wstring target, std::wstring content)
        : XMLNode(parentNode), name(std::move(target)), data(std::move(content)) {}
    std::wstring getRawValue() const override { return data; }
    std::wstring getValue() const override { return data; }
    bool isNodeType(int type) const override { return type == PiNode; }
    std::unique_ptr<XMLNode> clone(NodeContainer* newParent) const override;
    void write(XmlWriter& writer) const override;
    const std::wstring& getName() const override { return name; }
    const std::wstring& getData() const { return data; }

private:
    std::wstring name;
    std::wstring data;
};

class Reference : public XMLNode
{
public:
    bool isNodeType(int type) const override { return type == ReferenceNode; }

protected:
    using XMLNode::XMLNode;
};

// A character reference. Wide characters hold whole code points here, so values above U+FFFF
// are kept as they are.
class CharRef : public Reference
{
public:
    CharRef(NodeContainer* parentNode, char32_t codePoint) : Reference(parentNode), value(codePoint) {}
    std::wstring getRawValue() const override { return std::wstring(1, static_cast<wchar_t>(value)); }
    std::wstring getValue() const override { return getRawValue(); }
    std::unique_ptr<XMLNode> clone(NodeContainer* newParent) const override;
    void write(XmlWriter& writer) const override;
    const std::wstring& getName() const override;
    char32_t getCharValue() const { return value; }

private:
    char32_t value;
};

// An entity reference; its value is the entity's replacement text once resolved.
class EntityRef : public Reference
{
public:
    EntityRef(NodeContainer* parentNode, std::wstring entityName) : Reference(parentNode), name(std::move(entityName)) {}
    std::wstring getRawValue() const override { return value; }
    std::wstring getValue() const override { return value; }
    std::unique_ptr<XMLNode> clone(NodeContainer* newParent) const override;
    void write(XmlWriter& writer) const override;
    const std::wstring& getName() const override { return name; }
    // Looks the name up in the entity table; false (value unchanged) when it is not there.
    bool resolve();

private:
    std::wstring name;
    std::wstring value;
};

using NodeList = std::vector<std::unique_ptr<XMLNode>>;
using AttributeList = std::vector<std::unique_ptr<Attribute>>;

class NodeContainer : public XMLNode
{
public:
    bool isEmpty() const override { return children.empty(); }
    void write(XmlWriter& writer) const override;

    const NodeList& getChildren() const { return children; }
    std::size_t childCount() const { return children.size(); }

    // Takes ownership and appends at the end (on a null node the node is destroyed).
    void appendChild(std::unique_ptr<XMLNode> node);
    // Appends a new Text child.
    void addText(const std::wstring& text);
    // Appends a new empty element and answers it (nullElement on a null node).
    Element* addElement(const std::wstring& name);
    void clearChildren();
    // Appends a clone of every child to target, in order.
    void cloneChildrenInto(NodeContainer* target) const;
    // The index-th child (from 0) with that name and node type; nullElement when there is none.
    XMLNode* findChild(const std::wstring& name, int index, int nodeType) const;
    // findChild for elements, typed.
    Element* findChildElement(const std::wstring& name, int index = 0) const;
    // The index-th child element of that name, appending elements until it exists.
    Element* getOrAddElement(const std::wstring& name, int index = 0);

    // Attributes of an element; other containers have none (nullAttribute / nothing added).
    Attribute* findAttribute(const std::wstring& name) const;
    Attribute* getOrAddAttribute(const std::wstring& name);

protected:
    using XMLNode::XMLNode;
    // Called before a child is destroyed by removal or clearing.
    virtual void onChildRemoved(const XMLNode*) {}
    std::wstring childValues() const;
    std::wstring childRawValues() const;

private:
    friend class XMLNode;
    NodeList children;
};

class Element : public NodeContainer
{
public:
    Element(NodeContainer* parentNode, std::wstring tagName) : NodeContainer(parentNode), name(std::move(tagName)) {}
    ~Element() override;

    std::wstring getRawValue() const override;
    std::wstring getValue() const override;
    bool isNodeType(int type) const override { return type == ElementNode; }
    std::unique_ptr<XMLNode> clone(NodeContainer* newParent) const override;
    void write(XmlWriter& writer) const override;
    const std::wstring& getName() const override { return name; }

    const AttributeList& getAttributes() const { return attributes; }
    // Appends an attribute as it stands, without looking for one of the same name (the parser's
    // way); answers it, or nullAttribute on a null node.
    Attribute* appendAttribute(std::unique_ptr<Attribute> attribute);
    // Destroys every attribute (nothing on a null node).
    void clearAttributes();

    bool getPreserveSpace() const { return preserveSpace; }
    void setPreserveSpace(bool preserve);
    int getStartLine() const { return startLine; }
    int getStartColumn() const { return startColumn; }
    int getStartOffset() const { return startOffset; }
    void setStartPosition(int line, int column, int offset);

private:
    friend class NodeContainer;
    std::wstring name;
    AttributeList attributes;
    bool preserveSpace = false;
    int startLine = 0;
    int startColumn = 0;
    int startOffset = 0;
};

// An attribute's value is made of its children (Text, CharRef, EntityRef).
class Attribute : public NodeContainer
{
public:
    Attribute(NodeContainer* parentNode, std::wstring attributeName) : NodeContainer(parentNode), name(std::move(attributeName)) {}

    std::wstring getRawValue() const override;
    std::wstring getValue() const override;
    bool isNodeType(int type) const override { return type == AttributeNode; }
    std::unique_ptr<XMLNode> clone(NodeContainer* newParent) const override;
    void write(XmlWriter& writer) const override;
    const std::wstring& getName() const override { return name; }

private:
    std::wstring name;
};

class Document : public NodeContainer
{
public:
    // An empty document: no children, no root.
    Document();
    // A document whose only child is a new root element of that name.
    explicit Document(const std::wstring& rootName);

    std::wstring getRawValue() const override { return std::wstring(); }
    std::wstring getValue() const override;
    bool isNodeType(int type) const override { return type == DocumentNode; }
    std::unique_ptr<XMLNode> clone(NodeContainer* newParent) const override;
    void write(XmlWriter& writer) const override;
    const std::wstring& getName() const override;

    // The root element, or nullptr for a document without one.
    Element* getRootElement() const { return root; }
    // Makes element, which must be a child of this document, the root (the parser's way).
    void setRootElement(Element* element) { root = element; }
    // The integer value of the root's "releaseVersion"; 0 when there is none or it is empty.
    int getReleaseVersion() const;

    const std::wstring& getVersion() const { return version; }
    const std::wstring& getEncoding() const { return encoding; }
    void setVersion(std::wstring text) { version = std::move(text); }
    void setEncoding(std::wstring text) { encoding = std::move(text); }

protected:
    void onChildRemoved(const XMLNode* child) override;

private:
    std::wstring version = L"1.0";
    std::wstring encoding = L"UTF-8";
    Element* root = nullptr;
};

// Finds an element's attributes by name without searching its list, for code that sets many
// attributes of one element in a row (copying an element): with getOrAddAttribute such a copy
// takes time quadratic in the number of attributes. Answers the first attribute of a name, as
// findAttribute does, and adds a missing one at the end. The index goes with the element's
// attributes as they were when it was made plus those it added: nothing else may add or remove
// attributes of the element while the index is used.
class AttributeIndex
{
public:
    explicit AttributeIndex(Element* element);
    Attribute* getOrAdd(const std::wstring& name);

private:
    // Below this many attributes a search of the list is cheaper than the table.
    static constexpr std::size_t kLinearLimit = 8;

    Element* element;
    // Views of the attributes' own names, which stay where they are while the attributes live.
    std::unordered_map<std::wstring_view, Attribute*> byName;
};

// The five null nodes, alive for the whole process.
Element& nullElement();
Attribute& nullAttribute();
Comment& nullComment();
Pi& nullPi();
CData& nullCData();

// The replacement text of one of the five predefined entities (lt, gt, amp, apos, quot), or
// nullptr for any other name.
const std::wstring* findEntity(const std::wstring& name);

// White space here is exactly space, tab, CR and LF.
void trimWhiteSpace(std::wstring& text);
// Every maximal run of white space, at the ends too, becomes one space.
void collapseWhiteSpace(std::wstring& text);

// Integer of a text as the C library reads it (leading white space, optional sign, the decimal
// digits up to the first other character), clamped to 32 bits; 0 when there are no digits.
int parseIntText(const std::wstring& text);
} // namespace AdvXMLParser
