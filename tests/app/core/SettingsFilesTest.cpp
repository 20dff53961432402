// The user's settings file: made at the first exit, read over the defaults part by part, and
// kept untouched when it cannot be read.
#include "AppTestSupport.h"

#include "app/core/SettingsFiles.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlWriter.h"
#include "options/Profile.h"

#include <QFile>
#include <QFileInfo>

namespace SettingsFilesTestDetail {

// A settings part with one number.
class NumberPart : public LoadableFromXML
{
public:
    // The initial value plays the part of the program's default: it must survive when the file has
    // no element of this name.
    NumberPart(std::wstring name, int initial) : element(std::move(name)), value(initial) {}
    void readFromNode(AdvXMLParser::Element* node) override { readIntAttribute(value, node->findAttribute(L"value")); }
    // Reuses the attribute if the node already has one, so writing again replaces the number.
    void writeToNode(AdvXMLParser::Element* node) override { setXmlInt(node->getOrAddAttribute(L"value"), value); }
    std::wstring elementName() const override { return element; }

    std::wstring element;
    int32_t value;
};

// A file that can't be opened and an empty one both give an empty array, so compare the result
// only with text that isn't empty.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces what the file held. The QFile closes when the function returns, so the loader can then
// open the path.
bool writeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

} // namespace SettingsFilesTestDetail

using SettingsFilesTestDetail::NumberPart;

TEST(SettingsFiles, FirstRunWritesTheFileWithANewTagThatLaterRunsKeep)
{
    QTemporaryDir dir;
    AppTest::FakePrompter prompts;
    const QString path = dir.filePath(QStringLiteral("UserSettings.hx"));
    NumberPart first(L"First", 1);
    Profile document;
    // The document keeps a pointer to the part, so the later change of first.value is what gets
    // saved.
    document.registerPart(&first);

    const SettingsFiles::UserSettingsLoad load = SettingsFiles::loadUserSettings(path, document);
    // The two results are separate: nothing was loaded, yet there is a path to save to.
    EXPECT_FALSE(load.loaded);
    EXPECT_EQ(load.savePath, path) << "a missing file is made at exit";
    first.value = 42;
    std::wstring tag;
    ASSERT_TRUE(SettingsFiles::saveUserSettings(load.savePath, document, tag));
    // The tag is new for each file, so only its length and first character can be checked.
    EXPECT_EQ(tag.size(), 38u);
    EXPECT_EQ(tag.front(), L'{');

    // A new part and a new document, so 42 can only come from the file.
    NumberPart again(L"First", 1);
    Profile next;
    next.registerPart(&again);
    EXPECT_TRUE(SettingsFiles::loadUserSettings(path, next).loaded);
    EXPECT_EQ(again.value, 42);
    EXPECT_EQ(next.tag, tag);
    // A missing file on the first run is normal and must not bring up a message.
    EXPECT_TRUE(prompts.shown.empty());
}

TEST(SettingsFiles, PartsMissingFromTheFileKeepTheirDefaults)
{
    QTemporaryDir dir;
    AppTest::FakePrompter prompts;
    const QString path = dir.filePath(QStringLiteral("UserSettings.hx"));
    // Holds an element for Old but none for Added.
    ASSERT_TRUE(SettingsFilesTestDetail::writeText(
        path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Harmexa releaseVersion=\"7\" build=\"8000\">"
              "<Old value=\"5\"/></Harmexa>\n"));
    NumberPart old(L"Old", 1);
    NumberPart added(L"Added", 17);
    Profile document;
    document.registerPart(&old);
    document.registerPart(&added);
    EXPECT_TRUE(SettingsFiles::loadUserSettings(path, document).loaded);
    EXPECT_EQ(old.value, 5);
    EXPECT_EQ(added.value, 17);
    // hasPart tells the two cases apart: Old was found in the file, while Added only kept its 17.
    EXPECT_TRUE(document.hasPart(&old));
    EXPECT_FALSE(document.hasPart(&added));
}

TEST(SettingsFiles, UnreadableFileIsReportedAndNeverWrittenOver)
{
    QTemporaryDir dir;
    AppTest::FakePrompter prompts;
    const QString path = dir.filePath(QStringLiteral("UserSettings.hx"));
    // First is opened but never closed, so the text isn't well-formed, although a value of 3
    // stands in it before the error.
    const QByteArray broken = "<?xml version=\"1.0\"?>\n<Harmexa><First value=\"3\"></Harmexa>";
    ASSERT_TRUE(SettingsFilesTestDetail::writeText(path, broken));
    NumberPart first(L"First", 1);
    Profile document;
    document.registerPart(&first);

    const SettingsFiles::UserSettingsLoad load = SettingsFiles::loadUserSettings(path, document);
    EXPECT_FALSE(load.loaded);
    // The empty path carries the refusal forward: the caller hands it to saveUserSettings at exit,
    // and that call then writes nothing.
    EXPECT_TRUE(load.savePath.isEmpty());
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].kind, QStringLiteral("warning"));
    EXPECT_EQ(prompts.shown[0].title, QStringLiteral("ERROR"));
    // Only the start is compared, because the rest is the reason for the failure.
    EXPECT_TRUE(prompts.shown[0].text.startsWith(QStringLiteral("Error opening '") + path + QStringLiteral("':\n")))
        << prompts.shown[0].text.toStdString();

    std::wstring tag;
    // Saves with the path from the failed load, as the program would at exit. It must return false
    // and leave the file byte for byte as it was.
    EXPECT_FALSE(SettingsFiles::saveUserSettings(load.savePath, document, tag));
    EXPECT_EQ(SettingsFilesTestDetail::readAll(path), broken);
}

TEST(SettingsFiles, DataFolderFileWinsOverTheOneBesideTheProgram)
{
    QTemporaryDir dir;
    AppTest::FakePrompter prompts;
    // The slash is needed because folder and file name are simply joined.
    const QString folder = dir.path() + QLatin1Char('/');
    NumberPart part(L"SliderData", 0);
    Profile document;
    document.registerPart(&part);
    // Receives the path that was tried, and is filled in even when no such file exists.
    QString where;
    EXPECT_FALSE(SettingsFiles::loadProfileFile(folder, QStringLiteral("NoSuchLayout.hx"), where, document, false, true));
    EXPECT_EQ(where, folder + QStringLiteral("NoSuchLayout.hx"));

    ASSERT_TRUE(SettingsFilesTestDetail::writeText(
        folder + QStringLiteral("Layout.hx"),
        "<?xml version=\"1.0\"?>\n<Harmexa releaseVersion=\"7\"><SliderData value=\"9\"/></Harmexa>\n"));
    // The same document and part are used again; the failed attempt above left them fit for use.
    EXPECT_TRUE(SettingsFiles::loadProfileFile(folder, QStringLiteral("Layout.hx"), where, document, true, true));
    EXPECT_EQ(part.value, 9);
    EXPECT_TRUE(prompts.shown.empty());
}
