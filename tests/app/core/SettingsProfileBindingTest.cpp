// Settings profiles bound to the live settings: applying changes only the stored categories,
// capturing gives the live values back, and a broken settings file keeps the profiles.
#include "AppTestSupport.h"

#include "app/core/SettingsFiles.h"
#include "app/core/SettingsProfileBinding.h"
#include "foundation/XmlParser.h"
#include "foundation/XmlWriter.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/LinLogConverter.h"
#include "options-gui/ProgramObjects.h"
#include "options/SettingsSchema.h"

#include <QDockWidget>
#include <QFile>
#include <QMainWindow>

namespace SettingsProfileBindingTesting
{
// The record as XML text, used to compare a whole settings record before and after a profile is
// applied.
std::wstring xmlText(LoadableFromXML& record)
{
    std::wstring text;
    record.saveToString(text, false);
    return text;
}

// A profile of the given categories whose stored document is the given text.
SettingsSchema profileOf(int64_t included, const std::wstring& document)
{
    SettingsSchema schema;
    schema.included = included;
    // EXPECT and not ASSERT, since GoogleTest's fatal checks can't be used in a function that
    // returns a value.
    EXPECT_TRUE(schema.profile.loadFromString(document.c_str()));
    return schema;
}

// Binds plain settings objects without an engine or a main window, so the tests can change the
// live values directly and see what capture and apply do with them.
class Binding : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(objects.loadDefaultSettings()); }

    ProgramObjects objects;
    Options::BrisantoGraphOptions options;
    LinLogConverter linLog;
    // Must stay the last member: members are built in the order they are declared, and this one is
    // given the three above it.
    SettingsProfileBinding binding{SettingsProfileBinding::Live{options, linLog, objects, {}, {}}};
};
} // namespace SettingsProfileBindingTesting

using SettingsProfileBindingTesting::Binding;
using SettingsProfileBindingTesting::profileOf;
using SettingsProfileBindingTesting::xmlText;

TEST_F(Binding, AColourMapProfileChangesTheColourMapAndNothingElse)
{
    // The comparison below looks Jet up with at(), which throws when the name is missing.
    ASSERT_TRUE(objects.colorGradientProfiles.profiles.count(L"Jet"));
    const std::wstring scaleBefore = xmlText(linLog);
    const std::wstring analysisBefore = xmlText(options.analyzerData);
    const std::wstring layoutBefore = xmlText(options.windowLayout);
    // Bit 4 is the colour map. The document also stores a frequency scale, which belongs to bit 0
    // and so must be passed over.
    const SettingsSchema profile =
        profileOf(int64_t(1) << 4, L"<Profile><ColorGradientTable current=\"Jet\"/><LinLog scaleMode=\"0\"/></Profile>");

    binding.applyStoredSettings(profile);
    EXPECT_EQ(objects.colorGradientProfiles.currentName, L"Jet");
    // Checks the live gradient itself, because the right current name alone would not show that
    // the colours were changed.
    EXPECT_EQ(xmlText(options.colorGradient()), xmlText(objects.colorGradientProfiles.profiles.at(L"Jet")));
    EXPECT_EQ(xmlText(linLog), scaleBefore) << "the frequency scale is stored but not included";
    EXPECT_EQ(xmlText(options.analyzerData), analysisBefore);
    EXPECT_EQ(xmlText(options.windowLayout), layoutBefore);
}

TEST_F(Binding, CaptureThenApplyBringsTheLiveSettingsBack)
{
    SettingsSchema profile;
    // Together these categories cover the five settings changed below.
    profile.included = (int64_t(1) << 0) | (int64_t(1) << 3) | (int64_t(1) << 12) | (int64_t(1) << 17);
    linLog.setScaleMode(0, true);
    options.windowLayout.windowVisibility = 1054076;
    options.setAnalyzerDisplayMode(1);
    options.showTimeCursor = false;
    options.analyzerData.setPitchUpdatesPerSecond(30.0);
    binding.capture(profile);
    const std::wstring captured = xmlText(profile);
    EXPECT_FALSE(profile.tag.empty());
    EXPECT_FALSE(profile.contentDescriptionOf(0).empty()) << "the frequency scale describes itself";

    // Each setting moves to a value other than the captured one, so all five checks at the end
    // depend on applying.
    linLog.setScaleMode(1, true);
    options.windowLayout.windowVisibility = 1447295;
    options.setAnalyzerDisplayMode(3);
    options.showTimeCursor = true;
    options.analyzerData.setPitchUpdatesPerSecond(50.0);

    // Through the settings text, as the profile comes back from the user's file.
    SettingsSchema stored;
    AdvXMLParser::Parser parser;
    std::unique_ptr<AdvXMLParser::Document> document = parser.parse(captured.c_str(), int(captured.size()));
    // The mask is not set by hand here, so the included categories must come back from the text
    // along with the values.
    stored.readFromNode(document->getRootElement());
    binding.applyStoredSettings(stored);
    EXPECT_EQ(linLog.scaleMode(), 0);
    EXPECT_EQ(options.windowLayout.windowVisibility, 1054076u);
    EXPECT_EQ(options.analyzerDisplayMode, 1u);
    EXPECT_FALSE(options.showTimeCursor);
    EXPECT_DOUBLE_EQ(options.analyzerData.pitchUpdatesPerSecond, 30.0);
}

TEST_F(Binding, CapturingUnchangedSettingsKeepsTheTag)
{
    SettingsSchema profile;
    profile.included = (int64_t(1) << 0) | (int64_t(1) << 12);
    binding.capture(profile);
    const std::wstring tag = profile.tag;
    // Nothing changed since the first capture, so the profile has to be recognised as the same and
    // keep its tag.
    binding.capture(profile);
    EXPECT_EQ(profile.tag, tag);
    // Switches to whichever mode is not current, so the change is real whatever mode the converter
    // starts in.
    linLog.setScaleMode(linLog.scaleMode() == 0 ? 1 : 0, true);
    binding.capture(profile);
    EXPECT_NE(profile.tag, tag);
}

TEST_F(Binding, FactoryLinLayoutMakesTheScaleLinearAndHidesTheStaff)
{
    const SettingsSchema& layout = objects.settingsProfiles.profiles.at(L"Tarmelin Lin Layout");
    binding.applyStoredSettings(layout);
    EXPECT_EQ(linLog.scaleMode(), 0);
    EXPECT_EQ(options.windowLayout.windowVisibility, 1054076u);
    EXPECT_DOUBLE_EQ(options.windowLayout.secondarySpectrumWidth, 0.5);
    EXPECT_DOUBLE_EQ(options.analyzerData.pitchUpdatesPerSecond, 44.0);

    // Applying the second layout over the first shows that the profiles replace each other's
    // values: the scale goes from 0 to 1 and the window flags change with it.
    binding.applyStoredSettings(objects.settingsProfiles.profiles.at(L"Tarmelin Log Layout"));
    EXPECT_EQ(linLog.scaleMode(), 1);
    EXPECT_EQ(options.windowLayout.windowVisibility, 1447295u);
}

TEST_F(Binding, AnEmbeddedColourMapIsImportedUnderItsOwnName)
{
    // A user's own map, as a profile embeds it (factory maps are stored by name only).
    ColorGradientModel own = objects.colorGradientProfiles.profiles.at(L"Jet");
    // Clears the factory marks on a copy, so the map counts as the user's own while the Jet in the
    // table stays as it is.
    own.readOnly = false;
    own.isDefault = false;
    std::wstring embedded = xmlText(own);
    // The record's own element becomes the embedded profile element.
    embedded = embedded.substr(embedded.find(L"<ColorGradient"));
    // The table calls the map Mine, but the import below ends up under a fixed name of its own.
    const SettingsSchema profile = profileOf(
        int64_t(1) << 4, L"<Profile><ColorGradientTable current=\"Mine\">" + embedded + L"</ColorGradientTable></Profile>");
    binding.applyStoredSettings(profile);
    EXPECT_EQ(objects.colorGradientProfiles.currentName, L"Imported Profile");
    // The second import of the same profile meets its own earlier result, which is still writable.
    binding.applyStoredSettings(profile);
    EXPECT_EQ(objects.colorGradientProfiles.profiles.count(L"Imported Profile1"), 0u)
        << "a writable import is replaced, not numbered";
    // Once the earlier import is read-only it can't be replaced, so the next one gets a number
    // after its name.
    objects.colorGradientProfiles.profiles.at(L"Imported Profile").readOnly = true;
    binding.applyStoredSettings(profile);
    EXPECT_EQ(objects.colorGradientProfiles.currentName, L"Imported Profile1");
}

TEST_F(Binding, ABrokenSettingsFileIsReportedAndKeepsTheProfiles)
{
    AppTest::FakePrompter prompts;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("UserSettings.hx"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The inner Profile element is never closed, so the text breaks only after the table and a
    // profile named Mine have begun.
    file.write("<?xml version=\"1.0\"?>\n<Harmexa releaseVersion=\"7\"><SettingsSchemaTable current=\"Mine\">"
               "<SettingsSchema name=\"Mine\" included=\"1\"><Profile></SettingsSchema></SettingsSchemaTable></Harmexa>");
    // Closing writes out the buffered text before the loader opens the same path.
    file.close();
    const std::size_t before = objects.settingsProfiles.profiles.size();
    Profile document;
    // The live table itself is registered, so a half-finished read would show up in its size or as
    // an entry named Mine.
    document.registerPart(&objects.settingsProfiles);
    EXPECT_FALSE(SettingsFiles::loadUserSettings(path, document).loaded);
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].title, QStringLiteral("ERROR"));
    EXPECT_EQ(objects.settingsProfiles.profiles.size(), before);
    EXPECT_TRUE(objects.settingsProfiles.profiles.count(L"Tarmelin Log Layout"));
    EXPECT_EQ(objects.settingsProfiles.profiles.count(L"Mine"), 0u);
}

TEST_F(Binding, TheOuterWindowLayoutBringsBackTheDocks)
{
    QMainWindow window;
    // The window is the dock's parent and deletes it, so there is no delete here.
    auto* dock = new QDockWidget(QStringLiteral("Markers"), &window);
    // QMainWindow tells docks apart by object name when it saves and restores its state, so the
    // dock needs one.
    dock->setObjectName(QStringLiteral("markerDock"));
    window.addDockWidget(Qt::RightDockWidgetArea, dock);
    // The main window is reached through a function, which the fixture's own binding leaves empty.
    // The lambda refers to the local window, so this binding must not outlive it.
    SettingsProfileBinding withWindow{
        SettingsProfileBinding::Live{options, linLog, objects, {}, [&window]() -> QMainWindow* { return &window; }}};
    SettingsSchema profile;
    profile.included = int64_t(1) << 15;
    withWindow.capture(profile);
    ASSERT_TRUE(profile.profile.isPartPresent(L"AuxWindowLayout"));
    std::wstring text;
    profile.saveToString(text, false);
    EXPECT_NE(text.find(L"geometry=\"\""), std::wstring::npos) << "the geometry is left empty";

    dock->hide();
    // isHidden is used because the window is never shown: isVisible would be false whether or not
    // the dock had been restored.
    ASSERT_TRUE(dock->isHidden());
    withWindow.applyStoredSettings(profile);
    EXPECT_FALSE(dock->isHidden());

    // Without a main window nothing is stored and nothing applied.
    SettingsSchema empty;
    empty.included = int64_t(1) << 15;
    // Uses the fixture's binding, which has no main window to ask. The category is switched on all
    // the same, and capturing must cope with that.
    binding.capture(empty);
    std::wstring none;
    empty.saveToString(none, false);
    EXPECT_EQ(none.find(L"AuxWindowLayout2"), std::wstring::npos);
}
