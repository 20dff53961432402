// The settings-record base: release-version check, child lookup, saving, file-located error
// messages, the fallback load and the profile fields.
#include "foundation/IO.h"
#include "foundation/LoadableFromXML.h"
#include "foundation/Log.h"
#include "foundation/XmlParser.h"
#include "foundation/XmlWriter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cwchar>
#include <optional>

namespace
{

// Counts its reads and remembers the release version seen while reading.
class CountingOptionsRecord : public LoadableFromXML
{
public:
    void readFromNode(AdvXMLParser::Element* element) override
    {
        ++reads;
        versionDuringRead = loadedReleaseVersion.load();
        elementRead = element->getName();
        readIntAttribute(value, element->findAttribute(L"value"));
    }
    void writeToNode(AdvXMLParser::Element* element) override
    {
        setXmlInt(element->getOrAddAttribute(L"value"), value);
        setXmlText(element->getOrAddAttribute(L"text"), L"a\"b");
    }
    std::wstring elementName() const override { return L"Options"; }

    int reads = 0;
    int versionDuringRead = -1;
    std::wstring elementRead;
    int32_t value = 0;
};

class PlainProfileRecord : public SchemaBase
{
public:
    std::wstring elementName() const override { return L"Profile"; }
};

struct LoadableOverlayGuard
{
    LoadableOverlayGuard() { userSettingsOverlay = true; }
    ~LoadableOverlayGuard() { userSettingsOverlay = false; }
};

AdvXMLParser::ParsingException parseErrorOfText(const std::wstring& text)
{
    try {
        AdvXMLParser::Parser().parse(text);
    } catch (const AdvXMLParser::ParsingException& error) {
        return error;
    }
    ADD_FAILURE() << "text parsed without error";
    return AdvXMLParser::ParsingException(0, 0, 0, 0);
}

} // namespace

TEST(LoadableFromXML, ReleaseVersionTable)
{
    struct Case
    {
        const wchar_t* text;
        bool accepted;
        int version;
    };
    const Case cases[] = {
        {L"<Options value=\"5\"/>", true, 7},
        {L"<Options releaseVersion=\"2\" value=\"5\"/>", true, 2},
        {L"<Options releaseVersion=\"7\" build=\"9999\" value=\"5\"/>", true, 7},
        {L"<Options releaseVersion=\"\" value=\"5\"/>", true, 0},
        {L"<Options releaseVersion=\"abc\" value=\"5\"/>", true, 0},
        {L"<Options releaseVersion=\"8\" value=\"5\"/>", false, 8},
    };
    for (const Case& c : cases) {
        CountingOptionsRecord record;
        loadedReleaseVersion = 99;
        if (c.accepted) {
            EXPECT_TRUE(record.loadFromString(c.text, nullptr, 0)) << c.text;
            EXPECT_EQ(record.reads, 1);
            EXPECT_EQ(record.versionDuringRead, c.version) << c.text;
            EXPECT_EQ(record.value, 5);
        } else {
            try {
                record.loadFromString(c.text, nullptr, 0);
                ADD_FAILURE() << "accepted a newer release";
            } catch (const InvalidXMLException& error) {
                EXPECT_EQ(error.getMessage(), InvalidXMLException::messageTemplate(InvalidXMLException::NewerVersion));
                EXPECT_EQ(error.startLine, 1);
            }
            EXPECT_EQ(record.reads, 0);
        }
        EXPECT_EQ(loadedReleaseVersion.load(), c.version) << c.text;
    }
}

TEST(LoadableFromXML, EmptyTextsAndMissingChildrenReadNothing)
{
    CountingOptionsRecord record;
    loadedReleaseVersion = 3;
    EXPECT_FALSE(record.loadFromString(L"", nullptr, 0));
    EXPECT_FALSE(record.loadFromString(nullptr, nullptr, 0));
    EXPECT_EQ(record.reads, 0);
    EXPECT_EQ(loadedReleaseVersion.load(), 3);

    EXPECT_TRUE(record.loadFromString(L"<Harmexa><Other/></Harmexa>", L"Options", 0));
    EXPECT_EQ(record.reads, 0);
    EXPECT_TRUE(record.loadFromString(L"<Harmexa><Options value=\"3\"/><Options value=\"4\"/></Harmexa>", L"Options", 0));
    EXPECT_EQ(record.reads, 1);
    EXPECT_EQ(record.elementRead, L"Options");
    EXPECT_EQ(record.value, 3);

    // An explicit length stops the text early.
    const std::wstring text = L"<Options value=\"9\"/>garbage<";
    EXPECT_TRUE(record.loadFromString(text.c_str(), nullptr, 20));
    EXPECT_EQ(record.value, 9);
    EXPECT_THROW(record.loadFromString(L"<Options", nullptr, 0), AdvXMLParser::ParsingException);
    EXPECT_TRUE(record.tryLoadFromString(L"<Options/>"));
    EXPECT_FALSE(record.tryLoadFromString(L"<Options releaseVersion=\"12\"/>"));
    EXPECT_TRUE(record.tryLoadFromString(L""));
}

TEST(LoadableFromXML, SaveToStringWithAndWithoutRoot)
{
    CountingOptionsRecord record;
    record.value = 12;
    std::wstring text;
    record.saveToString(text, true, nullptr, nullptr);
    EXPECT_EQ(text, L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    L"<Options value=\"12\" text=\"a&quot;b\" releaseVersion=\"7\" build=\"8802\"/>");
    record.saveToString(text, true, L"Harmexa", L"Mine");
    EXPECT_EQ(text, L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    L"<Harmexa releaseVersion=\"7\" build=\"8802\">\n"
                    L"  <Options name=\"Mine\" value=\"12\" text=\"a&quot;b\"/>\n"
                    L"</Harmexa>");
    record.saveToString(text, false, nullptr, nullptr);
    EXPECT_EQ(text, L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Options value=\"12\" text=\"a&quot;b\"/>");
}

TEST(LoadableFromXML, SaveToFileWritesTheWholeFileAndLoadsBack)
{
    QTemporaryDir dir;
    const std::wstring path = dir.filePath(QStringLiteral("new folder/UserSettings.hx")).toStdWString();
    CountingOptionsRecord record;
    record.value = 77;
    record.saveToFile(path, L"Harmexa", nullptr);
    QFile file(QString::fromStdWString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Harmexa releaseVersion=\"7\""));
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("new folder"))).entryList(QDir::Files | QDir::Hidden).size(), 1);

    CountingOptionsRecord loaded;
    EXPECT_TRUE(loaded.loadFromFile(path.c_str(), L"Options"));
    EXPECT_EQ(loaded.value, 77);
    EXPECT_FALSE(loaded.loadFromFile(dir.filePath(QStringLiteral("missing.hx")).toStdWString()));

    // A folder in the file's place: the save fails loudly.
    QDir().mkpath(dir.filePath(QStringLiteral("taken.hx")));
    EXPECT_THROW(record.saveToFile(dir.filePath(QStringLiteral("taken.hx")).toStdWString(), nullptr, nullptr), IOException);
}

TEST(LoadableFromXML, ParseErrorsNameFileLinePositionAndSourceLine)
{
    struct Case
    {
        std::wstring text;
        std::wstring sourceLine;
    };
    const Case cases[] = {
        {L"<Harmexa>\n  <Options value=\"1\">\n  <Broken a=1/>\n</Harmexa>\n", L"  <Broken a=1/>"},
        {L"<Harmexa a=>\n</Harmexa>\n", L"<Harmexa a=>"},
        {L"<Harmexa>\r\n  <A>&bad;</A>\r\n</Harmexa>", L"  <A>&bad;</A>\r"},
        {L"<Harmexa>\n</Harmexa>\n<Second/>\n", L"<Second/>"},
        {L"<Harmexa>\n", L""},
    };
    QTemporaryDir dir;
    const std::wstring path = dir.filePath(QStringLiteral("b\u00e4d file.hx")).toStdWString();
    for (const Case& c : cases) {
        IO::writeTextFile(path, c.text);
        const AdvXMLParser::ParsingException parseError = parseErrorOfText(c.text);
        CountingOptionsRecord record;
        try {
            record.loadFromFile(path);
            ADD_FAILURE() << "no error";
        } catch (const InvalidXMLException& error) {
            const std::wstring expected = L"XML Parsing Error in file '" + path + L"' at line " +
                                          std::to_wstring(parseError.getLine()) + L", position " +
                                          std::to_wstring(parseError.getColumn()) + L":\n" + c.sourceLine + L"\n" +
                                          parseError.getErrorMessage();
            EXPECT_EQ(error.getMessage(), expected);
        }
        EXPECT_EQ(record.reads, 0);
    }
}

// A settings file over the parser's totals is refused with the parser's reason; one longer than
// the parser takes is refused by its size, before it is read; a large legal one loads.
TEST(LoadableFromXML, SettingsFilesAreBoundedInTotal)
{
    using AdvXMLParser::Parser;
    // count Options elements of perElement attributes each.
    const auto document = [](int count, int perElement) {
        std::wstring attributes;
        for (int i = 0; i < perElement; ++i)
            attributes += L" a" + std::to_wstring(i) + L"=\"1\"";
        std::wstring text = L"<Harmexa>\n";
        for (int i = 0; i < count; ++i)
            text += L"<Options value=\"7\"" + attributes + L"/>\n";
        return text + L"</Harmexa>\n";
    };
    const int perElement = Parser::kMaxAttributes - 1;
    const int legalCount = Parser::kMaxTotalAttributes / Parser::kMaxAttributes;
    QTemporaryDir dir;
    const std::wstring legal = dir.filePath(QStringLiteral("legal.hx")).toStdWString();
    const std::wstring tooMany = dir.filePath(QStringLiteral("many.hx")).toStdWString();
    const QString tooLong = dir.filePath(QStringLiteral("long.hx"));
    IO::writeTextFile(legal, document(legalCount, perElement));
    IO::writeTextFile(tooMany, document(legalCount + 1, perElement));
    {
        QFile file(tooLong);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.write("<Harmexa/>") == 10);
        // Sparse: the size alone refuses it.
        ASSERT_TRUE(file.resize(Parser::kMaxCharacters + 1));
    }

    CountingOptionsRecord loaded;
    EXPECT_TRUE(loaded.loadFromFile(legal.c_str(), L"Options"));
    EXPECT_EQ(loaded.reads, 1);
    EXPECT_EQ(loaded.value, 7);

    const struct
    {
        std::wstring path;
        const wchar_t* reason;
    } refused[] = {
        {tooMany, L"The document has too many attributes"},
        {tooLong.toStdWString(), L"The document is too long"},
    };
    for (const auto& c : refused) {
        CountingOptionsRecord record;
        try {
            record.loadFromFile(c.path.c_str(), L"Options");
            ADD_FAILURE() << "loaded";
        } catch (const InvalidXMLException& error) {
            const std::wstring message = error.getMessage();
            EXPECT_EQ(message.rfind(L"XML Parsing Error in file '" + c.path + L"'", 0), 0u);
            EXPECT_EQ(message.substr(message.size() - std::wcslen(c.reason)), c.reason);
        }
        EXPECT_EQ(record.reads, 0);
    }
}

TEST(LoadableFromXML, NewerFileNamesTheRootElementsPosition)
{
    QTemporaryDir dir;
    const std::wstring path = dir.filePath(QStringLiteral("newer.hx")).toStdWString();
    IO::writeTextFile(path, L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Harmexa releaseVersion=\"9\">\n</Harmexa>\n");
    CountingOptionsRecord record;
    try {
        record.loadFromFile(path);
        FAIL() << "no error";
    } catch (const InvalidXMLException& error) {
        const std::wstring prefix = L"Error in file '" + path + L"' at line " + std::to_wstring(error.startLine) +
                                    L", position " + std::to_wstring(error.startColumn) + L":\n" +
                                    L"<Harmexa releaseVersion=\"9\">\n";
        EXPECT_EQ(error.startLine, 2);
        EXPECT_EQ(error.getMessage(), prefix + InvalidXMLException::messageTemplate(InvalidXMLException::NewerVersion));
    }
}

TEST(LoadableFromXML, MessageTemplatesReplaceTheFirstPlaceholders)
{
    AdvXMLParser::Document document(L"Root");
    AdvXMLParser::Element* element = document.getRootElement()->addElement(L"Vowel%s");
    const InvalidXMLException unknown(element, InvalidXMLException::UnknownType, L"X");
    EXPECT_EQ(unknown.getMessage(), L"The Vowel%s type 'X' is unknown");
    const InvalidXMLException attribute(element, InvalidXMLException::UndefinedAttribute, L"colour");
    EXPECT_EQ(attribute.getMessage(),
              L"XML Validation Error: The attribute with the name \"colour\" is not defined as a child of <Vowel%s>.");
    const InvalidXMLException once(element, InvalidXMLException::OnlyOnce, L"ignored");
    EXPECT_EQ(once.getMessage(), L"Element <Vowel%s> can only occur once in this context");
    EXPECT_STREQ(once.what(), "Element <Vowel%s> can only occur once in this context");
}

TEST(LoadableFromXML, FallbackAnswersTheRealResult)
{
    QTemporaryDir dir;
    const std::wstring good = dir.filePath(QStringLiteral("good.hx")).toStdWString();
    const std::wstring fallback = dir.filePath(QStringLiteral("fallback.hx")).toStdWString();
    const std::wstring broken = dir.filePath(QStringLiteral("broken.hx")).toStdWString();
    const std::wstring missing = dir.filePath(QStringLiteral("missing.hx")).toStdWString();
    IO::writeTextFile(good, L"<Options value=\"1\"/>");
    IO::writeTextFile(fallback, L"<Options value=\"2\"/>");
    IO::writeTextFile(broken, L"<Options value=\"3\"");

    struct Case
    {
        std::wstring first;
        std::optional<std::wstring> second;
        bool result;
        int value;
    };
    const Case cases[] = {
        {good, fallback, true, 1},
        {missing, fallback, true, 2},
        {broken, fallback, true, 2},
        {missing, std::nullopt, false, 0},
        {broken, std::nullopt, false, 0},
        {missing, missing, false, 0},
    };
    Logger::instance().setLevel(LogMessage);
    for (const Case& c : cases) {
        CountingOptionsRecord record;
        EXPECT_EQ(record.loadFromFileWithFallback(c.first, c.second ? c.second->c_str() : nullptr), c.result);
        EXPECT_EQ(record.value, c.value);
    }
    // The broken file's message went to the log.
    CountingOptionsRecord record;
    record.loadFromFileWithFallback(broken, nullptr);
    EXPECT_NE(Logger::instance().lastText().find(L"XML Parsing Error in file '" + broken), std::wstring::npos);
    Logger::instance().setLevel(LogNoLogging);

    // Errors of the fallback itself reach the caller.
    EXPECT_THROW(record.loadFromFileWithFallback(missing, broken.c_str()), InvalidXMLException);
}

TEST(SchemaBase, WritesOnlyWhatDiffersFromTheDefaults)
{
    PlainProfileRecord record;
    AdvXMLParser::Document document(L"Profile");
    record.writeToNode(document.getRootElement());
    EXPECT_TRUE(document.getRootElement()->getAttributes().empty());

    record.category = L"Choir";
    record.description = L"Warm";
    record.readOnly = true;
    record.isDefault = true;
    record.isVisible = false;
    AdvXMLParser::Document full(L"Profile");
    record.writeToNode(full.getRootElement());
    EXPECT_EQ(AdvXMLParser::writeToString(*full.getRootElement()),
              L"\n<Profile category=\"Choir\" description=\"Warm\" readOnly=\"true\" isDefault=\"true\" isVisible=\"false\"/>");
}

TEST(SchemaBase, ReadingMakesVisibleAndTheOverlayKeepsAbsentTexts)
{
    PlainProfileRecord record;
    record.isVisible = false;
    record.category = L"Before";
    record.description = L"Old";
    ASSERT_TRUE(record.loadFromString(L"<Profile readOnly=\"true\" isDefault=\"True\"/>", nullptr, 0));
    EXPECT_TRUE(record.isVisible);
    EXPECT_TRUE(record.readOnly);
    EXPECT_FALSE(record.isDefault);
    EXPECT_EQ(record.category, L"");
    EXPECT_EQ(record.description, L"");

    record.category = L"Before";
    {
        LoadableOverlayGuard overlay;
        ASSERT_TRUE(record.loadFromString(L"<Profile description=\"New\" isVisible=\"false\"/>", nullptr, 0));
    }
    EXPECT_EQ(record.category, L"Before");
    EXPECT_EQ(record.description, L"New");
    EXPECT_FALSE(record.isVisible);
}
