// The tone generator's profile list with its factory presets and the user's profiles over them, and
// profile files: export in the chosen order, import of what the list does not hold yet.
#include "options/ToneGeneratorProfileFiles.h"

#include "OptionsTestSupport.h"
#include "options/Profile.h"
#include "options-gui/ProgramObjects.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <clocale>
#include <string>
#include <vector>

namespace ToneGeneratorProfilesTesting {

using Options::ToneGeneratorOptions;
using OptionsTest::OverlayScope;

// Gtest messages stream narrow text, so wide names go through QString, which yields UTF-8.
std::string narrow(const std::wstring& text)
{
    return QString::fromStdWString(text).toStdString();
}

// Each test gets a fresh fixture. The factory presets are loaded once per test and copied into the
// list, which the tests then change, so the first object stays a clean base for another reload.
class ToneGeneratorProfileList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp keeps the test body from running, so the tests can rely on both
        // the folder and the presets.
        ASSERT_TRUE(dir.isValid());
        // This load runs without an OverlayScope, unlike overlay() below. That is the difference
        // between filling the list with factory presets and laying a user's document over it.
        ASSERT_TRUE(factory.loadFromFile(ProgramObjects::defaultSettingsPath().toStdWString().c_str(),
                                         factory.elementName().c_str()));
        list = factory;
    }

    // Names resolve inside the temporary folder, which is removed with the fixture, so tests may
    // reuse file names freely. The names are read as Latin-1.
    std::wstring path(const char* name) const { return dir.filePath(QString::fromLatin1(name)).toStdWString(); }

    // Reads a user document holding one table over the list.
    void overlay(const std::wstring& releaseVersion, const std::wstring& profiles)
    {
        // The release version is a parameter because it takes part in deciding whether a stored
        // record may replace a factory preset.
        const std::wstring text = L"<Harmexa releaseVersion=\"" + releaseVersion +
                                  L"\"><ToneGeneratorOptionsTable current=\"\">" + profiles +
                                  L"</ToneGeneratorOptionsTable></Harmexa>";
        // The scope has to live until loadFromString() has returned. As a local declared before
        // the call, it ends with the function.
        OverlayScope scope;
        list.loadFromString(text.c_str(), L"ToneGeneratorOptionsTable");
    }

    QTemporaryDir dir;
    ToneGeneratorSchemaManager factory; // the presets of the embedded defaults
    ToneGeneratorSchemaManager list;
};

// Fourteen names in the order in which the profile list iterates. The comparison is exact, so a
// new preset belongs here at its sorted position, and the settings file test derives its expected
// count from this size.
const std::vector<std::wstring> kPresets = {
    L"01 Sine Wave",       L"02a Sawtooth Wave",         L"02b Smooth Sawtooth Wave", L"03 Impulse Train",
    L"04 Square Wave",     L"05 Stepped Intensity Scale", L"Default Settings",        L"Major triad",
    L"Minor triad (female)", L"Minor triad (male)",      L"Slow ascending pitch",    L"Steady tone",
    L"Vowel Sequence",     L"You - Oui",
};

TEST_F(ToneGeneratorProfileList, FactoryPresetsLoadReadOnlyAndRoundTrip)
{
    std::vector<std::wstring> names;
    for (auto& [name, profile] : list.profiles) {
        names.push_back(name);
        EXPECT_TRUE(profile.readOnly && profile.isDefault) << narrow(name);
        // Written and read back, a preset writes the same text again.
        OptionsTest::Written written(profile);
        // Reading starts from a default record. A value that was written but not read back would
        // fall to its default and show up as a difference between the two texts.
        ToneGeneratorOptions back;
        back.readFromNode(written.get());
        EXPECT_EQ(OptionsTest::Written(back).text(), written.text()) << narrow(name);
    }
    EXPECT_EQ(names, kPresets);
    EXPECT_EQ(list.currentName, L"01 Sine Wave"); // digits order before letters
    // This order is not alphabetical, so the categories have to keep their own sequence instead of
    // being sorted like the profile names.
    EXPECT_EQ(list.categoryOrder, (std::vector<std::wstring>{L"Presets", L"Basic Waveforms", L"Singing"}));

    // at() throws for a missing name, so a renamed preset fails the test here and does not slip in
    // as a new empty record.
    const ToneGeneratorOptions& defaults = list.profiles.at(L"Default Settings");
    EXPECT_TRUE(defaults.overwriteAll);
    EXPECT_EQ(defaults.defaultNode.filters().size(), 12u);
    const ToneGeneratorOptions& triad = list.profiles.at(L"Major triad");
    EXPECT_TRUE(triad.sineWaveParamOrDefault(0).enabled); // the legacy vibrato
    EXPECT_EQ(triad.sineWaveParamOrDefault(0).frequency, 6.5);
    const ToneGeneratorOptions& oui = list.profiles.at(L"You - Oui");
    // Fatal, because the next check indexes the fourth node.
    ASSERT_EQ(oui.nodes.size(), 4u);
    EXPECT_NEAR(oui.nodes[3].timeFraction, 0.75, 1e-12); // rescaled: the preset has no version
    EXPECT_EQ(list.profiles.at(L"05 Stepped Intensity Scale").gradientParamOrDefault(1).from, -42.0);
}

TEST_F(ToneGeneratorProfileList, TheUsersFileAddsProfilesButLeavesFactoryPresets)
{
    // The seven harmonics differ from the preset's single one, so numHarmonics alone tells which
    // of the two records is in the list.
    const std::wstring sine = L"<ToneGeneratorOptions name=\"01 Sine Wave\" isDefault=\"%1\" numHarmonics=\"7\"/>";
    // Each call works on a copy and swaps the two characters of the placeholder for the flag's
    // value, leaving the template usable for the next call.
    const auto withDefault = [&sine](const wchar_t* value) {
        std::wstring text = sine;
        text.replace(text.find(L"%1"), 2, value);
        return text;
    };
    // The three overlays act on the same list one after another, so their order counts: the first
    // two must leave the preset alone, and only the third replaces it. Here the version is
    // current, but the record calls itself a default, so the preset keeps its 1 harmonic.
    overlay(L"7", withDefault(L"true"));
    EXPECT_EQ(list.profiles.at(L"01 Sine Wave").numHarmonics, 1);
    EXPECT_TRUE(list.profiles.at(L"01 Sine Wave").readOnly);
    // Now the record is marked as the user's own, but it comes from release version 1, and the
    // preset stays again.
    overlay(L"1", withDefault(L"false"));
    EXPECT_EQ(list.profiles.at(L"01 Sine Wave").numHarmonics, 1);
    // Current version and isDefault false together let the record replace the preset, giving 7
    // harmonics. A name the list does not know is simply added.
    overlay(L"7", withDefault(L"false") + L"<ToneGeneratorOptions name=\"Mine\" numHarmonics=\"3\"/>");
    EXPECT_EQ(list.profiles.at(L"01 Sine Wave").numHarmonics, 7);
    EXPECT_EQ(list.profiles.at(L"Mine").numHarmonics, 3);

    // Only the user's own profiles are written back.
    OptionsTest::Written written(list, L"ToneGeneratorOptionsTable");
    std::vector<std::wstring> writtenNames;
    // The name is compared before the cast, since the children may include nodes that are not
    // elements.
    for (const auto& child : written.get()->getChildren())
        if (child->getName() == L"ToneGeneratorOptions")
            writtenNames.push_back(static_cast<AdvXMLParser::Element*>(child.get())->findAttribute(L"name")->getValue());
    // The replaced sine wave now counts as the user's and is written. The other thirteen presets
    // are left out.
    EXPECT_EQ(writtenNames, (std::vector<std::wstring>{L"01 Sine Wave", L"Mine"}));
}

TEST_F(ToneGeneratorProfileList, UserProfilesAndTheLiveProfileRoundTripThroughTheSettingsFile)
{
    // This profile is registered with the document on its own and never enters the list, so the
    // file has to carry both a table and a single record.
    ToneGeneratorOptions live;
    live.fundamentalFrom = 261.6;
    live.duration = 1.5;
    ToneGeneratorOptions mine;
    mine.numHarmonics = 9;
    mine.category = L"Mine";
    list.addSchema(L"User tone", mine, false);

    const std::wstring file = path("UserSettings.hx");
    {
        // The document is given the addresses of its parts, so both must outlive it. The block
        // ends it before a second document reads the file.
        Profile document;
        document.registerPart(&list);
        document.registerPart(&live);
        // Storing moves the parts' values into the document, so it has to come before saving.
        document.storeParts(true, true);
        document.saveToFile(file);
    }

    // The file holds only the user's profiles. The presets must already be present in the target,
    // hence the copy of the factory list.
    ToneGeneratorSchemaManager reloaded = factory;
    ToneGeneratorOptions liveAgain;
    {
        Profile document;
        document.registerPart(&reloaded);
        document.registerPart(&liveAgain);
        OverlayScope scope;
        ASSERT_TRUE(document.loadFromFile(file));
    }
    // Fourteen presets plus the one user profile make 15.
    EXPECT_EQ(reloaded.profiles.size(), kPresets.size() + 1);
    EXPECT_EQ(reloaded.profiles.at(L"User tone").numHarmonics, 9);
    EXPECT_EQ(reloaded.profiles.at(L"User tone").category, L"Mine");
    // The selection travels with the file: a copy of the factory list starts at \"01 Sine Wave\".
    EXPECT_EQ(reloaded.currentName, L"User tone");
    // Compared exactly: 261.6 has no finite binary form, so the text must hold enough digits to
    // restore the same double.
    EXPECT_EQ(liveAgain.fundamentalFrom, 261.6);
    EXPECT_EQ(liveAgain.duration, 1.5);
}

TEST_F(ToneGeneratorProfileList, AnEmptyDefaultTableGetsAReadOnlyStandardProfile)
{
    ToneGeneratorSchemaManager empty;
    // Loading succeeds even though the table is empty. No OverlayScope is active, so the table is
    // treated as a source of defaults.
    ASSERT_TRUE(empty.loadFromString(L"<Harmexa><ToneGeneratorOptionsTable/></Harmexa>", L"ToneGeneratorOptionsTable"));
    ASSERT_EQ(empty.profiles.size(), 1u);
    EXPECT_EQ(empty.currentName, L"Standard");
    EXPECT_TRUE(empty.currentSchema->readOnly);
    EXPECT_EQ(empty.currentSchema->overtoneAmplitudeType, 2); // default values
}

// ---- Profile files

std::wstring fileText(const std::wstring& path, QByteArray* bytes = nullptr)
{
    // ASSERT cannot be used in a function that returns a value. If opening fails, the test is
    // marked as failed and the text comes back empty.
    QFile file(QString::fromStdWString(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    // The undecoded bytes are offered separately so that a caller can check the byte order mark.
    if (bytes)
        *bytes = data;
    return QString::fromUtf8(data).toStdWString();
}

TEST_F(ToneGeneratorProfileList, ExportWritesTheChosenProfilesInOrderUnderTheirNames)
{
    const std::wstring file = path("chosen.qmwp");
    // The order asked for is the reverse of the list's own, which shows that the caller's order
    // wins. The unknown name \"gone\" is passed over without an error.
    const QString message = exportToneGeneratorProfiles(list, {L"Steady tone", L"gone", L"01 Sine Wave"}, file);
    EXPECT_TRUE(message.contains(QString::fromStdWString(file)));
    QByteArray bytes;
    const std::wstring text = fileText(file, &bytes);
    // These three bytes are the UTF-8 byte order mark.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    // Parsing starts at the first angle bracket, so nothing in front of the markup reaches the
    // parser.
    OptionsTest::ParsedElement root(text.substr(text.find(L'<')));
    EXPECT_EQ(root->getName(), L"Harmexa");
    EXPECT_EQ(root->findAttribute(L"releaseVersion")->getValue(), L"7");
    EXPECT_EQ(root->findAttribute(L"build")->getValue(), L"8802");
    AdvXMLParser::Element* table = root->findChildElement(L"ToneGeneratorOptionsTable");
    // An absent attribute is answered with an object whose isNull() is true, so the result can be
    // used directly. An exported file carries no selection.
    EXPECT_TRUE(table->findAttribute(L"current")->isNull());
    std::vector<std::wstring> names;
    for (const auto& child : table->getChildren()) {
        // Nodes other than elements must be skipped before the cast below.
        if (!child->isNodeType(AdvXMLParser::ElementNode))
            continue;
        auto* element = static_cast<AdvXMLParser::Element*>(child.get());
        names.push_back(element->findAttribute(L"name")->getValue());
        EXPECT_EQ(element->getAttributes().front()->getName(), L"name");
    }
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Steady tone", L"01 Sine Wave"}));

    // A folder that cannot be written raises the writer's error and leaves no file.
    const std::wstring blocked = path("missing-folder/file.qmwp");
    QFile::remove(dir.filePath(QStringLiteral("missing-folder")));
    // A plain file now occupies the folder's name, so the target path cannot be written even by
    // code that would create missing folders. The temporary QFile closes at the end of the
    // statement and leaves the empty file behind.
    QFile(dir.filePath(QStringLiteral("missing-folder"))).open(QIODevice::WriteOnly); // a file, not a folder
    EXPECT_THROW(exportToneGeneratorProfiles(list, {L"01 Sine Wave"}, blocked), NMException);
}

TEST_F(ToneGeneratorProfileList, ImportAddsOnlyNewContentAndClearsTheFlags)
{
    const std::wstring file = path("exchange.qmwp");
    exportToneGeneratorProfiles(list, {L"01 Sine Wave", L"Steady tone"}, file);
    // The presets are still in the list: same content, flags included, so both are skipped.
    ToneGeneratorProfileImport result = importToneGeneratorProfiles(list, file);
    EXPECT_TRUE(result.importedNames.empty());
    EXPECT_EQ(result.skippedNames, (std::vector<std::wstring>{L"01 Sine Wave", L"Steady tone"}));
    EXPECT_TRUE(result.message.contains(QStringLiteral("did not contain any new profiles")));
    EXPECT_TRUE(result.message.endsWith(QStringLiteral("<br/><br/>2 items were skipped because they already exist.")));

    // In another list the read-only presets arrive without their flags, under unique names where
    // a name is taken by other content.
    ToneGeneratorSchemaManager other;
    // The name is taken here by other content: 3 harmonics against the preset's 1.
    ToneGeneratorOptions differentSine;
    differentSine.numHarmonics = 3;
    other.addSchema(L"01 Sine Wave", differentSine, false);
    result = importToneGeneratorProfiles(other, file);
    // The result reports the names as they stand in the file, not the ones given in the list: \"01
    // Sine Wave\" is stored as \"01 Sine Wave1\".
    EXPECT_EQ(result.importedNames, (std::vector<std::wstring>{L"01 Sine Wave", L"Steady tone"}));
    EXPECT_EQ(result.message, QStringLiteral("Imported 2 profiles."));
    ASSERT_TRUE(other.profiles.count(L"01 Sine Wave1"));
    EXPECT_FALSE(other.profiles.at(L"01 Sine Wave1").readOnly);
    EXPECT_FALSE(other.profiles.at(L"Steady tone").isDefault);
    // The last profile imported becomes the current one.
    EXPECT_EQ(other.currentName, L"Steady tone");

    // Importing the same file again adds them again: the stored copies differ in their flags.
    result = importToneGeneratorProfiles(other, file);
    // The digest covers the flags. The file's records still have them set while the stored copies
    // had them cleared, so no digest matches and both count as new.
    EXPECT_EQ(result.importedNames.size(), 2u);
    EXPECT_TRUE(other.profiles.count(L"Steady tone1"));

    // What this list now holds is known: an export of its own profiles is skipped.
    const std::wstring own = path("own.qmwp");
    // This copy is exported with its flags already cleared, so the record in the file matches what
    // the list holds.
    exportToneGeneratorProfiles(other, {L"Steady tone1"}, own);
    result = importToneGeneratorProfiles(other, own);
    EXPECT_TRUE(result.importedNames.empty());
    EXPECT_EQ(result.skippedNames.size(), 1u);
}

TEST_F(ToneGeneratorProfileList, ReimportingHandMadeProfilesSkipsThemThoughReadingNormalisesThem)
{
    // Profiles the window stores can hold values that reading settles differently: the visible
    // filter count follows the filters, values are held to their ranges.
    struct Case
    {
        const char* name;
        const wchar_t* preset; // what the profile starts from; a new record without
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*edit)(ToneGeneratorOptions&);
    };
    // The first two cases change when they are read back, the third does not. All three must be
    // recognised as known, so the comparison has to hold for the settled form of a stored profile
    // too.
    const Case cases[] = {
        {"a new record: six visible filters, none there", nullptr, [](ToneGeneratorOptions&) {}},
        {"a value beyond its range", nullptr, [](ToneGeneratorOptions& p) { p.fundamentalTo = 50000.0; }},
        {"an edited preset, nothing to settle", L"Steady tone", [](ToneGeneratorOptions& p) { p.fundamentalFrom = 233.3; }},
    };
    std::vector<std::wstring> names;
    for (const Case& c : cases) {
        // Both branches give a copy, so editing it does not touch the preset in the list.
        ToneGeneratorOptions mine = c.preset ? list.profiles.at(c.preset) : ToneGeneratorOptions();
        c.edit(mine);
        mine.category = L"Mine";
        const std::wstring name = QString::fromLatin1(c.name).toStdWString();
        ASSERT_TRUE(list.addSchema(name, mine, false));
        names.push_back(name);
    }
    // Taken after the additions: 14 presets and 3 new profiles, 17 in all, which the import must
    // not change.
    const std::size_t before = list.profiles.size();
    const std::wstring file = path("mine.qmwp");
    exportToneGeneratorProfiles(list, names, file);
    const ToneGeneratorProfileImport result = importToneGeneratorProfiles(list, file);
    EXPECT_TRUE(result.importedNames.empty());
    // The skipped names are expected in sorted order. The three above already are, so the sort
    // matters once a case is added out of order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(result.skippedNames, names);
    EXPECT_EQ(list.profiles.size(), before);
}

TEST_F(ToneGeneratorProfileList, ImportReadsAnySettingsDocumentAndReportsWhatItDid)
{
    struct Case
    {
        const char* name;
        std::wstring content;
        std::vector<std::wstring> imported;
        std::vector<std::wstring> skipped;
        // Left empty where the expected message contains the file's path, which is known only
        // inside the loop.
        QString message;
    };
    // The two records differ in name only. Both are imported into an empty list, so equal content
    // within one file is no reason to skip.
    const std::wstring twins = L"<ToneGeneratorOptions name=\"A\" numHarmonics=\"2\"/>"
                               L"<ToneGeneratorOptions name=\"B\" numHarmonics=\"2\"/>";
    // Both Harmexa and Profile are accepted as the root. A record without a name is counted
    // neither as imported nor as skipped, a single import is reported by name, and a document
    // without the table is not an error.
    const Case cases[] = {
        {"two of equal content", L"<Harmexa><ToneGeneratorOptionsTable>" + twins + L"</ToneGeneratorOptionsTable></Harmexa>",
         {L"A", L"B"}, {}, QStringLiteral("Imported 2 profiles.")},
        {"one, and one without a name", L"<Profile><ToneGeneratorOptionsTable><ToneGeneratorOptions numHarmonics=\"4\"/>"
                                        L"<ToneGeneratorOptions name=\"C\"/></ToneGeneratorOptionsTable></Profile>",
         {L"C"}, {}, QStringLiteral("Imported the profile 'C'.")},
        {"no table", L"<Harmexa><Options/></Harmexa>", {}, {}, QString()},
    };
    for (const Case& c : cases) {
        ToneGeneratorSchemaManager target;
        const std::wstring file = path(c.name);
        QFile out(QString::fromStdWString(file));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QString::fromStdWString(c.content).toUtf8());
        // Closing flushes the buffered bytes, so the import below reads the complete file.
        out.close();
        const ToneGeneratorProfileImport result = importToneGeneratorProfiles(target, file);
        EXPECT_EQ(result.importedNames, c.imported) << c.name;
        EXPECT_EQ(result.skippedNames, c.skipped) << c.name;
        if (!c.message.isEmpty())
            EXPECT_EQ(result.message, c.message) << c.name;
        else
            EXPECT_EQ(result.message, QStringLiteral("The file '%1' did not contain any new profiles to import.")
                                          .arg(QString::fromStdWString(file)));
        // Importing adds no profile of its own accord, in contrast to loading an empty default
        // table, which creates \"Standard\".
        EXPECT_EQ(target.profiles.size(), c.imported.size()) << c.name;
    }

    // Each of these must raise an error instead of reporting an empty import: a release version
    // above the 7 that export writes, a table that is never closed, an unknown root, and a file
    // without content.
    const std::pair<const char*, const char*> broken[] = {
        {"newer", "<Harmexa releaseVersion=\"8\"><ToneGeneratorOptionsTable/></Harmexa>"},
        {"malformed", "<Harmexa><ToneGeneratorOptionsTable></Harmexa>"},
        {"other root", "<Settings><ToneGeneratorOptionsTable/></Settings>"},
        {"empty", ""},
    };
    for (const auto& [name, content] : broken) {
        QFile out(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
        out.close();
        ToneGeneratorSchemaManager target;
        EXPECT_THROW(importToneGeneratorProfiles(target, path(name)), NMException) << name;
        // A failed import leaves the list as it was.
        EXPECT_TRUE(target.profiles.empty()) << name;
    }
    ToneGeneratorSchemaManager target;
    EXPECT_THROW(importToneGeneratorProfiles(target, path("absent")), NMException);
}

TEST_F(ToneGeneratorProfileList, TheContentDigestIgnoresTheNameAndTheUsersLocale)
{
    // A copy, because its flag is changed further down.
    ToneGeneratorOptions profile = list.profiles.at(L"Steady tone");
    const QByteArray digest = schemaContentHash(profile);
    EXPECT_EQ(digest.size(), 32);
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // Copied into a string because a later setlocale() call may overwrite the buffer behind the
    // returned pointer.
    const std::string saved = previous ? previous : "C";
    // Systems spell the locale's name differently, so both forms are tried. GTEST_SKIP returns
    // from the test, so everything below runs only where one of them is installed.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "de_DE.utf8"))
        GTEST_SKIP() << "no German locale installed";
    // German uses a decimal comma. Numbers formatted by the C locale would change the digested
    // text and with it the digest.
    EXPECT_EQ(schemaContentHash(profile), digest);
    // The locale belongs to the whole process, so it is restored for the code and tests that
    // follow.
    std::setlocale(LC_ALL, saved.c_str());
    profile.readOnly = false;
    // The read-only flag is part of the content, which is why an imported preset with cleared
    // flags no longer matches its source.
    EXPECT_NE(schemaContentHash(profile), digest);

    // Two profiles of one content: the second name is reported as a repeat.
    ToneGeneratorSchemaManager twins;
    twins.addSchema(L"a", ToneGeneratorOptions(), false);
    twins.addSchema(L"b", ToneGeneratorOptions(), false);
    std::vector<std::wstring> repeated;
    twins.rebuildContentHashes(&repeated);
    EXPECT_EQ(repeated, (std::vector<std::wstring>{L"b"}));
    // Two profiles share one digest, so the number of digests can be lower than the number of
    // profiles.
    EXPECT_EQ(twins.contentHashes.size(), 1u);
    ToneGeneratorSchemaManager copy = twins;
    // Copying a list does not carry its digests over; a copy has to rebuild them before they can
    // be used.
    EXPECT_TRUE(copy.contentHashes.empty());
}

} // namespace ToneGeneratorProfilesTesting
