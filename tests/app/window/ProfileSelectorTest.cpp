// The toolbar's profile selector: settings profiles under their category headers in order, the
// current profile's row, choosing a row applies that profile while a header row does nothing, and
// the tip that reports an applied profile.
#include "../core/AppTestSupport.h"

#include "app/core/SettingsProfileBinding.h"
#include "app/window/ProfileList.h"
#include "app/window/WindowToolBars.h"

#include "engine/control/facade/AppEngine.h"
#include "options/CommandIds.h"
#include "options/LinLogConverter.h"
#include "options-gui/ProgramObjects.h"
#include "options/SettingsSchema.h"
#include "options/ToolbarTable.h"
#include "widgets/FontStyleComboBox.h"
#include "widgets/SchemaEditorBase.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>

namespace ProfileSelectorTestDetail {

// Tests the toolbar's profile selector twice over: as a bare combo box filled by a ProfileList,
// and as the combo a real main window builds for itself. The fixture replaces the settings
// profiles with five known ones, and buildSelector() puts a one-item row into the shared
// ToolbarTable and has the window rebuild its toolbars from it. A test then imitates a user's
// choice by setting a row and emitting activated() by hand, and reads back the combo, the scale
// mode or the tip. The row numbers in the tests follow from the profiles stored in SetUp, so a
// change there moves them.
SettingsSchema profile(const wchar_t* category, const wchar_t* description)
{
    SettingsSchema schema;
    schema.category = category;
    schema.description = description;
    // Only the frequency scale, stored as a linear scale.
    schema.included = int64_t(1) << 0;
    // EXPECT_TRUE and not ASSERT_TRUE, because an ASSERT macro returns without a value and does
    // not compile in a function that returns a schema.
    EXPECT_TRUE(schema.profile.loadFromString(L"<Profile><LinLog scaleMode=\"0\"/></Profile>"));
    return schema;
}

class ProfileSelectorFixture : public AppTest::WindowFixture
{
protected:
    void SetUp() override
    {
        // Saved before the base class sets up its window, so TearDown can give the shared table
        // back as this test found it.
        savedRows = ToolbarTable::instance().rows;
        WindowFixture::SetUp();
        SettingsSchemaManager& profiles = objects.settingsProfiles;
        // Five profiles in four groups make the eleven rows the tests count: one title row, four
        // category headers, five profiles and the manage row.
        profiles.profiles.clear();
        // The tab lets the list test check that only the text in front of it, "First line",
        // reaches the row's description.
        profiles.profiles[L"Alpha"] = profile(L"Zeta", L"First line\tand more");
        profiles.profiles[L"Beta"] = profile(L"Alpha group", L"");
        profiles.profiles[L"Delta"] = profile(L"apple", L"");
        // Without a category Gamma comes under the "uncategorized" header. Its included mask is
        // emptied as well, which must not keep it out of the list.
        profiles.profiles[L"Gamma"] = profile(L"", L"");
        profiles.profiles[L"Gamma"].included = 0;
        profiles.profiles[L"Eps"] = profile(L"Zeta", L"");
        // Sorted by this display name, Eps stands before Alpha inside Zeta; sorted by its key it
        // would stand after it.
        profiles.displayNames[L"Eps"] = L"Aardvark";
        // Zeta is the one category with a fixed place. By code units alone "Alpha group" would
        // come first, as 'A' sorts before 'Z'.
        profiles.categoryOrder = {L"Zeta"};
        profiles.categoryAtEnd.clear();
        // Selected after the map is filled, so the key names an existing entry.
        profiles.selectSchema(L"Beta");
    }
    void TearDown() override
    {
        WindowFixture::TearDown();
        ToolbarTable::instance().rows = savedRows;
    }
    // Builds a toolbar that holds nothing but the profile selector and returns its combo, or null
    // if the builder made none, which is why callers assert on the result. The rows it puts into
    // the table stay there until TearDown.
    FontStyleComboBox* buildSelector()
    {
        ToolbarTable::Row items;
        items.emplace_back(commandIndexOf(L"ID_TOOLS_SELECTPROFILE"));
        ToolbarTable::instance().rows = {items};
        window->createToolBars();
        // deleteLater() only posts an event, and no event loop is running here, so widgets left
        // from an earlier build are deleted by sending those events directly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window->toolBarBuilder()->profileCombo.data();
    }
    ProgramObjects objects;
    std::vector<ToolbarTable::Row> savedRows;
};

} // namespace ProfileSelectorTestDetail

using ProfileSelector = ProfileSelectorTestDetail::ProfileSelectorFixture;

TEST_F(ProfileSelector, ListsProfilesUnderCategoryHeadersWithTheCurrentOneSelected)
{
    FontStyleComboBox combo;
    const ProfileList list(&combo, objects.settingsProfiles);
    struct Row
    {
        QString text;
        bool header;
    };
    // The ordered category first, then the others by UTF-16 code units (upper case first);
    // inside a category by display name.
    const Row expected[] = {
        {QStringLiteral("Settings Profiles"), true}, {QStringLiteral("Zeta"), true},
        {QStringLiteral("  Aardvark"), false},        {QStringLiteral("  Alpha"), false},
        {QStringLiteral("Alpha group"), true},        {QStringLiteral("  Beta"), false},
        {QStringLiteral("apple"), true},              {QStringLiteral("  Delta"), false},
        {QStringLiteral("uncategorized"), true},      {QStringLiteral("  Gamma"), false},
        {QStringLiteral("Manage Profiles"), false},
    };
    // Fatal on purpose: the loop below indexes expected by combo row, and a longer combo would
    // read past the array.
    ASSERT_EQ(combo.count(), int(std::size(expected)));
    for (int r = 0; r < combo.count(); ++r) {
        EXPECT_EQ(combo.itemText(r), expected[r].text) << r;
        // A row that never got this role yields an invalid QVariant, which reads as false and so
        // counts as selectable.
        EXPECT_EQ(combo.itemData(r, SchemaEditorRoles::NotSelectable).toBool(), expected[r].header) << r;
    }
    EXPECT_EQ(combo.currentIndex(), 5) << "Beta is the current profile";
    EXPECT_EQ(combo.itemData(3, SchemaEditorRoles::Description).toString(), QStringLiteral("First line"));
    // The row shows "Aardvark" but carries the key Eps, the name under which the profile is
    // stored.
    EXPECT_EQ(combo.itemData(2, SchemaEditorRoles::ProfileName).toString(), QStringLiteral("Eps"));
    // Eleven rows give nine names. Entry 1 belongs to combo row 2, so names start one row below
    // the title, and category headers take up entries too.
    ASSERT_EQ(list.rowNames().size(), std::size_t(combo.count() - 2));
    EXPECT_EQ(list.rowNames()[1], L"Eps");
}

TEST_F(ProfileSelector, ChoosingAProfileAppliesItAndAHeaderDoesNothing)
{
    LinLogConverter& linLog = engine->linLogConverter();
    // The binding works on the engine's own converter, so an applied profile can be seen in
    // linLog.scaleMode().
    SettingsProfileBinding binding(
        SettingsProfileBinding::Live{engine->options(), linLog, objects, {}, {}});
    WindowToolBars* builder = window->toolBarBuilder();
    int applied = 0;
    builder->applyProfile = [&](const SettingsSchema& chosen) {
        // Counted separately from the scale mode, so that a call which changes nothing visible is
        // noticed as well.
        ++applied;
        binding.applyStoredSettings(chosen);
    };
    FontStyleComboBox* combo = buildSelector();
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 11);
    EXPECT_EQ(combo->currentIndex(), 0) << "a fresh selector shows its header";

    // Alpha stores mode 0, so starting from mode 1 makes an applied profile distinguishable from
    // one that was ignored.
    linLog.setScaleMode(1, true);
    // Rows 0, 1 and 4 are the title, "Zeta" and "Alpha group".
    for (int header : {0, 1, 4}) {
        combo->setCurrentIndex(header);
        // Qt sends activated() only for a user's choice, not for setCurrentIndex(), so the test
        // emits it itself.
        emit combo->activated(header);
        EXPECT_EQ(applied, 0) << header;
        EXPECT_EQ(linLog.scaleMode(), 1) << header;
    }

    combo->setCurrentIndex(3);
    emit combo->activated(3);
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(linLog.scaleMode(), 0) << "Alpha stores a linear frequency scale";
    EXPECT_EQ(combo->currentIndex(), 3);

    // A profile removed since the rows were filled is not applied.
    objects.settingsProfiles.profiles.erase(L"Delta");
    // Row 7 is Delta. Erasing it from the map left the combo's row in place, so the choice has to
    // be looked up again when it is made; the count stays at the 1 from Alpha.
    combo->setCurrentIndex(7);
    emit combo->activated(7);
    EXPECT_EQ(applied, 1);
}

TEST_F(ProfileSelector, ManageProfilesShowsTheHeaderAgainWithFreshRows)
{
    FontStyleComboBox* combo = buildSelector();
    ASSERT_NE(combo, nullptr);
    // Added after the combo was filled, so it can only show up if the rows are filled again. Its
    // category already has a header, hence 11 + 1 = 12 rows.
    objects.settingsProfiles.profiles[L"Omega"] = ProfileSelectorTestDetail::profile(L"Zeta", L"");
    combo->setCurrentIndex(combo->count() - 1);
    emit combo->activated(combo->count() - 1);
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(combo->count(), 12) << "the new profile is listed after managing";
}

namespace ProfileSelectorTestDetail {

// The "What's This" tip window Qt shows for a text, while one is open.
QWidget* openTip()
{
    // The class is matched by name because it is private to Qt and has no public header to cast
    // with. The visibility test skips a tip that is closed but not yet deleted.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->inherits("QWhatsThat") && widget->isVisible())
            return widget;
    return nullptr;
}

} // namespace ProfileSelectorTestDetail

TEST_F(ProfileSelector, AnAppliedProfileIsReportedUnderTheSelectorForTwoSeconds)
{
    using ProfileSelectorTestDetail::openTip;
    WindowToolBars* builder = window->toolBarBuilder();
    builder->applyProfile = [](const SettingsSchema&) {};
    FontStyleComboBox* combo = buildSelector();
    ASSERT_NE(combo, nullptr);
    window->show();
    // The tip's place is compared with the combo's global position, which means something only
    // once the window is on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QCoreApplication::processEvents();

    combo->setCurrentIndex(3);
    emit combo->activated(3);
    EXPECT_FALSE(builder->profileTipShown()) << "the tip waits for the next pass of the event loop";
    QCoreApplication::processEvents();
    ASSERT_TRUE(builder->profileTipShown());
    // Profile rows are indented by two spaces, and the tip names the profile without them: "
    // Alpha" is reported as 'Alpha'.
    EXPECT_EQ(builder->profileTipText(), QStringLiteral("The profile '%1' was applied.").arg(combo->itemText(3).trimmed()));
    QWidget* tip = openTip();
    ASSERT_NE(tip, nullptr);
    // Under the selector, across its middle (Qt keeps the tip inside the screen, so it is centred
    // on the selector only where the screen leaves room).
    const QRect selector(combo->mapToGlobal(QPoint(0, 0)), combo->size());
    EXPECT_LE(tip->geometry().left(), selector.center().x());
    EXPECT_GE(tip->geometry().right(), selector.center().x());
    // QRect::bottom() is the last row inside the rectangle. A selector 20 pixels high at y 100 has
    // bottom 119, so a tip starting at 120, directly beneath it, passes.
    EXPECT_GT(tip->geometry().top(), selector.bottom());
    EXPECT_EQ(combo->currentIndex(), 3);
    EXPECT_EQ(builder->profileTipTimer.interval(), 2000);
    EXPECT_TRUE(builder->profileTipTimer.isActive());

    QElapsedTimer clock;
    clock.start();
    QTest::qWait(1500);
    EXPECT_TRUE(builder->profileTipShown()) << "still shown after 1.5 s";
    QTRY_VERIFY_WITH_TIMEOUT(!builder->profileTipShown(), 2000);
    // The bound is a little under 2000 because the clock starts only after the tip and its timer
    // are already running.
    EXPECT_GE(clock.elapsed(), 1900);
    EXPECT_EQ(openTip(), nullptr);
    EXPECT_EQ(combo->currentIndex(), 0) << "the selector shows its header again";
    EXPECT_FALSE(builder->profileTipTimer.isActive()) << "the timeout stops its timer";
}

TEST_F(ProfileSelector, AMousePressAnywhereEndsTheTipAtOnce)
{
    using ProfileSelectorTestDetail::openTip;
    WindowToolBars* builder = window->toolBarBuilder();
    builder->applyProfile = [](const SettingsSchema&) {};
    FontStyleComboBox* combo = buildSelector();
    ASSERT_NE(combo, nullptr);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QCoreApplication::processEvents();
    combo->setCurrentIndex(5);
    emit combo->activated(5);
    QCoreApplication::processEvents();
    ASSERT_TRUE(builder->profileTipShown());

    // The press lands on the menu bar, which is neither the tip nor the selector, and the checks
    // follow without a wait, so the two-second timeout cannot be what ended the tip.
    QTest::mousePress(window->menuBar(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    QCoreApplication::processEvents();
    EXPECT_FALSE(builder->profileTipShown());
    EXPECT_EQ(openTip(), nullptr);
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_FALSE(builder->profileTipTimer.isActive());
}
