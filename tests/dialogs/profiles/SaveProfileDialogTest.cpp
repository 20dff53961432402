// The save-profile dialog over a fake host: the proposed name and types, a new profile with its
// own identity, an existing profile that keeps its identity, read-only names that are never
// overwritten, and the advanced way that stores without settings.
#include "fakes/FakeProfileDialogHost.h"

#include "dialogs/profiles/ProfileTypeList.h"
#include "dialogs/profiles/SaveProfileDialog.h"
#include "options/ProfileExchange.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace SaveProfileTesting
{
using ProfileFakes::Host;
using ProfileFakes::Prompts;

constexpr int64_t typeBit(int type)
{
    return int64_t(1) << type;
}

int64_t offered()
{
    int64_t mask = 0;
    for (int type : ProfileExchange::saveDialogTypes())
        mask |= typeBit(type);
    return mask;
}

class SaveDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        host = std::make_unique<Host>(dir.filePath(QStringLiteral("UserSettings.hx")));
        SettingsSchemaManager& list = host->profiles;
        SettingsSchema factory;
        factory.readOnly = factory.isDefault = true;
        factory.included = typeBit(5);
        factory.tag = L"{factory}";
        list.profiles[L"Toolbar"] = factory;
        list.factoryProfileNames = {L"Toolbar"};
        SettingsSchema choir;
        choir.category = L"Mine";
        choir.description = L"Warm-up";
        choir.tag = L"{choir}";
        choir.included = typeBit(0) | typeBit(1);
        list.profiles[L"Choir"] = choir;
        SettingsSchema solo;
        solo.category = L"Soloists";
        solo.description = L"Evening";
        solo.tag = L"{solo}";
        solo.included = typeBit(12) | typeBit(8);
        list.profiles[L"Solo"] = solo;
        list.profiles[L"User Profile"] = SettingsSchema();
        list.selectSchema(L"Choir");
    }

    void typeName(SaveProfileDialog& dialog, const QString& name)
    {
        dialog.schemeList->lineEdit()->setText(name);
    }

    void activate(SaveProfileDialog& dialog, const wchar_t* name)
    {
        const int row = dialog.schemeList->findData(QString::fromWCharArray(name), SchemaEditorRoles::ProfileName);
        ASSERT_GE(row, 0);
        dialog.schemeList->setCurrentIndex(row);
        emit dialog.schemeList->activated(row);
    }

    QPushButton* saveButton(SaveProfileDialog& dialog) { return dialog.buttonBox->button(QDialogButtonBox::Save); }

    QTemporaryDir dir;
    Prompts prompts;
    std::unique_ptr<Host> host;
};
} // namespace SaveProfileTesting

using SaveProfileTesting::typeBit;
using SaveProfileDialogTest = SaveProfileTesting::SaveDialog;

TEST_F(SaveProfileDialogTest, ProposesAFreeUserProfileNameWithEveryOfferedTypeChecked)
{
    SaveProfileDialog dialog(*host, nullptr);
    EXPECT_EQ(dialog.schemeList->currentText(), QStringLiteral("User Profile1"));
    EXPECT_EQ(dialog.m_properties->count(), 12);
    EXPECT_EQ(ProfileTypeList::checkedTypes(dialog.m_properties), SaveProfileTesting::offered());
    EXPECT_EQ(saveButton(dialog)->text(), QStringLiteral("Write application settings to profile.."));
    // An emptied name field gets a free name at once.
    dialog.schemeList->lineEdit()->clear();
    EXPECT_EQ(dialog.schemeList->currentText(), QStringLiteral("User Profile1"));
}

TEST_F(SaveProfileDialogTest, ANewProfileStartsWithItsOwnEmptyIdentityAndTheLiveSettings)
{
    SaveProfileDialog dialog(*host, nullptr);
    saveButton(dialog)->click();
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_FALSE(dialog.advancedRequested);

    const SettingsSchemaManager& list = host->profiles;
    ASSERT_TRUE(list.profiles.count(L"User Profile1"));
    const SettingsSchema& saved = list.profiles.at(L"User Profile1");
    EXPECT_EQ(list.currentName, L"User Profile1");
    EXPECT_EQ(saved.included, SaveProfileTesting::offered());
    EXPECT_TRUE(saved.category.empty()) << "nothing of the profile shown when the dialog opened";
    EXPECT_TRUE(saved.description.empty());
    EXPECT_FALSE(saved.tag.empty());
    EXPECT_NE(saved.tag, L"{choir}");
    EXPECT_FALSE(saved.readOnly);
    EXPECT_TRUE(saved.profile.isPartPresent(L"AnalyzerData"));
    EXPECT_EQ(saved.contentDescriptionOf(12), L"value 112");
    EXPECT_EQ(host->userSettingsSaved, 1);
    EXPECT_EQ(host->optionsNotified, 1);
    ASSERT_EQ(prompts.boxes().size(), 1u);
    EXPECT_EQ(prompts.boxes()[0].title, QStringLiteral("Success"));
    EXPECT_EQ(prompts.boxes()[0].text,
              QStringLiteral("The current application settings were saved into the profile\n\"User Profile1\"."));
}

TEST_F(SaveProfileDialogTest, SavingOntoAWritableProfileReplacesOnlyItsTypesAndSettings)
{
    SaveProfileDialog dialog(*host, nullptr);
    // Choir is shown; the user types Solo's name without choosing its row.
    typeName(dialog, QStringLiteral("Solo"));
    ProfileTypeList::setAllChecked(dialog.m_properties, false);
    for (int row = 0; row < dialog.m_properties->count(); ++row)
        if (dialog.m_properties->item(row)->data(Qt::UserRole).toInt() == 0)
            dialog.m_properties->item(row)->setCheckState(Qt::Checked);
    saveButton(dialog)->click();

    const SettingsSchema& solo = host->profiles.profiles.at(L"Solo");
    EXPECT_EQ(solo.category, L"Soloists");
    EXPECT_EQ(solo.description, L"Evening");
    EXPECT_EQ(solo.included, typeBit(0)) << "the stored 8 is gone with the rest";
    EXPECT_TRUE(solo.profile.isPartPresent(L"LinLog"));
    EXPECT_NE(solo.tag, L"{choir}") << "never another profile's identity";
    EXPECT_EQ(host->profiles.profiles.at(L"Choir").tag, L"{choir}");
    EXPECT_EQ(host->profiles.profiles.size(), 4u);
}

TEST_F(SaveProfileDialogTest, AdvancedStoresTheProfileWithoutSettingsAndKeepsAnExistingOnesIdentity)
{
    {
        SaveProfileDialog dialog(*host, nullptr);
        typeName(dialog, QStringLiteral("Solo"));
        dialog.m_advancedButton->click();
        EXPECT_TRUE(dialog.advancedRequested);
        EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
        const SettingsSchema& solo = host->profiles.profiles.at(L"Solo");
        EXPECT_EQ(solo.tag, L"{solo}");
        EXPECT_EQ(solo.category, L"Soloists");
        EXPECT_EQ(solo.included, SaveProfileTesting::offered());
        EXPECT_EQ(host->profiles.currentName, L"Solo") << "the manager opens on it";
    }
    SaveProfileDialog dialog(*host, nullptr);
    dialog.m_advancedButton->click();
    const SettingsSchema& fresh = host->profiles.profiles.at(L"User Profile1");
    EXPECT_FALSE(fresh.profile.hasDocument()) << "no settings stored";
    EXPECT_TRUE(fresh.tag.empty());
    EXPECT_EQ(host->profiles.currentName, L"User Profile1");
    EXPECT_TRUE(prompts.boxes().empty());
    EXPECT_EQ(host->userSettingsSaved, 2);
}

TEST_F(SaveProfileDialogTest, AReadOnlyNameIsNeverOverwritten)
{
    SaveProfileDialog dialog(*host, nullptr);
    // Choosing the factory profile's row proposes the next free number and shows its types.
    activate(dialog, L"Toolbar");
    EXPECT_EQ(dialog.schemeList->currentText(), QStringLiteral("Toolbar1"));
    EXPECT_EQ(ProfileTypeList::checkedTypes(dialog.m_properties), 0) << "type 5 is not offered";
    // Choosing a writable row puts its name, without the row's blanks, and checks its types.
    activate(dialog, L"Choir");
    EXPECT_EQ(dialog.schemeList->currentText(), QStringLiteral("Choir"));
    EXPECT_EQ(ProfileTypeList::checkedTypes(dialog.m_properties), typeBit(0) | typeBit(1));

    // Typed anyway: the conflict is reported and a numbered profile is made.
    typeName(dialog, QStringLiteral("Toolbar"));
    saveButton(dialog)->click();
    const std::vector<ProfileFakes::Shown> boxes = prompts.boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].title, QStringLiteral("Profile Name Conflict"));
    EXPECT_EQ(boxes[0].text, QStringLiteral("A read-only profile already exists with the name 'Toolbar'. Your profile "
                                            "will be automatically renamed to 'Toolbar1'."));
    EXPECT_EQ(host->profiles.profiles.at(L"Toolbar").tag, L"{factory}");
    EXPECT_TRUE(host->profiles.profiles.at(L"Toolbar").isDefault);
    ASSERT_TRUE(host->profiles.profiles.count(L"Toolbar1"));
    EXPECT_FALSE(host->profiles.profiles.at(L"Toolbar1").readOnly);
    EXPECT_EQ(host->profiles.profiles.at(L"Toolbar1").included, typeBit(0) | typeBit(1));
}

TEST_F(SaveProfileDialogTest, ClosingItOtherwiseChangesNothing)
{
    const std::wstring before = [&] {
        std::wstring text;
        host->profiles.saveToString(text, false);
        return text;
    }();
    SaveProfileDialog dialog(*host, nullptr);
    typeName(dialog, QStringLiteral("Solo"));
    dialog.reject();
    std::wstring after;
    host->profiles.saveToString(after, false);
    EXPECT_EQ(after, before);
    EXPECT_EQ(host->userSettingsSaved, 0);
    EXPECT_EQ(host->optionsNotified, 0);
}
