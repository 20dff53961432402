// The two profile commands of the main window, through its actions and the real settings-profile
// binding: save the live settings as a profile and apply it from the toolbar; in the manager,
// rename it, give it a shortcut, choose its types and write into it; export it and import it
// elsewhere, read-only. "Advanced Profile Settings..." goes on to the manager.
#include "../core/AppTestSupport.h"

#include "app/core/SettingsProfileBinding.h"
#include "app/window/WindowToolBars.h"
#include "dialogs/profiles/ProfileManagerDlg.h"
#include "dialogs/profiles/ProfileTypeList.h"
#include "dialogs/profiles/SaveProfileDialog.h"
#include "dialogs/welcome/WelcomeDialogQMW.h"

#include "engine/control/facade/AppEngine.h"
#include "options/CommandIds.h"
#include "options-gui/HotkeyTable.h"
#include "options/LinLogConverter.h"
#include "options-gui/ProgramObjects.h"
#include "options/ToolbarTable.h"
#include "widgets/FontStyleComboBox.h"
#include "widgets/SaveSchemaDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace ProfileCommandsTestDetail {

// Joins the window to a real SettingsProfileBinding through callbacks: a profile applied by the
// window or its toolbars reaches the engine's live options, and a capture reads them back. The
// toolbar table is cut down to the profile selector. Since the toolbar table, hotkey table and
// profile manager pointer are global, the fixture saves or clears them so that later tests do not
// inherit its values.
class ProfileCommandsFixture : public AppTest::WindowFixture
{
protected:
    void SetUp() override
    {
        // The tables are copied before anything else runs, so TearDown() puts back what was there
        // before this test.
        savedRows = ToolbarTable::instance().rows;
        savedHotkeys = HotkeyTable::instance();
        WindowFixture::SetUp();
        ASSERT_TRUE(objects.loadDefaultSettings());
        // Points a global at a member of this fixture, so it must be reset before the fixture is
        // destroyed.
        settingsProfileManager = &objects.settingsProfiles;
        HotkeyTable::instance() = objects.hotkeyProfiles.currentSchema->table;
        // The last two entries stay empty. The first of them is the hook another test fills to
        // register further parts with the profile document, so this binding leaves the engine's
        // device options unregistered.
        binding = std::make_unique<SettingsProfileBinding>(SettingsProfileBinding::Live{
            engine->options(), engine->linLogConverter(), objects, {}, {}});
        window->applyProfile = [this](const SettingsSchema& profile) { binding->applyStoredSettings(profile); };
        // The toolbar builder keeps a callback of its own, so it has to be set here and emptied in
        // TearDown() separately from the window's.
        window->toolBarBuilder()->applyProfile = window->applyProfile;
        window->captureProfile = [this](SettingsSchema& profile) { binding->capture(profile); };
        ToolbarTable::Row items;
        items.emplace_back(commandIndexOf(L"ID_TOOLS_SELECTPROFILE"));
        // Replaced before the toolbars are created, so that they are built from this single row.
        ToolbarTable::instance().rows = {items};
        window->createToolBars();
        window->connectActions();
    }
    void TearDown() override
    {
        // The callbacks capture this fixture and reach into binding, so they are emptied while the
        // window still exists and before binding is released. After that, nothing the window does
        // while closing can call into it. The global pointer and tables are put back last.
        window->applyProfile = {};
        window->captureProfile = {};
        window->toolBarBuilder()->applyProfile = {};
        WindowFixture::TearDown();
        binding.reset();
        settingsProfileManager = nullptr;
        HotkeyTable::instance() = savedHotkeys;
        ToolbarTable::instance().rows = savedRows;
    }

    // Fetched anew on each call instead of being stored, so a test does not hold on to a selector
    // from before the toolbars were rebuilt.
    FontStyleComboBox* selector() { return window->toolBarBuilder()->profileCombo.data(); }
    LinLogConverter& linLog() { return engine->linLogConverter(); }
    // Goes through the QAction, so the connections made by connectActions() are exercised too. A
    // disabled action would do nothing here.
    void trigger(const wchar_t* command) { window->actionById(commandIndexOf(command))->trigger(); }

    // Closes a dialog the way the user would, so that it runs what closing runs.
    static int close(QDialog& dialog, bool accept)
    {
        if (accept)
            dialog.accept();
        else
            dialog.reject();
        return dialog.result();
    }

    // Lists the titles in the order the dialogs ran and leaves out other kinds of prompt. It reads
    // everything recorded so far, so a test that wants only later dialogs clears prompts.shown
    // first.
    std::vector<QString> dialogsRun() const
    {
        std::vector<QString> names;
        for (const AppTest::Shown& shown : prompts.shown)
            if (shown.kind == QStringLiteral("dialog"))
                names.push_back(shown.title);
        return names;
    }

    ProgramObjects objects;
    std::unique_ptr<SettingsProfileBinding> binding;
    std::vector<ToolbarTable::Row> savedRows;
    HotkeyTable::HotkeyTableInstance savedHotkeys;
};

} // namespace ProfileCommandsTestDetail

using ProfileCommands = ProfileCommandsTestDetail::ProfileCommandsFixture;

TEST_F(ProfileCommands, SavedProfileAppliesFromTheToolbarThenIsRenamedGivenKeysWrittenExportedAndImportedElsewhere)
{
    // Save the live settings (a linear frequency scale) as "User Profile".
    linLog().setScaleMode(0, true);
    prompts.answerDialog = [](QDialog& dialog) {
        auto* save = dynamic_cast<SaveProfileDialog*>(&dialog);
        // An unexpected dialog is rejected, so it cannot be accepted unnoticed; the checks after
        // the command then fail because nothing was saved.
        if (!save)
            return int(QDialog::Rejected);
        EXPECT_EQ(save->schemeList->currentText(), QStringLiteral("User Profile"));
        // The real button is clicked so that the dialog's own saving runs. Its result is read only
        // afterwards.
        save->buttonBox->button(QDialogButtonBox::Save)->click();
        return save->result();
    };
    trigger(L"ID_TOOLS_SAVEPROFILES");
    ASSERT_TRUE(objects.settingsProfiles.profiles.count(L"User Profile"));
    EXPECT_TRUE(objects.settingsProfiles.profiles.at(L"User Profile").profile.isPartPresent(L"LinLog"));
    EXPECT_EQ(selector()->currentIndex(), 0) << "the selector shows its header after the dialog";

    // Apply it from the toolbar.
    linLog().setScaleMode(1, true);
    const int row = selector()->findData(QStringLiteral("User Profile"), SchemaEditorRoles::ProfileName);
    // Row 0 is the header and findData() gives -1 when nothing matches, so only a value above 0 is
    // a listed profile.
    ASSERT_GT(row, 0) << "listed after saving";
    selector()->setCurrentIndex(row);
    // setCurrentIndex() does not send activated(), which Qt keeps for a user's choice, so the
    // signal is sent by hand.
    emit selector()->activated(row);
    EXPECT_EQ(linLog().scaleMode(), 0);

    // In the manager: rename it, give it a shortcut, store the scale and the analyser settings,
    // write, export.
    const QString exported = path(QStringLiteral("Choir Warm-up.qmwp"));
    prompts.saveAsPath.clear();
    const QKeySequence key(QStringLiteral("Ctrl+Alt+W"));
    // Serves two dialogs, one inside the other. The manager's save button opens the rename dialog,
    // which calls this handler again while the first call is still running; the rename branch
    // answers it and the manager branch then goes on.
    prompts.answerDialog = [&](QDialog& dialog) {
        if (auto* rename = dynamic_cast<SaveSchemaDialog*>(&dialog)) {
            rename->form().m_schemaName->setText(QStringLiteral("Choir Warm-up"));
            rename->form().m_renameAction->click();
            return int(QDialog::Accepted);
        }
        auto* manager = dynamic_cast<ProfileManagerDlg*>(&dialog);
        if (!manager)
            return int(QDialog::Rejected);
        EXPECT_EQ(manager->manager.currentName, L"User Profile");
        manager->saveSchemeButton->click();
        manager->m_hotkey->setKeySequence(key);
        // Setting the sequence from code does not count as finished editing, so the signal that
        // stores the key is sent by hand.
        emit manager->m_hotkey->editingFinished();
        // All types are cleared first, so the mask checked later holds just the two chosen below
        // and none of the defaults.
        ProfileTypeList::setAllChecked(manager->m_properties, false);
        for (int r = 0; r < manager->m_properties->count(); ++r) {
            const int type = manager->m_properties->item(r)->data(Qt::UserRole).toInt();
            if (type == 0 || type == 12)
                manager->m_properties->item(r)->setCheckState(Qt::Checked);
        }
        manager->m_writeSettingsToProfileButton->click();
        // The manager is closed by rejecting it, yet the changes must remain, as the checks below
        // show: they are committed while the dialog is open and not on acceptance.
        return close(dialog, false);
    };
    trigger(L"ID_TOOLS_MANAGEPROFILES");
    ASSERT_FALSE(objects.settingsProfiles.profiles.count(L"User Profile"));
    ASSERT_TRUE(objects.settingsProfiles.profiles.count(L"Choir Warm-up"));
    // The whole list is assigned on every commit: read entries again after each.
    const SettingsSchema& renamed = objects.settingsProfiles.profiles.at(L"Choir Warm-up");
    // Each type number is a bit position: types 0 and 12 give 1 + 4096 = 4097.
    EXPECT_EQ(renamed.included, (int64_t(1) << 0) | (int64_t(1) << 12));
    EXPECT_TRUE(renamed.profile.isPartPresent(L"AnalyzerData"));
    // The chain runs from profile name to hotkey row, from the row to its command index, and from
    // there to the action. The sentinel for "no row" is ruled out before the value is used as an
    // index.
    const int hotkeyRow = HotkeyTable::instance().profileRow(L"Choir Warm-up");
    ASSERT_NE(hotkeyRow, HotkeyTable::NoProfileRow);
    QAction* action = window->actionById(HotkeyTable::instance().rowCommand[std::size_t(hotkeyRow)]);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->shortcut(), key);

    // The key applies the profile.
    linLog().setScaleMode(1, true);
    action->trigger();
    EXPECT_EQ(linLog().scaleMode(), 0);

    // Export from the manager, then import into another user's list: it arrives read-only.
    prompts.answerDialog = [&](QDialog& dialog) {
        auto* manager = dynamic_cast<ProfileManagerDlg*>(&dialog);
        if (!manager)
            return int(QDialog::Rejected);
        EXPECT_EQ(manager->manager.currentName, L"Choir Warm-up");
        // The shared prompter answers no save-file dialog; one that does stands in for the export.
        struct ExportAnswer : AppTest::FakePrompter
        {
            QString target;
            QString getSaveFileName(QWidget*, const QString&, const QString&, const QString&) override { return target; }
        } answer;
        answer.target = exported;
        manager->m_exportToFileButton->click();
        // Puts the fixture's prompter back before the local one goes out of scope, so no pointer
        // to a destroyed object stays in use.
        setPrompter(&prompts);
        return close(dialog, true);
    };
    engine->options().showExportedFilesInExplorer = false;
    trigger(L"ID_TOOLS_MANAGEPROFILES");
    ASSERT_TRUE(QFileInfo::exists(exported));

    ProgramObjects* current = ProgramObjects::instance();
    // A copy plays the other user's list. Erasing the profile and selecting "Standard" there
    // leaves the fixture's own list as it was, which the tag comparison at the end relies on.
    SettingsSchemaManager elsewhere = current->settingsProfiles;
    elsewhere.profiles.erase(L"Choir Warm-up");
    elsewhere.selectSchema(L"Standard");
    ASSERT_TRUE(ProfileManagerDlg::importProfile(exported, elsewhere, false));
    EXPECT_EQ(elsewhere.currentName, L"Choir Warm-up");
    EXPECT_TRUE(elsewhere.currentSchema->readOnly);
    // The tag survives export and import, so the imported entry can still be matched with its
    // source although it is now read-only.
    EXPECT_EQ(elsewhere.currentSchema->tag, objects.settingsProfiles.profiles.at(L"Choir Warm-up").tag);
}

TEST_F(ProfileCommands, AdvancedProfileSettingsOpensTheManagerOnTheStoredProfile)
{
    std::wstring shownInManager;
    prompts.answerDialog = [&](QDialog& dialog) {
        if (auto* save = dynamic_cast<SaveProfileDialog*>(&dialog)) {
            save->schemeList->lineEdit()->setText(QStringLiteral("Lesson"));
            save->m_advancedButton->click();
            return save->result();
        }
        if (auto* manager = dynamic_cast<ProfileManagerDlg*>(&dialog)) {
            shownInManager = manager->manager.currentName;
            return close(dialog, false);
        }
        return int(QDialog::Rejected);
    };
    // Starts on a row other than the header; otherwise the later check for index 0 would hold
    // without the selector being reset.
    selector()->setCurrentIndex(3);
    trigger(L"ID_TOOLS_SAVEPROFILES");
    // The order matters as well: the save dialog has to come first and the manager after it.
    EXPECT_EQ(dialogsRun(), (std::vector<QString>{QStringLiteral("SaveProfileDialog"), QStringLiteral("ProfileManagerDlg")}));
    EXPECT_EQ(shownInManager, L"Lesson");
    ASSERT_TRUE(objects.settingsProfiles.profiles.count(L"Lesson"));
    EXPECT_FALSE(objects.settingsProfiles.profiles.at(L"Lesson").profile.hasDocument()) << "stored without settings";
    EXPECT_EQ(selector()->currentIndex(), 0);
    EXPECT_GT(selector()->findData(QStringLiteral("Lesson"), SchemaEditorRoles::ProfileName), 0);

    // Cancelling the save dialog opens nothing further.
    prompts.shown.clear();
    prompts.answerDialog = [](QDialog& dialog) { return close(dialog, false); };
    trigger(L"ID_TOOLS_SAVEPROFILES");
    EXPECT_EQ(dialogsRun(), std::vector<QString>{QStringLiteral("SaveProfileDialog")});
}

TEST_F(ProfileCommands, AnImportedProfileOfAllUserSettingsCannotMoveTheRecordingFolderWhereItIsRefused)
{
    // Someone else's profile of all user settings names the program's own folder for recordings.
    const std::wstring before = engine->deviceOptions().recordingTempFolder();
    const QString refused = QCoreApplication::applicationDirPath();
    const QString file = path(QStringLiteral("everything.qmwp"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // The included value 64 is 1 << 6, so the profile claims type 6, which is checked after the
    // import.
    out.write(QStringLiteral("<Harmexa name=\"Everything\" tag=\"{e}\" included=\"64\" releaseVersion=\"7\">"
                             "<DeviceOptions recordingTempFolder=\"%1\"/></Harmexa>")
                  .arg(refused)
                  .toUtf8());
    // Closed before the import, so that the written text is on disk when the file is read.
    out.close();
    SettingsSchemaManager list = objects.settingsProfiles;
    ASSERT_TRUE(ProfileManagerDlg::importProfile(file, list, false));
    ASSERT_TRUE(list.currentSchema->includes(6));

    // A second binding is needed because the fixture's own does not register the device options.
    // This one adds them to the document, so the recording folder in the profile has a part to be
    // loaded into.
    SettingsProfileBinding everything(SettingsProfileBinding::Live{
        engine->options(), linLog(), objects,
        [this](Profile& document) { document.registerPart(&engine->deviceOptions()); }, {}});
    everything.applyStoredSettings(*list.currentSchema);
    EXPECT_EQ(engine->deviceOptions().recordingTempFolder(), before);

    // A folder the checks accept is taken, so the profile did reach the device options.
    const QString accepted = path(QStringLiteral("elsewhere"));
    QDir().mkpath(accepted);
    // The copy keeps the included mask of 64 and only its document is replaced, so the two runs
    // differ in the folder alone.
    SettingsSchema allowed = *list.currentSchema;
    ASSERT_TRUE(allowed.profile.loadFromString(
        QStringLiteral("<Harmexa><DeviceOptions recordingTempFolder=\"%1\"/></Harmexa>").arg(accepted).toStdWString().c_str()));
    everything.applyStoredSettings(allowed);
    // Only the start is compared, which allows the stored folder to carry something after the
    // given path.
    EXPECT_TRUE(QString::fromStdWString(engine->deviceOptions().recordingTempFolder()).startsWith(accepted));
}

TEST_F(ProfileCommands, TheWelcomeDialogSwitchesTheLayoutWhileItIsOpenAndTheLastChoiceStays)
{
    // Starts on 1, so that the first click, which has to give 0, makes a visible change.
    linLog().setScaleMode(1, true);
    std::vector<int> modes;
    prompts.answerDialog = [this, &modes](QDialog& dialog) {
        auto* welcome = dynamic_cast<WelcomeDialogQMW*>(&dialog);
        if (!welcome)
            return int(QDialog::Rejected);
        welcome->m_classicLayoutButton->click();
        // Read while the dialog is still open, after each click, which shows that a layout takes
        // effect at once and does not wait for OK.
        modes.push_back(linLog().scaleMode());
        welcome->m_modernLayoutButton->click();
        modes.push_back(linLog().scaleMode());
        // Goes back to the first layout before OK, so the final 0 proves that the last click
        // counts and not the one before it.
        welcome->m_classicLayoutButton->click();
        welcome->buttonBox->button(QDialogButtonBox::Ok)->click();
        return welcome->result();
    };
    trigger(L"ID_HELP_SHOW_WELCOME_DIALOG");
    EXPECT_EQ(dialogsRun(), std::vector<QString>{QStringLiteral("WelcomeDialogQMW")});
    EXPECT_EQ(modes, (std::vector<int>{0, 1})) << "Lin, then Log";
    EXPECT_EQ(linLog().scaleMode(), 0) << "the last choice stays";

    // OK at once changes nothing.
    prompts.answerDialog = [](QDialog& dialog) { return close(dialog, true); };
    trigger(L"ID_HELP_SHOW_WELCOME_DIALOG");
    EXPECT_EQ(linLog().scaleMode(), 0);
}
