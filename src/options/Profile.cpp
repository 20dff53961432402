#include "options/Profile.h"

#include "foundation/IO.h"
#include "foundation/SchemaManager.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlWriter.h"

#include <algorithm>
#include <array>

namespace ProfileDetail
{
const std::array<const wchar_t*, Profile::CategoryCount> categoryKeys = {
    L"frequencyScale", L"timeZoom",          L"analyzerDisplayType", L"innerWindowLayout", L"colorMap",
    L"toolbars",       L"allUserSettings",   L"uiFontsAndColors",    L"keyboardShortcuts", L"sliderSettings",
    L"sliderLayout",   L"rulersAndFilters",  L"analyzerSettings",    L"fundamentalRanges", L"analysisView",
    L"auxWindowLayout", L"eggSettings",      L"cursorSettings",
};

// Category and description texts are user content: translated, except while the user's own
// settings are read over the defaults.
std::wstring translatedText(const std::wstring& text)
{
    return userSettingsOverlay.load() ? text : SchemaManagerDetail::translateName(text);
}

void copyAttributes(const AdvXMLParser::Element* source, AdvXMLParser::Element* target)
{
    AdvXMLParser::AttributeIndex targetAttributes(target);
    for (const auto& attribute : source->getAttributes())
        setAttributeString(targetAttributes.getOrAdd(attribute->getName()), attribute->getValue());
}

// Comments and processing instructions are notes of whoever wrote the document, not settings:
// they stay behind. Other leaves become their trimmed text.
void copyLeaf(const AdvXMLParser::XMLNode* child, AdvXMLParser::Element* target)
{
    if (child->isNodeType(AdvXMLParser::CommentNode) || child->isNodeType(AdvXMLParser::PiNode))
        return;
    std::wstring text = child->getValue();
    AdvXMLParser::trimWhiteSpace(text);
    if (!text.empty())
        target->addText(text);
}

// Copies source's attributes and children into target: elements recursively, text as its
// trimmed text.
void copyElementContent(const AdvXMLParser::Element* source, AdvXMLParser::Element* target)
{
    copyAttributes(source, target);
    for (const auto& child : source->getChildren()) {
        if (child->isNodeType(AdvXMLParser::ElementNode)) {
            const auto* element = static_cast<const AdvXMLParser::Element*>(child.get());
            copyElementContent(element, target->addElement(element->getName()));
        } else {
            copyLeaf(child.get(), target);
        }
    }
}

// The same copy, emptying every element of source as soon as it is copied, so that a large
// document and its copy are never both whole in memory.
void takeElementContent(AdvXMLParser::Element* source, AdvXMLParser::Element* target)
{
    copyAttributes(source, target);
    source->clearAttributes();
    for (const auto& child : source->getChildren()) {
        if (child->isNodeType(AdvXMLParser::ElementNode)) {
            auto* element = static_cast<AdvXMLParser::Element*>(child.get());
            takeElementContent(element, target->addElement(element->getName()));
        } else {
            copyLeaf(child.get(), target);
        }
    }
    source->clearChildren();
}

std::unique_ptr<AdvXMLParser::Document> copyDocument(const AdvXMLParser::Element* root)
{
    auto copy = std::make_unique<AdvXMLParser::Document>(root->getName());
    copyElementContent(root, copy->getRootElement());
    return copy;
}

std::unique_ptr<AdvXMLParser::Document> takeDocument(AdvXMLParser::Element* root)
{
    auto copy = std::make_unique<AdvXMLParser::Document>(root->getName());
    takeElementContent(root, copy->getRootElement());
    return copy;
}

bool present(const AdvXMLParser::XMLNode* node)
{
    return node && !node->isNull();
}
} // namespace ProfileDetail

Profile::Profile(bool applyWhileReading) : applyPartsWhileReading(applyWhileReading)
{
}

Profile::Profile(const Profile& other, bool cloneDocument)
    : LoadableFromXML(other),
      name(other.name),
      category(other.category),
      description(other.description),
      tag(other.tag),
      included(other.included),
      contentDescriptions(other.contentDescriptions),
      applyPartsWhileReading(false),
      parts(other.parts)
{
    if (cloneDocument && other.document)
        document = ProfileDetail::copyDocument(other.document->getRootElement());
}

Profile& Profile::operator=(const Profile& other)
{
    if (this == &other)
        return *this;
    name = other.name;
    category = other.category;
    description = other.description;
    tag = other.tag;
    included = other.included;
    contentDescriptions = other.contentDescriptions;
    parts = other.parts;
    document = other.document ? ProfileDetail::copyDocument(other.document->getRootElement()) : nullptr;
    return *this;
}

Profile::~Profile() = default;

std::wstring Profile::categoryKey(int categoryNumber)
{
    if (categoryNumber < 0 || categoryNumber >= CategoryCount)
        return std::wstring();
    return ProfileDetail::categoryKeys[std::size_t(categoryNumber)];
}

void Profile::registerPart(LoadableFromXML* part)
{
    if (!part)
        return;
    const std::wstring key = part->elementName();
    if (key.empty())
        return;
    parts[key].part = part;
}

bool Profile::isPartPresent(const std::wstring& element) const
{
    auto it = parts.find(element);
    return it != parts.end() && it->second.present;
}

bool Profile::hasPart(const LoadableFromXML* part) const
{
    for (const auto& [key, entry] : parts) {
        if (entry.part == part)
            return entry.present;
    }
    return false;
}

AdvXMLParser::Element* Profile::rootElement() const
{
    return document ? document->getRootElement() : nullptr;
}

void Profile::clear()
{
    document.reset();
    parts.clear();
}

void Profile::releaseParts()
{
    for (auto& [key, entry] : parts)
        entry.part = nullptr;
}

void Profile::readFromNode(AdvXMLParser::Element* element)
{
    readRoot(element, applyPartsWhileReading);
}

void Profile::readFromParsedNode(AdvXMLParser::Element* element)
{
    readRoot(element, applyPartsWhileReading, true);
}

void Profile::readRoot(AdvXMLParser::Element* element, bool applyParts, bool takeContent)
{
    // A whole document read as a profile must be one: a settings document or an exported profile.
    AdvXMLParser::NodeContainer* parent = element->getParent();
    if (parent && parent->isNodeType(AdvXMLParser::DocumentNode) && element->getName() != elementName() &&
        element->getName() != L"Profile")
        throw InvalidXMLException(element, InvalidXMLException::Unexpected, std::wstring());
    ScopedCLocale section;
    // The profile always reads from its own copy, so the source document may go away.
    if (!document || element != document->getRootElement())
        document = takeContent ? ProfileDetail::takeDocument(element) : ProfileDetail::copyDocument(element);
    AdvXMLParser::Element* root = document->getRootElement();

    readBoundedAttribute(name, root, L"name");
    readBoundedAttribute(tag, root, L"tag");
    std::wstring text;
    if (ProfileDetail::present(root->findAttribute(L"category"))) {
        readBoundedAttribute(text, root, L"category");
        category = ProfileDetail::translatedText(text);
    }
    if (ProfileDetail::present(root->findAttribute(L"description"))) {
        text.clear();
        readBoundedAttribute(text, root, L"description", kMaxDescriptionLength);
        description = ProfileDetail::translatedText(text);
    }
    std::wstring mask;
    readStringAttribute(mask, root->findAttribute(L"included"));
    if (!mask.empty())
        included = static_cast<int64_t>(std::wcstoll(mask.c_str(), nullptr, 10));
    // A document read once and written again carries all five root attributes.
    for (const wchar_t* attribute : {L"name", L"tag", L"category", L"description", L"included"}) {
        if (!ProfileDetail::present(root->findAttribute(attribute)))
            setAttributeString(root->getOrAddAttribute(attribute), std::wstring());
    }

    contentDescriptions.assign(CategoryCount, std::wstring());
    AdvXMLParser::Element* descriptions = root->findChildElement(L"ContentDescription");
    for (int n = 0; n < CategoryCount; ++n)
        readXmlString(contentDescriptions[std::size_t(n)], descriptions->findAttribute(categoryKey(n)));

    for (auto& [key, entry] : parts)
        entry.present = false;
    for (const auto& child : root->getChildren()) {
        if (!child->isNodeType(AdvXMLParser::ElementNode))
            continue;
        auto* node = static_cast<AdvXMLParser::Element*>(child.get());
        PartEntry& entry = parts[node->getName()];
        entry.present = true;
        if (applyParts && entry.part)
            entry.part->readFromNode(node);
    }
}

void Profile::loadParts(bool all)
{
    if (!document)
        return;
    ScopedCLocale section;
    AdvXMLParser::Element* root = document->getRootElement();
    // Documents made by storeParts carry no version of their own; they are of the current
    // version, not of the oldest one, or slider layouts would be read by the old rules.
    std::wstring version;
    readStringAttribute(version, root->findAttribute(L"releaseVersion"));
    loadedReleaseVersion.store(version.empty() ? kSettingsReleaseVersion : AdvXMLParser::parseIntText(version));
    for (auto& [key, entry] : parts) {
        if (!entry.part || !(entry.present || all))
            continue;
        AdvXMLParser::Element* child = root->findChildElement(key);
        if (ProfileDetail::present(child))
            entry.part->readFromNode(child);
    }
}

void Profile::storeParts(bool all, bool newDocument)
{
    if (!document || newDocument)
        document = std::make_unique<AdvXMLParser::Document>(elementName());
    ScopedCLocale section;
    AdvXMLParser::Element* root = document->getRootElement();
    for (auto& [key, entry] : parts) {
        if (!entry.part || !(entry.present || all) || !entry.part->isUserDefined())
            continue;
        AdvXMLParser::Element* old = root->findChildElement(key);
        if (ProfileDetail::present(old))
            old->removeFromParent();
        entry.part->writeToNode(root->addElement(key));
        // The document now holds the part's element.
        entry.present = true;
    }
}

void Profile::writeRootFields(AdvXMLParser::Element* root) const
{
    writeRootAttributes(root);
    writeContentDescriptions(root);
}

void Profile::writeRootAttributes(AdvXMLParser::Element* root) const
{
    if (!name.empty())
        setAttributeString(root->getOrAddAttribute(L"name"), name);
    if (!tag.empty())
        setAttributeString(root->getOrAddAttribute(L"tag"), tag);
    if (!category.empty())
        setAttributeString(root->getOrAddAttribute(L"category"), category);
    if (!description.empty())
        setAttributeString(root->getOrAddAttribute(L"description"), description);
    if (included != 0)
        setXmlInt64(root->getOrAddAttribute(L"included"), included);
}

void Profile::writeContentDescriptions(AdvXMLParser::Element* root) const
{
    AdvXMLParser::Element* old = root->findChildElement(L"ContentDescription");
    if (ProfileDetail::present(old))
        old->removeFromParent();
    bool any = false;
    for (std::size_t n = 0; n < contentDescriptions.size() && n < std::size_t(CategoryCount); ++n)
        any = any || !contentDescriptions[n].empty();
    if (!any)
        return;
    AdvXMLParser::Element* descriptions = root->addElement(L"ContentDescription");
    for (std::size_t n = 0; n < contentDescriptions.size() && n < std::size_t(CategoryCount); ++n) {
        if (!contentDescriptions[n].empty())
            setAttributeString(descriptions->getOrAddAttribute(categoryKey(int(n))), contentDescriptions[n]);
    }
}

void Profile::toXmlText(std::wstring& out, bool withVersion)
{
    if (!document)
        return;
    ScopedCLocale section;
    AdvXMLParser::Element* root = document->getRootElement();
    if (withVersion) {
        setXmlInt(root->getOrAddAttribute(L"releaseVersion"), kSettingsReleaseVersion);
        setXmlInt(root->getOrAddAttribute(L"build"), kSettingsBuild);
    }
    writeRootFields(root);
    out = AdvXMLParser::writeToString(*document, nullptr, compact ? AdvXMLParser::XmlWriter::NoLineBreaks : 0);
}

void Profile::writeToNode(AdvXMLParser::Element* element)
{
    if (!document || !element || element->isNull())
        return;
    AdvXMLParser::Element* root = document->getRootElement();
    if (element == root || element->childCount() > 0)
        return;
    ProfileDetail::copyElementContent(root, element);
}

void Profile::saveToString(std::wstring& out, bool withVersion, const wchar_t* rootName, const wchar_t* recordName)
{
    if (document)
        writeRootFields(document->getRootElement());
    LoadableFromXML::saveToString(out, withVersion, rootName, recordName);
}

void Profile::exchangeText(std::wstring& out) const
{
    ScopedCLocale section;
    // A fresh root: attributes that a stored or imported document carried (an old name, a
    // cleared category) must not reach the file.
    AdvXMLParser::Document file(elementName());
    AdvXMLParser::Element* root = file.getRootElement();
    writeRootAttributes(root);
    setXmlInt(root->getOrAddAttribute(L"releaseVersion"), kSettingsReleaseVersion);
    setXmlInt(root->getOrAddAttribute(L"build"), kSettingsBuild);
    if (document) {
        // The parts in element-name order, whatever order an imported document had.
        std::vector<const AdvXMLParser::Element*> parts;
        for (const auto& child : document->getRootElement()->getChildren()) {
            if (child->isNodeType(AdvXMLParser::ElementNode) && child->getName() != L"ContentDescription")
                parts.push_back(static_cast<const AdvXMLParser::Element*>(child.get()));
        }
        std::stable_sort(parts.begin(), parts.end(), [](const auto* a, const auto* b) { return a->getName() < b->getName(); });
        for (const AdvXMLParser::Element* element : parts)
            ProfileDetail::copyElementContent(element, root->addElement(element->getName()));
    }
    writeContentDescriptions(root);
    out = AdvXMLParser::writeToString(file);
}

void Profile::saveExchangeFile(const std::wstring& path) const
{
    std::wstring text;
    exchangeText(text);
    IO::makeParentFolder(path);
    IO::writeTextFile(path, text);
}
