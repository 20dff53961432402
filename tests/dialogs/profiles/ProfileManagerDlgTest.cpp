// The settings-profile manager over a fake host: controls by kind of profile, the category field,
// closing keeps everything, writing settings, shortcuts that follow their profile, and profile
// files in and out.
#include "fakes/FakeProfileDialogHost.h"

#include "dialogs/profiles/ProfileManagerDlg.h"
#include "foundation/StoredSettings.h"
#include "dialogs/profiles/ProfileTypeList.h"
#include "foundation/Log.h"
#include "options/ProfileExchange.h"
#include "widgets/SaveSchemaDialog.h"
#include "widgets/SmallButtons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace ProfileManagerTesting
{
using ProfileFakes::Host;
using ProfileFakes::Prompts;

constexpr int64_t bit(int type)
{
    return int64_t(1) << type;
}

SettingsSchema schema(const wchar_t* category, const wchar_t* description, const wchar_t* tag, int64_t included)
{
    SettingsSchema made;
    made.category = category;
    made.description = description;
    made.tag = tag;
    made.included = included;
    return made;
}

class Manager : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        host = std::make_unique<Host>(dir.filePath(QStringLiteral("UserSettings.hx")));
        SettingsSchemaManager& list = host->profiles;
        list.profiles[L"Factory"] = schema(L"", L"Shipped", L"{f}", bit(0));
        list.profiles[L"Factory"].readOnly = true;
        list.profiles[L"Factory"].isDefault = true;
        list.factoryProfileNames = {L"Factory"};
        list.profiles[L"Locked"] = schema(L"Mine", L"", L"{l}", bit(1));
        list.profiles[L"Locked"].readOnly = true;
        list.profiles[L"Choir"] = schema(L"Mine", L"Line one\nLine two", L"{c}", bit(0) | bit(6) | bit(8) | bit(16));
        list.profiles[L"Solo"] = schema(L"", L"", L"", 0);
        list.selectSchema(L"Choir");
        HotkeySchema standard;
        standard.readOnly = true;
        standard.isDefault = true;
        host->hotkeyProfileList.profiles[L"Standard"] = standard;
        host->hotkeyProfileList.selectSchema(L"Standard");
        savedLevel = Logger::instance().level();
        Logger::instance().setLevel(LogMessage);
    }
    void TearDown() override { Logger::instance().setLevel(savedLevel); }

    std::unique_ptr<ProfileManagerDlg> open()
    {
        auto dialog = std::make_unique<ProfileManagerDlg>(*host, nullptr);
        return dialog;
    }

    static void select(ProfileManagerDlg& dialog, const wchar_t* name)
    {
        const int row =
            dialog.schemeList->findData(QString::fromWCharArray(name), SchemaEditorRoles::ProfileName);
        ASSERT_GE(row, 0);
        dialog.schemeList->setCurrentIndex(row);
        ASSERT_EQ(dialog.manager.currentName, name);
    }

    static QListWidgetItem* typeItem(ProfileManagerDlg& dialog, int type)
    {
        for (int row = 0; row < dialog.m_properties->count(); ++row)
            if (dialog.m_properties->item(row)->data(Qt::UserRole).toInt() == type)
                return dialog.m_properties->item(row);
        return nullptr;
    }

    // Answers the rename / copy / create dialog with a name and the given action (1 rename, 2 copy).
    void answerSaveSchema(const QString& name, int action, const QString& description = QString(),
                          const QString& category = QString())
    {
        prompts.answerDialog = [=](QDialog& shown) {
            auto* save = dynamic_cast<SaveSchemaDialog*>(&shown);
            if (!save)
                return int(QDialog::Rejected);
            save->form().m_schemaName->setText(name);
            if (!description.isNull())
                save->form().m_schemaDescription->setText(description);
            if (!category.isNull())
                save->form().m_category->setEditText(category);
            (action == 1 ? save->form().m_renameAction : save->form().m_copyAction)->click();
            return int(QDialog::Accepted);
        };
    }

    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QTemporaryDir dir;
    Prompts prompts;
    std::unique_ptr<Host> host;
    int savedLevel = 0;
};
} // namespace ProfileManagerTesting

using ProfileManagerTesting::bit;
using ProfileManagerDialog = ProfileManagerTesting::Manager;

TEST_F(ProfileManagerDialog, ControlsFollowTheKindOfProfileAndShowingOneGivesItNoShortcutRow)
{
    auto dialog = open();
    struct Case
    {
        const wchar_t* name;
        bool deletable;
        bool readOnlyBoxEnabled;
        bool readOnlyBoxChecked;
        bool editable;
    };
    const Case cases[] = {
        {L"Factory", false, false, true, false},
        {L"Locked", false, true, true, false},
        {L"Choir", true, true, false, true},
    };
    for (const Case& c : cases) {
        select(*dialog, c.name);
        const std::string label = QString::fromWCharArray(c.name).toStdString();
        EXPECT_EQ(dialog->m_profileName->text(), QString::fromWCharArray(c.name)) << label;
        EXPECT_EQ(dialog->deleteSchemeButton->isEnabled(), c.deletable) << label;
        EXPECT_EQ(dialog->isReadOnlyCheckbox->isEnabled(), c.readOnlyBoxEnabled) << label;
        EXPECT_EQ(dialog->isReadOnlyCheckbox->isChecked(), c.readOnlyBoxChecked) << label;
        for (QWidget* editing : {static_cast<QWidget*>(dialog->m_categoryCtrl),
                                 static_cast<QWidget*>(dialog->m_descriptionCtrl),
                                 static_cast<QWidget*>(dialog->m_properties),
                                 static_cast<QWidget*>(dialog->m_writeSettingsToProfileButton)})
            EXPECT_EQ(editing->isEnabled(), c.editable) << label << " " << editing->objectName().toStdString();
        for (QWidget* always : {static_cast<QWidget*>(dialog->saveSchemeButton),
                                static_cast<QWidget*>(dialog->m_exportToFileButton),
                                static_cast<QWidget*>(dialog->m_activateProfileButton),
                                static_cast<QWidget*>(dialog->m_hotkey)})
            EXPECT_TRUE(always->isEnabled()) << label << " " << always->objectName().toStdString();
    }
    EXPECT_TRUE(host->table.profileRowByName.empty()) << "browsing takes no shortcut rows";

    // Clearing "Read-only" of a factory profile leaves it read-only.
    select(*dialog, L"Factory");
    dialog->isReadOnlyCheckbox->setChecked(false);
    dialog->OnBnClickedReadOnly();
    EXPECT_TRUE(dialog->manager.profiles.at(L"Factory").readOnly);
    EXPECT_TRUE(dialog->isReadOnlyCheckbox->isChecked());
    // A read-only user profile can be made writable, and then edited.
    select(*dialog, L"Locked");
    dialog->isReadOnlyCheckbox->setChecked(false);
    EXPECT_FALSE(dialog->manager.profiles.at(L"Locked").readOnly);
    EXPECT_TRUE(dialog->m_writeSettingsToProfileButton->isEnabled());
    EXPECT_TRUE(dialog->deleteSchemeButton->isEnabled());
}

TEST_F(ProfileManagerDialog, AllUserSettingsExcludesEveryOtherType)
{
    auto dialog = open();
    // No list offers the type; a row of it must still keep the others out.
    auto* all = new QListWidgetItem(QStringLiteral("All user settings"), dialog->m_properties);
    all->setFlags(all->flags() | Qt::ItemIsUserCheckable);
    all->setData(Qt::UserRole, 6);
    all->setCheckState(Qt::Unchecked);
    typeItem(*dialog, 1)->setCheckState(Qt::Checked);
    typeItem(*dialog, 12)->setCheckState(Qt::Checked);

    all->setCheckState(Qt::Checked);
    EXPECT_EQ(ProfileTypeList::checkedTypes(dialog->m_properties), bit(6));
    typeItem(*dialog, 3)->setCheckState(Qt::Checked);
    EXPECT_EQ(ProfileTypeList::checkedTypes(dialog->m_properties), bit(3));
}

TEST_F(ProfileManagerDialog, CategoryFieldFollowsTheDefaultCategoryUntilEdited)
{
    auto dialog = open();
    select(*dialog, L"Solo");
    QComboBox* field = dialog->m_categoryCtrl;
    EXPECT_EQ(field->currentText(), QString()) << "no own category and no types";
    typeItem(*dialog, 1)->setCheckState(Qt::Checked);
    EXPECT_EQ(field->currentText().toStdWString(), SettingsSchema::includedSummary(bit(1)));
    typeItem(*dialog, 3)->setCheckState(Qt::Checked);
    EXPECT_EQ(field->currentText().toStdWString(), SettingsSchema::includedSummary(bit(1) | bit(3)));
    dialog->OnBnClickedSelectNone();
    EXPECT_EQ(field->currentText(), QString());

    // Leaving the field, shown for real, with an own text keeps it from then on.
    dialog->show();
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    field->setFocus();
    field->setEditText(QStringLiteral("  Warm-ups "));
    dialog->m_descriptionCtrl->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog->manager.profiles.at(L"Solo").category, L"Warm-ups");
    EXPECT_TRUE(dialog->categoryEdited);
    typeItem(*dialog, 1)->setCheckState(Qt::Checked);
    EXPECT_EQ(field->currentText(), QStringLiteral("  Warm-ups "));

    // Leaving it with the default category or with blanks clears the own category.
    for (const QString& text : {QString::fromStdWString(SettingsSchema::includedSummary(bit(1))), QStringLiteral("   ")}) {
        dialog->manager.profiles.at(L"Solo").category = L"Warm-ups";
        field->setEditText(text);
        dialog->OnEnKillfocusCategory();
        EXPECT_TRUE(dialog->manager.profiles.at(L"Solo").category.empty()) << text.toStdString();
        EXPECT_FALSE(dialog->categoryEdited);
    }
    typeItem(*dialog, 12)->setCheckState(Qt::Checked);
    EXPECT_EQ(field->currentText().toStdWString(), SettingsSchema::includedSummary(bit(1) | bit(12)));
}

TEST_F(ProfileManagerDialog, EscapeKeepsEveryChange)
{
    auto dialog = open();
    answerSaveSchema(QStringLiteral("Warm-up"), 2, QStringLiteral("Scales"), QStringLiteral("Practice"));
    dialog->OnBnClickedCreateNew();
    ASSERT_EQ(dialog->manager.currentName, L"Warm-up");
    EXPECT_EQ(prompts.shown.back().text, QStringLiteral("Create New Profile"));
    select(*dialog, L"Choir");
    dialog->show();
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    dialog->m_descriptionCtrl->setFocus();
    dialog->m_descriptionCtrl->selectAll();
    QTest::keyClicks(dialog->m_descriptionCtrl, QStringLiteral("Edited"));
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());

    const SettingsSchemaManager& list = host->profiles;
    ASSERT_TRUE(list.profiles.count(L"Warm-up"));
    EXPECT_EQ(list.profiles.at(L"Warm-up").description, L"Scales");
    EXPECT_EQ(list.profiles.at(L"Warm-up").category, L"Practice");
    EXPECT_FALSE(list.profiles.at(L"Warm-up").readOnly);
    EXPECT_EQ(list.profiles.at(L"Choir").description, L"Edited") << "the text still in its field";
    EXPECT_EQ(list.currentName, L"Choir");
    EXPECT_GE(host->hotkeysApplied, 1);
    EXPECT_EQ(host->optionsNotified, 1);
}

TEST_F(ProfileManagerDialog, DeletingTheLastProfileLeavesNothingToEdit)
{
    host->profiles.profiles.clear();
    host->profiles.factoryProfileNames.clear();
    host->profiles.profiles[L"Only"] = ProfileManagerTesting::schema(L"", L"", L"", bit(0));
    host->profiles.selectSchema(L"Only");
    auto dialog = open();
    dialog->deleteSchemeButton->click();
    EXPECT_TRUE(dialog->manager.profiles.empty());
    EXPECT_EQ(dialog->manager.currentSchema, nullptr);
    EXPECT_EQ(dialog->schemeList->count(), 0);
    EXPECT_TRUE(dialog->m_profileName->text().isEmpty());
    for (QWidget* control : {static_cast<QWidget*>(dialog->m_writeSettingsToProfileButton),
                             static_cast<QWidget*>(dialog->m_exportToFileButton),
                             static_cast<QWidget*>(dialog->m_activateProfileButton),
                             static_cast<QWidget*>(dialog->isReadOnlyCheckbox),
                             static_cast<QWidget*>(dialog->saveSchemeButton),
                             static_cast<QWidget*>(dialog->deleteSchemeButton),
                             static_cast<QWidget*>(dialog->m_hotkey),
                             static_cast<QWidget*>(dialog->m_properties)})
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    // Slots that need a profile do nothing.
    dialog->OnBnClickedWriteSettingsToProfile();
    dialog->OnBnClickedActivateProfile();
    dialog->OnBnClickedExporttofile();
    EXPECT_TRUE(prompts.shown.empty());
    dialog->reject();
    EXPECT_TRUE(host->profiles.profiles.empty());
}

TEST_F(ProfileManagerDialog, WritingSettingsStoresExactlyTheCheckedTypes)
{
    auto dialog = open();
    select(*dialog, L"Choir");
    ASSERT_EQ(typeItem(*dialog, 0)->checkState(), Qt::Checked);
    typeItem(*dialog, 1)->setCheckState(Qt::Checked);
    dialog->m_writeSettingsToProfileButton->click();

    const SettingsSchema& written = host->profiles.profiles.at(L"Choir");
    EXPECT_EQ(written.included, bit(0) | bit(1)) << "the stored 6, 8 and 16 are gone";
    EXPECT_TRUE(written.profile.isPartPresent(L"LinLog"));
    EXPECT_TRUE(written.profile.isPartPresent(L"TimeZoom"));
    EXPECT_FALSE(written.profile.isPartPresent(L"EggOptions"));
    EXPECT_EQ(written.contentDescriptionOf(1), L"value 101");
    const std::wstring tag = written.tag;
    EXPECT_NE(tag, L"{c}") << "the stored text changed";
    EXPECT_EQ(written.category, L"Mine");
    EXPECT_EQ(typeItem(*dialog, 1)->text().toStdWString(), SettingsSchema::categoryName(1) + L": value 101");
    ASSERT_FALSE(prompts.boxes().empty());
    EXPECT_EQ(prompts.boxes().back().title, QStringLiteral("Success"));
    EXPECT_EQ(prompts.boxes().back().text, QStringLiteral("The current settings were saved into the profile\n\"Choir\"."));
    EXPECT_EQ(host->userSettingsSaved, 1);
    EXPECT_GE(host->hotkeysApplied, 1);
    EXPECT_EQ(host->optionsNotified, 1);

    // The user's file was rewritten with the new tag; the same settings again keep the tag, a
    // changed one renews it.
    QFile file(host->userSettingsPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(file.readAll()).contains(QString::fromStdWString(tag)));
    dialog->m_writeSettingsToProfileButton->click();
    EXPECT_EQ(host->profiles.profiles.at(L"Choir").tag, tag);
    host->part(1)->value = 7;
    dialog->m_writeSettingsToProfileButton->click();
    EXPECT_NE(host->profiles.profiles.at(L"Choir").tag, tag);
    EXPECT_EQ(host->userSettingsSaved, 3);

    // No types checked: an empty document and an empty set.
    dialog->OnBnClickedSelectNone();
    dialog->m_writeSettingsToProfileButton->click();
    EXPECT_EQ(host->profiles.profiles.at(L"Choir").included, 0);
    EXPECT_FALSE(host->profiles.profiles.at(L"Choir").profile.isPartPresent(L"LinLog"));
}

TEST_F(ProfileManagerDialog, ShortcutsFollowTheirProfileAndNeverPassToAnother)
{
    HotkeyTable::HotkeyTableInstance& table = host->table;
    const QKeySequence ctrlK(QStringLiteral("Ctrl+K"));
    table.key(5, 0) = ctrlK;
    auto dialog = open();
    auto enter = [&](const QKeySequence& key) {
        dialog->m_hotkey->setKeySequence(key);
        emit dialog->m_hotkey->editingFinished();
    };

    // A key taken from a command leaves it; the shortcut profile in force is a copy, since the
    // factory one stays as shipped.
    select(*dialog, L"Choir");
    enter(ctrlK);
    const int row = table.profileRow(L"Choir");
    ASSERT_EQ(row, HotkeyTable::FirstProfileRow);
    EXPECT_EQ(table.key(row, 0), ctrlK);
    EXPECT_TRUE(table.key(5, 0).isEmpty());
    EXPECT_EQ(host->hotkeysApplied, 1) << "applied at once";
    EXPECT_EQ(host->hotkeyProfileList.currentName, L"Standard1");
    EXPECT_EQ(host->hotkeyProfileList.currentSchema->table.key(row, 0), ctrlK);
    EXPECT_TRUE(host->hotkeyProfileList.profiles.at(L"Standard").table.key(row, 0).isEmpty());

    // A renamed profile keeps its key.
    answerSaveSchema(QStringLiteral("Chorus"), 1);
    dialog->saveSchemeButton->click();
    ASSERT_EQ(dialog->manager.currentName, L"Chorus");
    EXPECT_EQ(table.profileRow(L"Chorus"), row);
    EXPECT_EQ(table.profileRow(L"Choir"), HotkeyTable::NoProfileRow);
    EXPECT_EQ(dialog->m_hotkey->keySequence(), ctrlK);
    EXPECT_EQ(host->hotkeyProfileList.currentSchema->table.profileRow(L"Chorus"), row);

    // "Clear Key" takes the key away at once and frees the row.
    const int applied = host->hotkeysApplied;
    dialog->m_clearKeyButton->click();
    EXPECT_EQ(table.profileRow(L"Chorus"), HotkeyTable::NoProfileRow);
    EXPECT_TRUE(table.key(row, 0).isEmpty());
    EXPECT_EQ(host->hotkeysApplied, applied + 1);

    // A deleted profile's key goes to no other profile.
    enter(ctrlK);
    ASSERT_EQ(table.profileRow(L"Chorus"), row);
    dialog->deleteSchemeButton->click();
    EXPECT_EQ(table.profileRow(L"Chorus"), HotkeyTable::NoProfileRow);
    select(*dialog, L"Solo");
    EXPECT_TRUE(dialog->m_hotkey->keySequence().isEmpty());
    enter(QKeySequence(QStringLiteral("Ctrl+J")));
    EXPECT_EQ(table.profileRow(L"Solo"), row);
    for (const QKeySequence& key : table.keys)
        EXPECT_NE(key, ctrlK);

    // With every row taken, an entered key is refused with a message and not kept.
    for (int i = 0; i < HotkeyTable::ProfileRowCount - 1; ++i)
        table.assignProfileRow(L"Other " + std::to_wstring(i));
    select(*dialog, L"Locked");
    prompts.shown.clear();
    enter(QKeySequence(QStringLiteral("Ctrl+L")));
    EXPECT_EQ(table.profileRow(L"Locked"), HotkeyTable::NoProfileRow);
    EXPECT_TRUE(dialog->m_hotkey->keySequence().isEmpty());
    ASSERT_EQ(prompts.boxes().size(), 1u);
    EXPECT_TRUE(prompts.boxes()[0].text.contains(QStringLiteral("13")));
    for (const QKeySequence& key : table.keys)
        EXPECT_NE(key, QKeySequence(QStringLiteral("Ctrl+L")));
}

TEST_F(ProfileManagerDialog, ImportCases)
{
    SettingsSchemaManager exporter;
    exporter.profiles[L"Choir"] = host->profiles.profiles.at(L"Choir");
    // Named like an untagged profile of the list.
    exporter.profiles[L"Solo"] = ProfileManagerTesting::schema(L"", L"", L"", bit(1));
    auto exportAs = [&](const wchar_t* name, const wchar_t* file) {
        exporter.selectSchema(name);
        const QString path = dir.filePath(QString::fromWCharArray(file));
        EXPECT_TRUE(ProfileExchange::exportCurrent(exporter, path.toStdWString()));
        return path;
    };
    const QString same = exportAs(L"Choir", L"same.qmwp");
    // The same name as one in the list, but another profile.
    exporter.profiles[L"Choir"] = ProfileManagerTesting::schema(L"", L"", L"{unknown}", bit(3));
    const QString taken = exportAs(L"Choir", L"taken.qmwp");
    const QString untagged = exportAs(L"Solo", L"untagged.qmwp");
    QByteArray nameless = "<Harmexa included=\"2\" releaseVersion=\"7\" build=\"8802\"/>";
    const QString newer =
        writeFile(QStringLiteral("newer.qmwp"), "<Harmexa name=\"Future\" tag=\"{n}\" releaseVersion=\"8\" build=\"9000\"/>");
    const QString broken = writeFile(QStringLiteral("broken.qmwp"), "<Harmexa name=\"Broken\"><LinLog></Harmexa>");
    QByteArray huge = "<Harmexa name=\"Huge\">";
    huge.append(QByteArray(20 * 1024 * 1024, ' '));
    huge.append("</Harmexa>");
    const QString large = writeFile(QStringLiteral("large.qmwp"), huge);
    const QString empty = writeFile(QStringLiteral("empty.qmwp"), QByteArray());
    // A part with 300,000 attributes (4.6 MB, under the size bound): refused as it is read.
    QByteArray wide = "<Harmexa name=\"Wide\" tag=\"{wide}\" releaseVersion=\"7\"><LinLog";
    for (int i = 0; i < 300000; ++i)
        wide.append(" a").append(QByteArray::number(i)).append("=\"1\"");
    wide.append("/></Harmexa>");
    // A name no list shows: one character over the bound.
    const QByteArray longName = "<Harmexa name=\"" + QByteArray(1025, 'n') + "\" releaseVersion=\"7\"/>";

    struct Case
    {
        QString path;
        bool read;
        const wchar_t* current;  // the profile current afterwards (nullptr: unchanged)
        bool added;
        bool failed;
    };
    const Case cases[] = {
        {same, true, L"Choir", false, false},
        {taken, true, L"Choir1", true, false},
        {untagged, true, L"Solo1", true, false},
        {writeFile(QStringLiteral("nameless.qmwp"), nameless), true, L"New profile", true, false},
        {newer, false, nullptr, false, true},
        {broken, false, nullptr, false, true},
        {large, false, nullptr, false, true},
        {empty, false, nullptr, false, true},
        {writeFile(QStringLiteral("wide.qmwp"), wide), false, nullptr, false, true},
        {writeFile(QStringLiteral("longname.qmwp"), longName), false, nullptr, false, true},
    };
    for (const Case& c : cases) {
        const std::string label = QFileInfo(c.path).fileName().toStdString();
        SettingsSchemaManager list = host->profiles;
        list.selectSchema(L"Solo");
        const std::size_t before = list.profiles.size();
        prompts.shown.clear();
        Logger::instance().write(LogMessage, L"-");
        EXPECT_EQ(ProfileManagerDlg::importProfile(c.path, list, true), c.read) << label;
        EXPECT_EQ(list.profiles.size(), before + (c.added ? 1 : 0)) << label;
        EXPECT_EQ(list.currentName, c.current ? c.current : L"Solo") << label;
        const std::vector<ProfileFakes::Shown> boxes = prompts.boxes();
        if (c.failed) {
            ASSERT_EQ(boxes.size(), 1u) << label;
            EXPECT_EQ(boxes[0].kind, QStringLiteral("warning")) << label;
            EXPECT_EQ(boxes[0].title, QStringLiteral("Error"));
            // The reason follows the name, as the log has it.
            const QString logged = QString::fromStdWString(Logger::instance().lastText());
            const QString prefix = QStringLiteral("Error loading file: %1: ").arg(c.path);
            EXPECT_EQ(boxes[0].text, QStringLiteral("The file %1 could not be loaded:\n%2")
                                         .arg(c.path, logged.mid(prefix.size())))
                << label;
            EXPECT_GT(logged.size(), prefix.size()) << label;
            EXPECT_EQ(QString::fromStdWString(Logger::instance().lastText())
                          .startsWith(QStringLiteral("Error loading file: %1: ").arg(c.path)),
                      true)
                << label;
        } else if (c.read) {
            ASSERT_EQ(boxes.size(), 1u) << label;
            EXPECT_EQ(boxes[0].title, QStringLiteral("Success"));
            EXPECT_EQ(boxes[0].text,
                      QStringLiteral("Successfully imported the profile\n\"%1\".").arg(QString::fromWCharArray(c.current)));
        } else {
            EXPECT_TRUE(boxes.empty()) << label;
        }
        if (label == "longname.qmwp") {
            EXPECT_TRUE(QString::fromStdWString(Logger::instance().lastText())
                            .contains(QStringLiteral("\"name\" of <Harmexa> is 1025 characters long; at most 1024")))
                << QString::fromStdWString(Logger::instance().lastText()).left(400).toStdString();
        }
        if (label == "wide.qmwp") {
            EXPECT_TRUE(QString::fromStdWString(Logger::instance().lastText())
                            .contains(QStringLiteral("An element has too many attributes")));
        }
        if (c.added) {
            EXPECT_TRUE(list.currentSchema->readOnly) << label;
            EXPECT_FALSE(list.currentSchema->isDefault) << label;
        }
    }
}

TEST_F(ProfileManagerDialog, AnImportedProfileIsReadOnlyUntilTheUserClearsIt)
{
    SettingsSchemaManager other;
    other.profiles[L"Guest"] = ProfileManagerTesting::schema(L"Theirs", L"From a friend", L"{g}", bit(1));
    other.selectSchema(L"Guest");
    prompts.openPath = dir.filePath(QStringLiteral("guest.qmwp"));
    ASSERT_TRUE(ProfileExchange::exportCurrent(other, prompts.openPath.toStdWString()));
    auto dialog = open();
    dialog->m_importFromFileButton->click();
    ASSERT_EQ(dialog->manager.currentName, L"Guest");
    EXPECT_EQ(dialog->m_profileName->text(), QStringLiteral("Guest"));
    EXPECT_EQ(dialog->m_descriptionCtrl->toPlainText(), QStringLiteral("From a friend"));
    EXPECT_FALSE(dialog->m_writeSettingsToProfileButton->isEnabled());
    EXPECT_TRUE(dialog->isReadOnlyCheckbox->isChecked());
    dialog->isReadOnlyCheckbox->setChecked(false);
    EXPECT_TRUE(dialog->m_writeSettingsToProfileButton->isEnabled());
    EXPECT_TRUE(host->profiles.profiles.count(L"Guest") == 0) << "the list is the application's only on closing";
    dialog->accept();
    EXPECT_TRUE(host->profiles.profiles.count(L"Guest"));
}

TEST_F(ProfileManagerDialog, ExportReportsWhereItWroteOrWhyItCouldNot)
{
    // A user who never exported a profile, with a documents folder.
    StoredSettings::SaveSchemaDialogLastFolder.write(QString());
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    ASSERT_TRUE(QDir().mkpath(documents));
    auto dialog = open();
    select(*dialog, L"Choir");
    const QString locked = dir.filePath(QStringLiteral("locked"));
    QDir().mkpath(locked);
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // The superuser writes into read-only folders; the process folder refuses even it.
    const QString refusing = QFileInfo(locked).isWritable() ? QStringLiteral("/proc") : locked;

    struct Case
    {
        QString path;
        bool reveal;
        bool written;
    };
    const Case cases[] = {
        {dir.filePath(QStringLiteral("a/choir.qmwp")), true, true},
        {dir.filePath(QStringLiteral("b.qmwp")), false, true},
        {refusing + QStringLiteral("/choir.qmwp"), true, false},
        {QString(), true, false},
    };
    for (const Case& c : cases) {
        prompts.shown.clear();
        host->revealed.clear();
        host->showExported = c.reveal;
        prompts.savePath = c.path;
        dialog->m_exportToFileButton->click();
        const std::string label = c.path.toStdString();
        EXPECT_EQ(QFileInfo::exists(c.path), c.written) << label;
        const std::vector<ProfileFakes::Shown> boxes = prompts.boxes();
        if (c.path.isEmpty()) {
            EXPECT_TRUE(boxes.empty());
            continue;
        }
        ASSERT_EQ(boxes.size(), 1u) << label;
        if (c.written) {
            EXPECT_EQ(boxes[0].title, QStringLiteral("Success"));
            EXPECT_EQ(boxes[0].text,
                      QStringLiteral("The profile \"Choir\" was written to the file\n\"%1\".").arg(c.path));
            EXPECT_EQ(host->revealed, c.reveal ? std::vector<QString>{c.path} : std::vector<QString>{}) << label;
        } else {
            EXPECT_EQ(boxes[0].kind, QStringLiteral("warning"));
            EXPECT_EQ(boxes[0].title, QStringLiteral("Error"));
            EXPECT_TRUE(boxes[0].text.contains(c.path)) << boxes[0].text.toStdString();
            EXPECT_TRUE(host->revealed.empty());
        }
    }
    EXPECT_EQ(prompts.shown.front().title, QStringLiteral("Export File"));
    // The dialog opens in the user's documents with the profile's name, then in the folder last
    // written to; the import dialog starts there too.
    ASSERT_EQ(prompts.saveProposals.size(), 4);
    EXPECT_EQ(prompts.saveProposals[0], QDir(documents).filePath(QStringLiteral("Choir.qmwp")));
    EXPECT_EQ(prompts.saveProposals[1], dir.filePath(QStringLiteral("a/Choir.qmwp")));
    EXPECT_EQ(prompts.saveProposals[3], dir.filePath(QStringLiteral("Choir.qmwp"))) << "a failed export is no folder used";
    prompts.openPath.clear();
    dialog->m_importFromFileButton->click();
    EXPECT_EQ(prompts.openFolders, QStringList{dir.path()});
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(ProfileManagerDialog, ActivateAppliesTheProfileAsItStandsInTheDialog)
{
    auto dialog = open();
    select(*dialog, L"Choir");
    dialog->m_writeSettingsToProfileButton->click();
    host->part(0)->value = 1;
    dialog->m_activateProfileButton->click();
    EXPECT_EQ(host->part(0)->value, 100) << "the stored frequency scale is back";
    ASSERT_EQ(host->appliedTags.size(), 1u);
    EXPECT_EQ(prompts.boxes().back().text, QStringLiteral("The settings from the profile \"Choir\" were applied."));
    dialog->helpButtonWin->button(QDialogButtonBox::Help)->click();
    EXPECT_EQ(host->helpPages, std::vector<QString>{QStringLiteral("main_profile-manager.html")});
}
