// The generator profile manager ("Generator Profiles") over the global list and the profile
// commands of the "Generate Sound" window.
#include "../engine/control/facade/fakes/EngineFixture.h"
#include "fakes/WindowPrompter.h"

#include "options/ToneGeneratorOptions.h"
#include "tonegen/window/ToneGeneratorDialogBase.h"
#include "tonegen/window/ToneGeneratorProfiles.h"
#include "tonegen/window/ToneGeneratorSettings.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTreeView>

#include <gtest/gtest.h>

namespace ToneGeneratorProfilesDialogTesting {

using TG = Options::ToneGeneratorOptions;

// Sets only the fields these tests look at and leaves the rest at their defaults. A factory
// profile gets both flags, isDefault and readOnly.
TG profile(const wchar_t* category, double from, bool factory = false)
{
    TG p;
    p.category = category;
    p.fundamentalFrom = from;
    p.isDefault = factory;
    p.readOnly = factory;
    return p;
}

// Gives each test the same small global list: Factory and Mine under Basic, Other under Voices,
// with Mine selected. The differing start frequencies, 220, 300 and 150, show later which
// profile's content ended up where.
class ProfileManager : public EngineFakes::EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        // The list is global and outlives a test, so it is emptied first; otherwise the counts
        // below would depend on what was loaded or left behind.
        list().profiles.clear();
        list().factoryProfileNames.clear();
        list().profiles[L"Factory"] = profile(L"Basic", 220.0, true);
        // A factory profile is entered twice, in the map and in the list of factory names, so a
        // test that clears one has to clear the other.
        list().factoryProfileNames.push_back(L"Factory");
        list().profiles[L"Mine"] = profile(L"Basic", 300.0);
        list().profiles[L"Other"] = profile(L"Voices", 150.0);
        list().selectSchema(L"Mine");
    }
    static ToneGeneratorSchemaManager& list() { return globalToneGeneratorProfiles(); }

    WindowPrompter prompter;
};

TEST_F(ProfileManager, TreeGroupsByCategoryAndEnablesByWhatIsSelected)
{
    ToneGeneratorProfiles dialog(nullptr, L"Mine");
    EXPECT_EQ(dialog.treeLoader().categoryNames, (QStringList{"Basic", "Voices"}));
    EXPECT_EQ(dialog.selectedSchemaName, L"Mine");
    EXPECT_TRUE(dialog.m_deleteSchemeButton->isEnabled());
    dialog.treeLoader().setSelectedSchemaNames({L"Factory"});
    EXPECT_FALSE(dialog.m_deleteSchemeButton->isEnabled());
    EXPECT_FALSE(dialog.m_isReadOnlyCheckbox->isEnabled());
    EXPECT_TRUE(dialog.m_renameCopyButton->isEnabled());
    // In a mixed selection one deletable profile is enough to enable the button; the factory one
    // is skipped when deleting.
    dialog.treeLoader().setSelectedSchemaNames({L"Factory", L"Other"});
    EXPECT_EQ(dialog.m_msgLabel->text(), QStringLiteral("2 items selected"));
    EXPECT_TRUE(dialog.m_deleteSchemeButton->isEnabled());
}

TEST_F(ProfileManager, DropsMoveIntoACategoryButNotIntoTheirOwn)
{
    ToneGeneratorProfiles dialog(nullptr, L"Mine");
    auto* model = dialog.model();
    QMimeData data;
    // The data only needs the right format for the drop to be considered. Its content is a dummy,
    // and what moves is the profile selected in the dialog, here Mine.
    data.setData(QStringLiteral("application/x-qabstractitemmodeldatalist"), QByteArray("x"));
    // Top-level rows are the categories in the order checked above: row 0 is Basic, row 1 is
    // Voices.
    const QModelIndex basic = model->index(0, 0);
    const QModelIndex voices = model->index(1, 0);
    // The initially selected profile can be dragged at once.
    EXPECT_FALSE(model->canDropMimeData(&data, Qt::MoveAction, -1, 0, basic));
    // Row -1 with a valid parent means a drop on the category itself, not between its children.
    EXPECT_TRUE(model->canDropMimeData(&data, Qt::MoveAction, -1, 0, voices));
    // Below the last top-level row nothing takes the drop.
    EXPECT_FALSE(model->canDropMimeData(&data, Qt::MoveAction, model->rowCount(), 0, QModelIndex()));
    ASSERT_TRUE(model->dropMimeData(&data, Qt::MoveAction, -1, 0, voices));
    EXPECT_EQ(list().profiles.at(L"Mine").category, L"Voices");
}

TEST_F(ProfileManager, RenameOntoAnExistingNameGivesAUniqueOne)
{
    ToneGeneratorProfiles dialog(nullptr, L"Mine");
    QStandardItem* cell = dialog.model()->item(0)->child(1, 0); // Basic: Factory, Mine
    ASSERT_EQ(cell->data(SchemaTreeLoader::SchemaNameRole).toString(), QStringLiteral("Mine"));
    // Works like an in-place edit of the tree cell: the dialog reacts to the changed text and
    // renames the profile.
    cell->setText(QStringLiteral("Other"));
    // Other is taken, so a number is appended and Mine becomes Other1.
    EXPECT_TRUE(list().profiles.count(L"Other1"));
    EXPECT_FALSE(list().profiles.count(L"Mine"));
    // The cell must be corrected to the name really given, or the tree would show a name that
    // belongs to another profile.
    EXPECT_EQ(cell->text(), QStringLiteral("Other1"));
    // Other still has its own 150 Hz, so it was not overwritten by the renamed profile with 300
    // Hz.
    EXPECT_DOUBLE_EQ(list().profiles.at(L"Other").fundamentalFrom, 150.0);
}

TEST_F(ProfileManager, FactoryAndLastProfilesAreNotDeleted)
{
    ToneGeneratorProfiles dialog(nullptr, L"Mine");
    dialog.treeLoader().setSelectedSchemaNames({L"Factory", L"Mine", L"Other"});
    prompter.questionAnswers = {true};
    dialog.onDeleteClicked();
    // The question counts the whole selection, including the factory profile that then stays.
    EXPECT_EQ(prompter.last(QStringLiteral("question"))->text, QStringLiteral("Delete selected 3 profiles?"));
    EXPECT_TRUE(list().profiles.count(L"Factory"));
    EXPECT_EQ(list().profiles.size(), 1u);

    // Second part: without any factory profile, the rule that keeps the last profile has to hold
    // by itself.
    list().profiles.clear();
    list().factoryProfileNames.clear();
    list().profiles[L"Only"] = profile(L"Basic", 200.0);
    // The list was changed behind the dialog's back, so the tree is rebuilt before the new name
    // can be selected.
    dialog.reloadTree(false);
    dialog.treeLoader().setSelectedSchemaNames({L"Only"});
    prompter.questionAnswers = {true};
    dialog.onDeleteClicked();
    // Even with a yes waiting as the answer, the single remaining profile stays.
    EXPECT_EQ(list().profiles.size(), 1u);
}

TEST_F(ProfileManager, ReadOnlyAppliesToAllSelectedButFactoryProfiles)
{
    ToneGeneratorProfiles dialog(nullptr, L"Mine");
    dialog.treeLoader().setSelectedSchemaNames({L"Mine", L"Other"});
    dialog.m_isReadOnlyCheckbox->setChecked(true);
    // setChecked() does not emit clicked(), so the handler is called by hand after the box has its
    // new state.
    dialog.onReadOnlyClicked();
    EXPECT_TRUE(list().profiles.at(L"Mine").readOnly);
    EXPECT_TRUE(list().profiles.at(L"Other").readOnly);
    // Both profiles must still be selected afterwards, so that a further command acts on the same
    // set.
    EXPECT_EQ(dialog.treeLoader().selectedSchemaNames().size(), 2u);
}

TEST_F(ProfileManager, ExportAndImportReportAndABrokenFileShowsError)
{
    const QString path = dir.filePath(QStringLiteral("profiles.qmwp"));
    ToneGeneratorProfiles dialog(nullptr, L"Mine");
    dialog.treeLoader().setSelectedSchemaNames({L"Factory", L"Mine"});
    prompter.fileAnswers = {path};
    dialog.onExportClicked();
    ASSERT_EQ(prompter.last(QStringLiteral("information"))->title, QStringLiteral("Success"));

    // The same file is read back while its profiles are still in the list, so the import meets
    // names that already exist.
    prompter.fileAnswers = {path};
    dialog.onImportClicked();
    EXPECT_EQ(prompter.last(QStringLiteral("information"))->title, QStringLiteral("Profile import"));
    // Taken after the good import, which may have added entries, so the broken one is measured
    // against the right size.
    const std::size_t afterImport = list().profiles.size();

    const QString broken = dir.filePath(QStringLiteral("broken.qmwp"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The XML stops with both elements still open, so it cannot be parsed to the end.
    file.write("<Harmexa releaseVersion=\"7\"><ToneGeneratorOptionsTable>");
    file.close();
    prompter.fileAnswers = {broken};
    dialog.onImportClicked();
    EXPECT_EQ(prompter.last(QStringLiteral("warning"))->title, QStringLiteral("Error"));
    // A failed import must leave the list as it was, with nothing half added.
    EXPECT_EQ(list().profiles.size(), afterImport);
}

// The window's question when both the profile and the window apply resonances.
class ProfileCommands : public ProfileManager
{
protected:
    // The window is deleted before the base tear-down takes the engine away.
    void TearDown() override
    {
        delete window;
        ProfileManager::TearDown();
    }
    // Sets the answer for the message boxes that follow, until the next call. The text must match
    // the button exactly, including the mnemonic sign, as in "&Cancel"; with no match nothing is
    // clicked.
    void choose(const QString& answer)
    {
        // The answer is captured by value because the handler runs after this function has
        // returned.
        prompter.dialogHandler = [answer](QDialog& dialog) {
            auto* box = qobject_cast<QMessageBox*>(&dialog);
            if (!box)
                return int(QDialog::Rejected);
            for (QAbstractButton* button : box->buttons())
                if (button->text() == answer)
                    button->click();
            return box->result();
        };
    }
    ToneGeneratorDialogBase* window = nullptr;
};

TEST_F(ProfileCommands, TheResonancesQuestionHasThreeOutcomes)
{
    list().profiles.at(L"Other").applyFormantFilter = true;
    list().profiles.at(L"Other").defaultNode.filters().resize(3);
    list().profiles.at(L"Other").defaultNode.filters()[0].frequency = 777.0;
    TG& record = engine->toneGeneratorOptions();
    record.applyFormantFilter = true;
    record.defaultNode.filters().resize(3);
    record.defaultNode.filters()[0].frequency = 500.0;
    window = new ToneGeneratorDialogBase(nullptr);
    // A copy, so whatever showing does with its argument cannot change the entry in the global
    // list.
    TG other = list().profiles.at(L"Other");

    choose(QStringLiteral("Keep current"));
    window->showSchema(other);
    EXPECT_DOUBLE_EQ(record.fundamentalFrom, 150.0);
    // The rest of the profile was loaded, as the 150 Hz shows, while the window's own filter stays
    // at 500 instead of the profile's 777.
    EXPECT_DOUBLE_EQ(record.defaultNode.filters()[0].frequency, 500.0);

    // Moved away from the profile's 150 so that a cancelled load can be told from a completed one.
    record.fundamentalFrom = 100.0;
    choose(QStringLiteral("&Cancel"));
    window->showSchema(other);
    EXPECT_DOUBLE_EQ(record.fundamentalFrom, 100.0);
    EXPECT_EQ(window->manager.currentSchema, nullptr);

    choose(QStringLiteral("Load from profile"));
    window->showSchema(other);
    EXPECT_DOUBLE_EQ(record.defaultNode.filters()[0].frequency, 777.0);
    // One question for each of the three calls, the cancelled one included.
    EXPECT_EQ(prompter.countOf(QStringLiteral("dialog")), 3);
}

TEST_F(ProfileCommands, SavingWhileAFactoryProfileIsCurrentProposesANumberedName)
{
    window = new ToneGeneratorDialogBase(nullptr);
    window->manager.selectSchema(L"Factory");
    QString proposed;
    // Reads the proposed name while the dialog is open and accepts it unedited. If the field were
    // not found, the string would stay empty and the comparison below would fail.
    prompter.dialogHandler = [&proposed](QDialog& dialog) {
        if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("m_schemaName")))
            proposed = name->text();
        return int(QDialog::Accepted);
    };
    window->onSaveProfile();
    EXPECT_EQ(proposed, QStringLiteral("Factory1"));
    EXPECT_TRUE(list().profiles.count(L"Factory1"));
    // The saved copy is an ordinary profile, although the one it was proposed from is a factory
    // one.
    EXPECT_FALSE(list().profiles.at(L"Factory1").isDefault);
}

} // namespace ToneGeneratorProfilesDialogTesting
