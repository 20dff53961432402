// The welcome dialog applies a layout profile on each click, the last click wins, OK alone changes
// nothing and a deleted layout profile is skipped.
#include "../profiles/fakes/FakeProfileDialogHost.h"

#include "dialogs/welcome/WelcomeDialogQMW.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

namespace WelcomeDialogTesting
{
using ProfileFakes::Host;

// The fake host's part 3 plays the live window layout. A test recognises an applied profile by its
// number there, 11 or 22, and by its tag in the host's list.
class WelcomeDialog : public ::testing::Test
{
protected:
    // Serves both as the part's key and as the bit number in a profile's mask: 1 << 3 is 8.
    static constexpr int layoutType = 3;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        host = std::make_unique<Host>(dir.filePath(QStringLiteral("UserSettings.hx")));
        logTag = addLayout(WelcomeDialogQMW::LogLayoutProfile, 11, L"{log}");
        linTag = addLayout(WelcomeDialogQMW::LinLayoutProfile, 22, L"{lin}");
        // Set after both profiles are made, because addLayout overwrites the live value. 5 matches
        // neither profile, so it shows that nothing was applied.
        host->part(layoutType)->value = 5;
    }

    // A read-only factory profile that stores the window layout type with the given value.
    std::wstring addLayout(const wchar_t* name, int value, const wchar_t* tag)
    {
        // The profile is filled from the live part, so the wanted value has to be placed there
        // first.
        host->part(layoutType)->value = value;
        SettingsSchema profile;
        profile.included = int64_t(1) << layoutType;
        profile.category = L"Window Layouts";
        profile.tag = tag;
        host->writeSettingsToSchema(profile);
        profile.readOnly = profile.isDefault = true;
        host->profiles.profiles[name] = profile;
        return host->profiles.profiles[name].tag;
    }

    int liveLayout() { return host->part(layoutType)->value; }

    QTemporaryDir dir;
    std::unique_ptr<Host> host;
    std::wstring logTag;
    std::wstring linTag;
};

TEST_F(WelcomeDialog, EachClickAppliesItsLayoutAndTheLastOneWins)
{
    WelcomeDialogQMW dialog(*host);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Quorindel"));
    EXPECT_EQ(dialog.m_appTitle->text(), QStringLiteral("Welcome to <b>Quorindel</b>"));
    EXPECT_TRUE(dialog.m_modernLayoutButton->isChecked());

    dialog.m_classicLayoutButton->click();
    EXPECT_EQ(liveLayout(), 22);
    EXPECT_TRUE(dialog.m_classicLayoutButton->isChecked());
    EXPECT_FALSE(dialog.m_modernLayoutButton->isChecked());
    dialog.m_modernLayoutButton->click();
    EXPECT_EQ(liveLayout(), 11);
    // Two entries in click order: opening the dialog with the modern button checked applied
    // nothing by itself.
    EXPECT_EQ(host->appliedTags, (std::vector<std::wstring>{linTag, logTag}));
}

TEST_F(WelcomeDialog, OkAloneAppliesNothing)
{
    WelcomeDialogQMW dialog(*host);
    dialog.show();
    // The modern layout is preselected, yet accepting the dialog must not apply it.
    dialog.buttonBox->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(host->appliedTags.empty());
    EXPECT_EQ(liveLayout(), 5);
}

TEST_F(WelcomeDialog, ADeletedLayoutProfileIsSkipped)
{
    // Removed before the dialog is built, while its button can still be clicked. The click must
    // leave both the list and the live value untouched.
    host->profiles.profiles.erase(WelcomeDialogQMW::LinLayoutProfile);
    WelcomeDialogQMW dialog(*host);
    dialog.m_classicLayoutButton->click();
    EXPECT_TRUE(host->appliedTags.empty());
    EXPECT_EQ(liveLayout(), 5);
}

} // namespace WelcomeDialogTesting
