// The shortcut grid and the "Keyboard Shortcuts" page over the program's profile lists: which
// lines a profile shows, the duplicate question (hidden rows included, "No" keeps the old key),
// adding and clearing lines, copy-on-write of the factory profile and what an apply changes.
#include "fakes/SettingsFixture.h"

#include "dialogs/settings/CustomizeHotkeysCtrl.h"
#include "dialogs/settings/CustomizeHotkeysDialog.h"

#include <QCheckBox>
#include <QPushButton>

namespace CustomizeHotkeysTestDetail {

// Records which lines were reported, so a test can look for a particular line as well as for
// silence.
class RecordingClient : public CustomizeUIPropertyCtrl::Client
{
public:
    void OnPropertyChanged(QtProperty* property, const QVariant&) override { changed << property; }
    QList<QtProperty*> changed;
};

class Shortcuts : public SettingsFakes::SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        // The captions come from replaceable functions. Fixed texts built from the numbers make
        // the lines independent of the program's real menus and commands.
        HotkeyTable::rowLabelSource().menuTitle = [](int menu) { return QStringLiteral("Menu %1").arg(menu); };
        HotkeyTable::rowLabelSource().commandText = [](int command) { return QStringLiteral("Command %1").arg(command); };
        grid.setClient(&client);
    }
    void TearDown() override
    {
        // The label source is shared beyond this fixture, so the functions are taken out again
        // before the base is torn down.
        HotkeyTable::rowLabelSource() = {};
        SettingsFixture::TearDown();
    }
    static QKeySequence keyOf(QtVariantProperty* line) { return line->value().value<QKeySequence>(); }
    // Adding and clearing a key act on the current line, so a test has to select one first.
    void select(QtProperty* line) { grid.setCurrentItem(grid.items(line).first()); }

    CustomizeHotkeysCtrl grid;
    RecordingClient client;
};

} // namespace CustomizeHotkeysTestDetail

using namespace CustomizeHotkeysTestDetail;

TEST_F(Shortcuts, LinesStandForSetSlotsAndHiddenRowsAreLeftOut)
{
    HotkeySchema schema;
    // Slots 0 and 3 of the same command are set with a gap between them. Each line must keep its
    // slot number: slot 3 stays 3 and does not move up to 1.
    schema.table.key(1, 0) = QKeySequence(QStringLiteral("Ctrl+K"));
    schema.table.key(1, 3) = QKeySequence(QStringLiteral("Ctrl+L"));
    schema.table.key(71, 0) = QKeySequence(QStringLiteral("Shift+F"));
    grid.setHotkeySchema(schema);
    EXPECT_TRUE(client.changed.isEmpty()) << "a rebuild reports nothing";
    EXPECT_EQ(grid.topLevelItems().size(), 13);
    ASSERT_NE(grid.keyLine(1, 0), nullptr);
    ASSERT_NE(grid.keyLine(1, 3), nullptr);
    EXPECT_EQ(grid.keyLine(1, 1), nullptr);
    EXPECT_EQ(keyOf(grid.keyLine(1, 3)), QKeySequence(QStringLiteral("Ctrl+L")));
    ASSERT_NE(grid.keyLine(2, 0), nullptr) << "a command without keys has one empty line";
    EXPECT_TRUE(keyOf(grid.keyLine(2, 0)).isEmpty());
    // Row 71 has a key in this profile and still gets no line, so having a key does not make a
    // hidden row appear.
    for (int hidden : {25, 26, 71, 105, 118, 119})
        EXPECT_EQ(grid.keyLine(hidden, 0), nullptr) << hidden;
    // Every profile of the settings list (at most 13) has a line in the last group.
    const QtProperty* profiles = grid.topLevelItems().last()->property();
    // With 20 profiles 13 lines are expected, with 4 profiles 4.
    const size_t expected = std::min<size_t>(13, objects.settingsProfiles.profiles.size());
    size_t lines = 0;
    // The second number of a line's tag holds row times ColumnCount plus slot, so the division
    // gives back the row. Each comparison adds 1 for a profile row and 0 for another line of the
    // group.
    for (QtProperty* line : profiles->subProperties())
        lines += grid.propertyTag(line).second / HotkeyTable::ColumnCount >= HotkeyTable::FirstProfileRow;
    EXPECT_EQ(lines, expected);
}

TEST_F(Shortcuts, ADuplicateKeyMovesOnlyWhenTheUserAgrees)
{
    HotkeySchema schema;
    schema.table.key(1, 0) = QKeySequence(QStringLiteral("Ctrl+K"));
    schema.table.key(2, 0) = QKeySequence(QStringLiteral("F5"));
    schema.table.key(71, 0) = QKeySequence(QStringLiteral("Shift+F"));
    grid.setHotkeySchema(schema);
    // Both lines are looked up once and used to the end, so moving a key must change the lines in
    // place and not rebuild them.
    QtVariantProperty* first = grid.keyLine(1, 0);
    QtVariantProperty* second = grid.keyLine(2, 0);

    // The order matters. The two refusals leave every key where it was, with F5 on the edited
    // line. Then Ctrl+K is taken from row 1 and Shift+F from the hidden row 71, so at the end the
    // line holds Shift+F and Ctrl+K belongs to nobody.
    const struct
    {
        const char* key;
        bool yes;
        int heldBy; // the row that held the key before
    } cases[] = {{"Ctrl+K", false, 1}, {"Shift+F", false, 71}, {"Ctrl+K", true, 1}, {"Shift+F", true, 71}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + (c.yes ? " yes" : " no"));
        HotkeySchema before;
        grid.storeHotkeySchema(before);
        const QKeySequence previous = keyOf(second);
        // Reports and questions are cleared for each case, and the answer is set before the edit
        // because the question comes up while the value is being set.
        client.changed.clear();
        answers.questions.clear();
        answers.answerYes = c.yes;
        second->setValue(QVariant::fromValue(QKeySequence(QString::fromLatin1(c.key))));
        ASSERT_EQ(answers.questions.size(), 1);
        // The recorded text has the title before the bar, and here the title is empty.
        EXPECT_TRUE(answers.questions[0].startsWith(QStringLiteral("|The hotkey '") + QString::fromLatin1(c.key)));
        EXPECT_TRUE(answers.questions[0].contains(second->propertyName()));
        HotkeySchema after;
        // Row 71 has no line to look at, so whether it kept its key can only be seen in a stored
        // profile.
        grid.storeHotkeySchema(after);
        if (!c.yes) {
            EXPECT_EQ(keyOf(second), previous) << "No keeps the line's key";
            EXPECT_TRUE(client.changed.isEmpty());
            EXPECT_EQ(after.table.key(c.heldBy, 0), QKeySequence(QString::fromLatin1(c.key)));
        } else {
            EXPECT_EQ(after.table.key(2, 0), QKeySequence(QString::fromLatin1(c.key)));
            EXPECT_TRUE(after.table.key(c.heldBy, 0).isEmpty()) << "the key left the other command";
            // The check asks for this line among the reports and not for a count, which leaves
            // room for a report about the line that lost the key.
            EXPECT_TRUE(client.changed.contains(second));
        }
    }
    EXPECT_TRUE(keyOf(first).isEmpty());
    // The key the line already holds, and a key that was moved away since, ask nothing.
    answers.questions.clear();
    second->setValue(QVariant::fromValue(QKeySequence(QStringLiteral("Ctrl+K"))));
    EXPECT_TRUE(answers.questions.isEmpty());
}

TEST_F(Shortcuts, AddKeyAndClearKeyKeepOneEmptyLinePerCommand)
{
    HotkeySchema schema;
    schema.table.key(1, 0) = QKeySequence(QStringLiteral("Ctrl+K"));
    grid.setHotkeySchema(schema);
    QtVariantProperty* first = grid.keyLine(1, 0);
    QtProperty* group = grid.parentProperty(first);

    select(group);
    grid.addKey();
    EXPECT_EQ(grid.keyLine(1, 1), nullptr) << "a group line adds nothing";

    select(first);
    grid.addKey();
    QtVariantProperty* added = grid.keyLine(1, 1);
    ASSERT_NE(added, nullptr);
    // The new line must come directly below the selected one, not at the end of the group.
    EXPECT_EQ(group->subProperties().indexOf(added), group->subProperties().indexOf(first) + 1);
    grid.addKey();
    EXPECT_EQ(grid.keyLine(1, 2), nullptr) << "an empty line exists already";
    EXPECT_TRUE(client.changed.isEmpty()) << "an empty line is no edit";

    // Clearing the first line leaves two empty lines of the command; the second one goes.
    select(first);
    // At this point the command has slot 0 with Ctrl+K and an empty slot 1. Clearing slot 0 would
    // leave two empty lines, so the line of slot 1 is dropped and the selected one stays. That
    // counts as a single edit.
    grid.clearKey();
    EXPECT_TRUE(keyOf(first).isEmpty());
    EXPECT_EQ(client.changed.size(), 1);
    // The line may be gone by now, so its pointer is only compared and not followed.
    EXPECT_FALSE(group->subProperties().contains(added));
    EXPECT_TRUE(group->subProperties().contains(first));
    EXPECT_EQ(grid.keyLine(1, 1), nullptr);
    // The only line of a command stays when cleared.
    grid.clearKey();
    // The second clearing needed no new selection, since the cleared line is still the current
    // one.
    EXPECT_TRUE(group->subProperties().contains(first));
}

TEST_F(Shortcuts, EditingTheFactoryProfileMakesACopyAndApplyPutsItInForce)
{
    // The table in force is process-wide; later tests find it as it was.
    const HotkeyTable::HotkeyTableInstance inForce = HotkeyTable::instance();
    // The destructor also runs when an assertion ends the test early, and after the page is
    // destroyed, because the page is declared later.
    struct Restore
    {
        const HotkeyTable::HotkeyTableInstance& table;
        ~Restore() { HotkeyTable::instance() = table; }
    } restore{inForce};
    CustomizeHotkeysDialog page(nullptr);
    page.setChangeTracking(true);
    EXPECT_FALSE(page.isModified());
    ASSERT_NE(page.manager.currentSchema, nullptr);
    EXPECT_EQ(page.manager.currentName, L"Standard");
    const QKeySequence standardKey = page.manager.currentSchema->table.key(2, 0);
    // A factory profile shows as read-only, and the user cannot take the mark away.
    EXPECT_FALSE(page.isReadOnlyCheckBox->isEnabled());
    EXPECT_TRUE(page.isReadOnlyCheckBox->isChecked());
    EXPECT_FALSE(page.Ui::CustomizeHotkeysDialog::deleteButton->isEnabled());

    // "Delete" on the factory profile asks nothing and deletes nothing.
    page.OnBnClickedDeleteScheme();
    // The handler was called directly because a click on the disabled button would not reach it.
    // It must refuse on its own, before any question is put.
    EXPECT_TRUE(answers.questions.isEmpty());

    QtVariantProperty* line = page.m_propertyControl->keyLine(2, 0);
    ASSERT_NE(line, nullptr);
    line->setValue(QVariant::fromValue(QKeySequence(QStringLiteral("Ctrl+Alt+F9"))));
    EXPECT_TRUE(page.isModified());
    EXPECT_EQ(page.manager.currentName, L"Standard1");
    EXPECT_EQ(page.schemeListCombo->currentText(), QStringLiteral("Standard1"));
    // An entry without a font of its own gives a default QFont here, which is not bold either.
    EXPECT_FALSE(page.schemeListCombo->itemData(page.schemeListCombo->currentIndex(), Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(page.manager.profiles.at(L"Standard").table.key(2, 0), standardKey);
    QCoreApplication::processEvents();
    // The line is looked up again after the events have run, since the pointer from before the
    // copy need not be the current line any more.
    ASSERT_NE(page.m_propertyControl->keyLine(2, 0), nullptr);
    EXPECT_FALSE(page.m_propertyControl->workingSchema().readOnly);

    // An edit alone must not touch the table in force. The application count goes from 0 to 1 only
    // when the timer is fired.
    EXPECT_EQ(app->hotkeyApplications, 0);
    SettingsFakes::fire(page.applyTimer);
    EXPECT_EQ(app->hotkeyApplications, 1);
    EXPECT_EQ(objects.hotkeyProfiles.currentName, L"Standard1");
    EXPECT_EQ(HotkeyTable::instance().key(2, 0), QKeySequence(QStringLiteral("Ctrl+Alt+F9")));
    // An apply without edits changes nothing more.
    page.OnOK();
    // The timer has already applied everything, so confirming the page finds nothing to do and the
    // count stays at 1.
    EXPECT_EQ(app->hotkeyApplications, 1);
}
