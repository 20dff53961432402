#pragma once
// The named profiles (schemas) of one settings record type: profiles by name, their display
// texts, hidden and unhidden names, the category order, the factory profiles and the current
// profile. The whole table is one XML element: read from the embedded defaults, overlaid by the
// user's file, and written back to the user's file without the factory profiles.
// GUI thread only; no locks.
//
// Requirements on T: a LoadableFromXML with a default constructor, copy assignment,
// readFromNode and writeToNode, and the public flags readOnly and isDefault. Optional:
// isVisible (profiles read with it false are dropped), setDefaults() (used to reset the
// "Standard" profile made for an empty default table). The profile element is T's elementName();
// the table element is that name followed by "Table", unless T declares
//     static std::wstring schemaProfileElement();  and/or  static std::wstring schemaTableElement();

#include "foundation/LoadableFromXML.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlWriter.h"

#include <QByteArray>

#include <concepts>
#include <cstdint>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

// Category policies: only how the profile-list editor lists the profiles.
struct IsCategorized
{
};
struct IsNotCategorized
{
};
// Naming policy: names read from documents pass through the user-content translation.
struct TranslateNames
{
};

namespace SchemaManagerDetail
{
// The string table's user-content translation, or the name itself when there is no table.
std::wstring translateName(const std::wstring& name);
// The value of a run of decimal digits, saturated far below overflow.
uint64_t digitRunValue(const std::wstring& digits);
// SHA-256 of the record's XML text (its own element as the root, no name, no version attributes,
// numbers in the "C" locale) taken as UTF-16 code units, low byte first: equal content, equal digest.
QByteArray contentDigest(LoadableFromXML& record);
} // namespace SchemaManagerDetail

template <class T, class CategoryPolicy, class NamingPolicy = TranslateNames>
class SchemaManager : public LoadableFromXML
{
public:
    using RecordType = T;
    using Profiles = std::map<std::wstring, T>;
    static constexpr bool isCategorized = std::is_same_v<CategoryPolicy, IsCategorized>;

    SchemaManager() = default;
    SchemaManager(const SchemaManager& other) { copyFrom(other); }
    SchemaManager& operator=(const SchemaManager& other)
    {
        if (this != &other)
            copyFrom(other);
        return *this;
    }

    void readFromNode(AdvXMLParser::Element* table) override;
    void writeToNode(AdvXMLParser::Element* table) override;
    std::wstring elementName() const override { return tableElement(); }

    // Makes an existing profile current; answers whether the current name or profile changed.
    bool selectSchema(const std::wstring& name);
    // Stores a copy of record under name (a numbered variant unless overwrite is set and the
    // existing profile is neither read-only nor a factory profile) and makes it current, with its
    // readOnly and isDefault cleared. False, and nothing changes, for an empty name. record may
    // be the current profile itself.
    bool addSchema(std::wstring name, const T& record, bool overwrite);
    // False when there is no current profile or it is read-only or a factory profile.
    bool renameCurrentSchema(const std::wstring& newName);
    // Erases the current profile and selects its neighbour (the one before it in name order,
    // else the one after); the only profile only with allowLast.
    bool deleteCurrentSchema(bool allowLast);
    // The name when no profile has it, else prefix + the first free number above its trailing
    // digits (Name -> Name1, Name 09 -> Name 10).
    std::wstring makeUniqueName(const std::wstring& name) const;

    void readHiddenList(AdvXMLParser::Element* table);
    void readUnhiddenList(AdvXMLParser::Element* table);
    void writeHiddenList(AdvXMLParser::Element* table) const;
    void writeUnhiddenList(AdvXMLParser::Element* table) const;

    static std::wstring profileElement();
    static std::wstring tableElement();

    // Ordered by name; the address of a stored T stays valid until that entry is erased.
    Profiles profiles;
    std::map<std::wstring, std::wstring> displayNames;
    std::set<std::wstring> hiddenNames;
    std::set<std::wstring> unhiddenNames;  // kept across loads
    std::vector<std::wstring> categoryOrder;
    std::wstring categoryAtEnd;
    std::vector<std::wstring> factoryProfileNames;
    // Null exactly when currentName names no profile; otherwise the entry named by currentName.
    T* currentSchema = nullptr;
    std::wstring currentName;
    std::wstring defaultName = L"Standard";
    std::wstring uncategorizedLabel;  // not copied
    // Content digest to the first profile (in name order) with that content, each profile taken
    // as it reads back from its own XML; filled by rebuildContentHashes only, and not copied.
    std::map<QByteArray, std::wstring> contentHashes;

    // Rebuilds contentHashes; the names of profiles whose content repeats an earlier profile's go
    // to repeated when given.
    void rebuildContentHashes(std::vector<std::wstring>* repeated = nullptr);

private:
    void copyFrom(const SchemaManager& other);
    static void readNameList(AdvXMLParser::Element* list, std::set<std::wstring>& names);
    static void writeNameList(AdvXMLParser::Element* table, const wchar_t* element, const std::set<std::wstring>& names);
};

// ---- Implementation

template <class T, class C, class N>
std::wstring SchemaManager<T, C, N>::profileElement()
{
    if constexpr (requires { { T::schemaProfileElement() } -> std::convertible_to<std::wstring>; }) {
        return T::schemaProfileElement();
    } else {
        // A record's element name is fixed; one default record answers it for good.
        static const std::wstring name = T().elementName();
        return name;
    }
}

template <class T, class C, class N>
std::wstring SchemaManager<T, C, N>::tableElement()
{
    if constexpr (requires { { T::schemaTableElement() } -> std::convertible_to<std::wstring>; })
        return T::schemaTableElement();
    else
        return profileElement() + L"Table";
}

template <class T, class C, class N>
void SchemaManager<T, C, N>::copyFrom(const SchemaManager& other)
{
    profiles = other.profiles;
    displayNames = other.displayNames;
    hiddenNames = other.hiddenNames;
    unhiddenNames = other.unhiddenNames;
    categoryOrder = other.categoryOrder;
    categoryAtEnd = other.categoryAtEnd;
    factoryProfileNames = other.factoryProfileNames;
    currentName = other.currentName;
    defaultName = other.defaultName;
    currentSchema = nullptr;
    selectSchema(currentName);
}

template <class T, class C, class N>
void SchemaManager<T, C, N>::readNameList(AdvXMLParser::Element* list, std::set<std::wstring>& names)
{
    for (const auto& attribute : list->getAttributes())
        names.insert(SchemaManagerDetail::translateName(attribute->getValue()));
}

template <class T, class C, class N>
void SchemaManager<T, C, N>::readHiddenList(AdvXMLParser::Element* table)
{
    readNameList(table->findChildElement(L"Hidden"), hiddenNames);
}

template <class T, class C, class N>
void SchemaManager<T, C, N>::readUnhiddenList(AdvXMLParser::Element* table)
{
    readNameList(table->findChildElement(L"Unhidden"), unhiddenNames);
}

template <class T, class C, class N>
void SchemaManager<T, C, N>::writeNameList(AdvXMLParser::Element* table, const wchar_t* element,
                                           const std::set<std::wstring>& names)
{
    if (names.empty())
        return;
    AdvXMLParser::Element* list = table->addElement(element);
    int index = 0;
    for (const std::wstring& name : names)
        setAttributeString(list->getOrAddAttribute(L"h" + std::to_wstring(index++)), name);
}

template <class T, class C, class N>
void SchemaManager<T, C, N>::writeHiddenList(AdvXMLParser::Element* table) const
{
    writeNameList(table, L"Hidden", hiddenNames);
}

template <class T, class C, class N>
void SchemaManager<T, C, N>::writeUnhiddenList(AdvXMLParser::Element* table) const
{
    writeNameList(table, L"Unhidden", unhiddenNames);
}

template <class T, class C, class N>
void SchemaManager<T, C, N>::readFromNode(AdvXMLParser::Element* table)
{
    const bool overlay = userSettingsOverlay.load();
    if (!overlay) {
        currentSchema = nullptr;
        profiles.clear();
        displayNames.clear();
        hiddenNames.clear();
        categoryOrder.clear();
        categoryAtEnd.clear();
        factoryProfileNames.clear();
    }

    readHiddenList(table);
    readUnhiddenList(table);
    for (const std::wstring& name : unhiddenNames)
        hiddenNames.erase(name);

    for (const auto& attribute : table->findChildElement(L"CategoryOrder")->getAttributes())
        categoryOrder.push_back(SchemaManagerDetail::translateName(attribute->getValue()));

    if (!overlay)
        readStringAttribute(categoryAtEnd, table->findAttribute(L"categoryAtEnd"));

    const std::wstring element = profileElement();
    const int releaseVersion = loadedReleaseVersion.load();
    for (const auto& child : table->getChildren()) {
        if (!child->isNodeType(AdvXMLParser::ElementNode) || child->getName() != element)
            continue;
        auto* profileNode = static_cast<AdvXMLParser::Element*>(child.get());
        std::wstring name;
        readBoundedAttribute(name, profileNode, L"name");
        const std::wstring display = overlay ? name : SchemaManagerDetail::translateName(name);

        if (overlay) {
            if (releaseVersion < 2 && profiles.count(name))
                continue;
            if (releaseVersion >= 2) {
                bool factory = false;
                readBoolAttribute(factory, profileNode->findAttribute(L"isDefault"));
                if (factory)
                    continue;
            }
        }

        T record;
        record.readFromNode(profileNode);
        if constexpr (requires { record.isVisible; }) {
            if (!record.isVisible)
                continue;
        }
        const bool factory = record.isDefault;
        // Assigning into an existing entry keeps its address, so currentSchema stays valid.
        profiles.insert_or_assign(name, record);
        displayNames[name] = display;
        if (!overlay && factory)
            factoryProfileNames.push_back(name);
    }

    std::wstring current;
    readStringAttribute(current, table->findAttribute(L"current"));
    if (!hiddenNames.count(current))
        selectSchema(current);

    if (!overlay && profiles.empty() && !defaultName.empty()) {
        T& standard = profiles[defaultName];
        if constexpr (requires { standard.setDefaults(); })
            standard.setDefaults();
        standard.readOnly = true;
    }

    auto it = profiles.find(currentName);
    if (it != profiles.end()) {
        currentSchema = &it->second;
    } else if (!profiles.empty()) {
        currentName = profiles.begin()->first;
        currentSchema = &profiles.begin()->second;
    } else {
        currentName.clear();
        currentSchema = nullptr;
    }
}

template <class T, class C, class N>
void SchemaManager<T, C, N>::writeToNode(AdvXMLParser::Element* table)
{
    const std::wstring element = profileElement();
    for (auto& [name, record] : profiles) {
        if (record.isDefault)
            continue;
        AdvXMLParser::Element* node = table->addElement(element);
        setAttributeString(node->getOrAddAttribute(L"name"), name);
        record.writeToNode(node);
    }
    setAttributeString(table->getOrAddAttribute(L"current"), currentName);
    writeHiddenList(table);
    writeUnhiddenList(table);
}

template <class T, class C, class N>
bool SchemaManager<T, C, N>::selectSchema(const std::wstring& name)
{
    auto it = profiles.find(name);
    if (it == profiles.end())
        return false;
    const bool changed = currentName != name || currentSchema != &it->second;
    currentName = name;
    currentSchema = &it->second;
    return changed;
}

template <class T, class C, class N>
bool SchemaManager<T, C, N>::addSchema(std::wstring name, const T& record, bool overwrite)
{
    if (name.empty())
        return false;
    auto existing = profiles.find(name);
    if (!overwrite || (existing != profiles.end() && (existing->second.readOnly || existing->second.isDefault)))
        name = makeUniqueName(name);
    currentName = name;
    T& slot = profiles[name];
    if (&slot != &record)
        slot = record;
    currentSchema = &slot;
    slot.readOnly = false;
    slot.isDefault = false;
    return true;
}

template <class T, class C, class N>
bool SchemaManager<T, C, N>::renameCurrentSchema(const std::wstring& newName)
{
    if (!currentSchema || currentSchema->readOnly || currentSchema->isDefault)
        return false;
    const std::wstring oldName = currentName;
    const bool added = addSchema(newName, *currentSchema, newName == oldName);
    if (added && currentName != oldName)
        profiles.erase(oldName);
    return added;
}

template <class T, class C, class N>
bool SchemaManager<T, C, N>::deleteCurrentSchema(bool allowLast)
{
    auto it = profiles.find(currentName);
    if (it == profiles.end() || it->second.readOnly || it->second.isDefault)
        return false;
    if (profiles.size() == 1 && !allowLast)
        return false;
    std::wstring neighbour;
    bool hasNeighbour = false;
    if (it != profiles.begin()) {
        neighbour = std::prev(it)->first;
        hasNeighbour = true;
    } else if (std::next(it) != profiles.end()) {
        neighbour = std::next(it)->first;
        hasNeighbour = true;
    }
    currentSchema = nullptr;
    profiles.erase(it);
    if (hasNeighbour) {
        selectSchema(neighbour);
    } else {
        currentName.clear();
    }
    return true;
}

template <class T, class C, class N>
std::wstring SchemaManager<T, C, N>::makeUniqueName(const std::wstring& name) const
{
    if (!profiles.count(name))
        return name;
    size_t digitsStart = name.size();
    while (digitsStart > 0 && name[digitsStart - 1] >= L'0' && name[digitsStart - 1] <= L'9')
        --digitsStart;
    const std::wstring prefix = name.substr(0, digitsStart);
    const std::wstring digits = name.substr(digitsStart);
    uint64_t n = digits.empty() ? 1 : SchemaManagerDetail::digitRunValue(digits) + 1;
    while (profiles.count(prefix + std::to_wstring(n)))
        ++n;
    return prefix + std::to_wstring(n);
}

template <class T, class C, class N>
void SchemaManager<T, C, N>::rebuildContentHashes(std::vector<std::wstring>* repeated)
{
    ScopedCLocale section;
    contentHashes.clear();
    for (const auto& [name, record] : profiles) {
        // The profile as an export of it reads back: reading normalises some fields (counts
        // derived from the filters, values held to their ranges), and an imported profile is
        // compared in that form, so a stored one must be too or its own export would not match.
        T copy;
        {
            T source = record;
            AdvXMLParser::Document document(source.elementName());
            source.writeToNode(document.getRootElement());
            copy.readFromNode(document.getRootElement());
        }
        const QByteArray digest = SchemaManagerDetail::contentDigest(copy);
        if (contentHashes.count(digest)) {
            if (repeated)
                repeated->push_back(name);
        } else {
            contentHashes.emplace(digest, name);
        }
    }
}
