/*
 * Reads, writes and fills a settings profile made of header fields, a stored Profile document and
 * one text per category. The bits of included decide which categories take part: recordPart and
 * registerPartIn refuse a part whose bit is clear. To store settings, the parts are recorded
 * first, and refreshFromParts then builds the document from them and decides about the tag. The
 * header fields live here and reach the stored profile's root only through copyHeaderToProfile.
 * Category names come from the string table, apart from one that is translated directly.
 */
#include "options/SettingsSchema.h"

#include "foundation/StringTable.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlWriter.h"
#include "foundation/IO.h"
#include "options/XmlFieldTable.h"

#include <QCoreApplication>

#include <array>
#include <cwchar>

SettingsSchemaManager* settingsProfileManager = nullptr;

namespace SettingsSchemaDetail
{
// String-table ids of the category texts; category 16 has none in the table.
constexpr std::array<int, Profile::CategoryCount> categoryTextIds = {73, 74, 75, 76, 79, 77, 78, 80, 81,
                                                                     82, 83, 84, 85, 86, 87, 88, -1, 89};
constexpr unsigned manyComponentsId = 72;

// Text is kept as written while the user settings overlay is on and translated otherwise. The
// result is what the field holds, so a later write stores the translated text.
std::wstring userText(const std::wstring& text)
{
    return userSettingsOverlay.load() ? text : SchemaManagerDetail::translateName(text);
}

// An absent node can be a null pointer or a node object that reports itself as null; both count as
// missing.
bool presentNode(const AdvXMLParser::XMLNode* node)
{
    return node && !node->isNull();
}

std::wstring tableText(unsigned id)
{
    QString text = uiString(id);
    // Without a string table (tools, tests without one) the English source text stands.
    if (text.isEmpty())
        text = QString::fromUtf8(StringTableQt::sourceText(id));
    return text.toStdWString();
}
} // namespace SettingsSchemaDetail

namespace SettingsSchemaXml
{
using XmlFieldTable::Accessor;
using XmlFieldTable::Field;
using XmlFieldTable::Read;

// The category and description are translated as they are read (SettingsSchemaDetail::userText).
const Field<SettingsSchema> Fields[] = {
    {L"readOnly", &SettingsSchema::readOnly},
    {L"isDefault", &SettingsSchema::isDefault},
    {L"isVisible", &SettingsSchema::isVisible, Read::IfValue},
    // Never negative; a missing type is an ordinary profile except under the user's settings.
    {L"type", &SettingsSchema::type, Read::Choice, 0, INT32_MAX, 0, SettingsSchema::OrdinaryType, nullptr,
     XmlFieldTable::EmptyChoice::OutOfRange},
    {L"included", &SettingsSchema::included, Read::IfValue},
    {L"category", Accessor<SettingsSchema, std::wstring>{[](const SettingsSchema& s) { return s.category; },
                                                          [](SettingsSchema& s, std::wstring text) {
                                                              s.category = SettingsSchemaDetail::userText(text);
                                                          }},
     Read::Present},
    {L"description", Accessor<SettingsSchema, std::wstring>{[](const SettingsSchema& s) { return s.description; },
                                                             [](SettingsSchema& s, std::wstring text) {
                                                                 s.description = SettingsSchemaDetail::userText(text);
                                                             }},
     Read::Present},
    {L"tag", &SettingsSchema::tag, Read::Present},
};
} // namespace SettingsSchemaXml

// One slot per category, so the category number serves as the index.
SettingsSchema::SettingsSchema() : contentDescriptions(Profile::CategoryCount)
{
}

SettingsSchema::SettingsSchema(const Profile& source)
    : included(source.included),
      category(source.category),
      description(source.description),
      tag(source.tag),
      contentDescriptions(source.contentDescriptions),
      profile(source, true)
{
    // The source's list may have another length; recording and reading rely on a slot for each
    // category.
    contentDescriptions.resize(Profile::CategoryCount);
}

bool SettingsSchema::includes(int categoryNumber) const
{
    // The range is tested before the shift, which is undefined for a negative or too large count.
    // Numbers from CategoryCount to 63 can pass, so code that indexes by category needs its own
    // limit.
    return categoryNumber >= 0 && categoryNumber < 64 && (included & (int64_t(1) << categoryNumber)) != 0;
}

void SettingsSchema::readFromNode(AdvXMLParser::Element* element)
{
    using SettingsSchemaDetail::presentNode;
    XmlFieldTable::readFields(element, *this, SettingsSchemaXml::Fields);

    AdvXMLParser::Element* stored = element->findChildElement(L"Profile");
    if (presentNode(stored)) {
        profile.readFromNode(stored);
    } else {
        // Reading an empty document replaces whatever the profile held before, so nothing of an
        // earlier read remains under the new header.
        AdvXMLParser::Document empty(L"Profile");
        profile.readFromNode(empty.getRootElement());
    }

    // Emptied before reading, so texts of an earlier read do not survive and each index below is
    // in range.
    contentDescriptions.assign(Profile::CategoryCount, std::wstring());
    AdvXMLParser::Element* texts = element->findChildElement(L"ContentDescription");
    for (int n = 0; n < Profile::CategoryCount; ++n)
        readXmlString(contentDescriptions[std::size_t(n)], texts->findAttribute(categoryKey(n)));
}

void SettingsSchema::writeToNode(AdvXMLParser::Element* element)
{
    XmlFieldTable::writeFields(element, *this, SettingsSchemaXml::Fields);
    profile.writeToNode(element->addElement(L"Profile"));

    bool any = false;
    // Both limits are needed: resetContent leaves the list with no slots, and the list is public
    // and could be longer than the categories.
    for (std::size_t n = 0; n < contentDescriptions.size() && n < std::size_t(Profile::CategoryCount); ++n)
        any = any || !contentDescriptions[n].empty();
    // With no text at all the ContentDescription element is left out entirely.
    if (!any)
        return;
    AdvXMLParser::Element* texts = element->addElement(L"ContentDescription");
    for (std::size_t n = 0; n < contentDescriptions.size() && n < std::size_t(Profile::CategoryCount); ++n) {
        if (!contentDescriptions[n].empty())
            setAttributeString(texts->getOrAddAttribute(categoryKey(int(n))), contentDescriptions[n]);
    }
}

bool SettingsSchema::recordPart(int categoryNumber, LoadableFromXML* part)
{
    // includes accepts numbers up to 63, so the upper limit here protects the access to the text
    // slot.
    if (!part || !includes(categoryNumber) || categoryNumber >= Profile::CategoryCount)
        return false;
    // Restores the slots after resetContent, which empties the list.
    contentDescriptions.resize(Profile::CategoryCount);
    contentDescriptions[std::size_t(categoryNumber)] = part->contentDescription();
    profile.registerPart(part);
    return true;
}

bool SettingsSchema::registerPartIn(int categoryNumber, LoadableFromXML* part, Profile* target) const
{
    // No limit by CategoryCount is needed, because no text slot is touched.
    if (!target || !part || !includes(categoryNumber))
        return false;
    target->registerPart(part);
    return true;
}

void SettingsSchema::clearProfile()
{
    profile.clear();
}

// The stored document and its parts stay; clearProfile empties those.
void SettingsSchema::resetContent()
{
    included = 0;
    contentDescriptions.clear();
}

std::wstring SettingsSchema::categoryText() const
{
    return category.empty() ? includedSummary(included) : category;
}

std::wstring SettingsSchema::contentDescriptionOf(int categoryNumber) const
{
    // The size is tested too, since after resetContent a category can be included again before it
    // has a slot.
    if (categoryNumber < 0 || categoryNumber >= Profile::CategoryCount || !includes(categoryNumber) ||
        std::size_t(categoryNumber) >= contentDescriptions.size())
        return std::wstring();
    return contentDescriptions[std::size_t(categoryNumber)];
}

std::wstring SettingsSchema::shortDescription() const
{
    // "Jazz\r\nfor trumpet" gives "Jazz"; a description that begins with a line break gives an
    // empty text.
    const std::size_t end = description.find_first_of(L"\r\n\t");
    return end == std::wstring::npos ? description : description.substr(0, end);
}

// The name is passed in because this class has no field for it. The type and the readOnly,
// isDefault and isVisible flags are not copied.
void SettingsSchema::copyHeaderToProfile(const std::wstring& name)
{
    profile.name = name;
    profile.description = description;
    profile.category = category;
    profile.included = included;
    profile.contentDescriptions = contentDescriptions;
    profile.tag = tag;
}

void SettingsSchema::refreshFromParts(const std::wstring* previousText)
{
    // Comes first, so that the comparison below sees the new content.
    profile.storeParts(true, true);
    if (previousText) {
        std::wstring now;
        // The tag is itself one of the written fields, so it may change only after this
        // comparison. previousText must have been saved with the same second argument, or equal
        // content could look different.
        saveToString(now, false);
        if (now == *previousText)
            return;
    }
    tag = IO::newUuidString();
}

int SettingsSchema::categoryTextId(int categoryNumber)
{
    if (categoryNumber < 0 || categoryNumber >= Profile::CategoryCount)
        return -1;
    return SettingsSchemaDetail::categoryTextIds[std::size_t(categoryNumber)];
}

std::wstring SettingsSchema::categoryName(int categoryNumber)
{
    // -1 stands both for a number out of range and for category 16, which is why 16 is asked for
    // separately below.
    const int id = categoryTextId(categoryNumber);
    if (id >= 0)
        return SettingsSchemaDetail::tableText(unsigned(id));
    if (categoryNumber == 16)
        return QCoreApplication::translate("SettingsSchema", "EGG Settings").toStdWString();
    return std::wstring();
}

// A mask of 5 gives the names of categories 0 and 2 joined by "+"; a mask of 15 has four bits and
// gives the collective text.
std::wstring SettingsSchema::includedSummary(int64_t mask)
{
    std::vector<int> set;
    for (int n = 0; n < Profile::CategoryCount; ++n) {
        if (mask & (int64_t(1) << n))
            set.push_back(n);
    }
    if (set.empty())
        return std::wstring();
    if (set.size() > 3)
        return SettingsSchemaDetail::tableText(SettingsSchemaDetail::manyComponentsId);
    std::wstring summary;
    for (int n : set) {
        if (!summary.empty())
            summary += L"+";
        summary += categoryName(n);
    }
    return summary;
}
