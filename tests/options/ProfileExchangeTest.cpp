// Profile exchange files as they are written: the root's attributes, the parts in name order, the
// content texts, the 64-bit type set, and no file at all when it cannot be written.
#include "foundation/NMException.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlParser.h"
#include "options/ProfileExchange.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ProfileExchangeTesting
{
std::vector<std::wstring> attributeNames(const AdvXMLParser::Element* element)
{
    std::vector<std::wstring> names;
    for (const auto& attribute : element->getAttributes())
        names.push_back(attribute->getName());
    return names;
}

std::vector<std::wstring> childNames(const AdvXMLParser::Element* element)
{
    std::vector<std::wstring> names;
    for (const auto& child : element->getChildren())
        if (child->isNodeType(AdvXMLParser::ElementNode))
            names.push_back(child->getName());
    return names;
}

std::wstring attribute(const AdvXMLParser::Element* element, const wchar_t* name)
{
    const AdvXMLParser::Attribute* found = element->findAttribute(name);
    return found && !found->isNull() ? found->getValue() : std::wstring(L"<none>");
}

// A folder this process cannot create files in. The superuser writes into read-only folders, so
// then the kernel's process folder stands in.
QString unwritableFolder(const QTemporaryDir& dir)
{
    const QString folder = dir.filePath(QStringLiteral("locked"));
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QFile probe(folder + QStringLiteral("/probe"));
    if (!probe.open(QIODevice::WriteOnly))
        return folder;
    probe.remove();
    return QStringLiteral("/proc");
}

class ExchangeFile : public ::testing::Test
{
protected:
    // "Choir": own category, two lines of description, types 0 and 40, one content text, and a
    // stored document as an older import left it: stale root attributes, parts out of order.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        SettingsSchema choir;
        choir.category = L"Mine";
        choir.description = L"First\nSecond";
        choir.tag = L"{00000000-0000-0000-0000-00000000c401}";
        choir.included = (int64_t(1) << 0) | (int64_t(1) << 40);
        choir.contentDescriptions[0] = L"logarithmic";
        ASSERT_TRUE(choir.profile.loadFromString(
            L"<Harmexa name=\"Old\" category=\"Stale\" releaseVersion=\"5\"><TimeZoom range=\"4\"/>"
            L"<LinLog scaleMode=\"1\"/><ContentDescription timeZoom=\"old\"/></Harmexa>"));
        list.profiles[L"Choir"] = choir;
        SettingsSchema fresh;
        fresh.description = L"never written";
        fresh.included = int64_t(1) << 1;
        list.profiles[L"Fresh"] = fresh;
    }

    std::unique_ptr<AdvXMLParser::Document> exported(const wchar_t* name, QByteArray* bytes = nullptr)
    {
        list.selectSchema(name);
        const QString path = dir.filePath(QStringLiteral("sub/out.qmwp"));
        EXPECT_TRUE(ProfileExchange::exportCurrent(list, path.toStdWString()));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray data = file.readAll();
        if (bytes)
            *bytes = data;
        const std::wstring text = QString::fromUtf8(data).toStdWString();
        AdvXMLParser::Parser parser;
        return parser.parse(text);
    }

    QTemporaryDir dir;
    SettingsSchemaManager list;
};
} // namespace ProfileExchangeTesting

using ProfileExchangeTesting::ExchangeFile;

TEST_F(ExchangeFile, RootCarriesTheProfilesOwnFieldsAndThePartsFollowInNameOrder)
{
    using namespace ProfileExchangeTesting;
    QByteArray bytes;
    const auto document = exported(L"Choir", &bytes);
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << "UTF-8 with byte-order mark";
    const AdvXMLParser::Element* root = document->getRootElement();
    EXPECT_EQ(root->getName(), L"Harmexa");
    EXPECT_EQ(attributeNames(root), (std::vector<std::wstring>{L"name", L"tag", L"category", L"description",
                                                               L"included", L"releaseVersion", L"build"}));
    EXPECT_EQ(attribute(root, L"name"), L"Choir");
    EXPECT_EQ(attribute(root, L"category"), L"Mine");
    EXPECT_EQ(attribute(root, L"releaseVersion"), L"7");
    EXPECT_EQ(attribute(root, L"build"), L"8802");
    EXPECT_EQ(attribute(root, L"included"), std::to_wstring((int64_t(1) << 40) | 1));
    EXPECT_EQ(childNames(root), (std::vector<std::wstring>{L"LinLog", L"TimeZoom", L"ContentDescription"}));
    const AdvXMLParser::Element* texts = root->findChildElement(L"ContentDescription");
    EXPECT_EQ(attributeNames(texts), std::vector<std::wstring>{L"frequencyScale"}) << "only the non-empty texts";

    // Read back as an import reads it: the type set keeps its high bit.
    Profile back(false);
    ASSERT_TRUE(back.loadFromFile(dir.filePath(QStringLiteral("sub/out.qmwp")).toStdWString()));
    EXPECT_EQ(back.included, (int64_t(1) << 40) | 1);
    EXPECT_EQ(back.description, L"First\nSecond");
    EXPECT_EQ(back.tag, L"{00000000-0000-0000-0000-00000000c401}");
}

TEST_F(ExchangeFile, AProfileNeverWrittenGivesItsRootAlone)
{
    using namespace ProfileExchangeTesting;
    const auto document = exported(L"Fresh");
    const AdvXMLParser::Element* root = document->getRootElement();
    // No own category (its listed category comes from its types), no tag, no content texts.
    EXPECT_EQ(attributeNames(root),
              (std::vector<std::wstring>{L"name", L"description", L"included", L"releaseVersion", L"build"}));
    EXPECT_TRUE(childNames(root).empty());
}

TEST_F(ExchangeFile, NothingIsWrittenWithoutACurrentProfileOrIntoAFolderThatRefusesFiles)
{
    list.currentName.clear();
    list.currentSchema = nullptr;
    const QString path = dir.filePath(QStringLiteral("none.qmwp"));
    EXPECT_FALSE(ProfileExchange::exportCurrent(list, path.toStdWString()));
    EXPECT_FALSE(QFileInfo::exists(path));

    const QString folder = ProfileExchangeTesting::unwritableFolder(dir);
    const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    list.selectSchema(L"Choir");
    const QString target = folder + QStringLiteral("/choir.qmwp");
    EXPECT_THROW(ProfileExchange::exportCurrent(list, target.toStdWString()), IOException);
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), before) << "no temporary file left behind";
    QFile::setPermissions(dir.filePath(QStringLiteral("locked")), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                       QFileDevice::ExeOwner);
}
