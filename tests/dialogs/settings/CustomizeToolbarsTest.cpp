// The toolbar editor over the program's toolbar profiles: what the lists offer and show, the
// rules that keep a command listed once and the first row header in place, rows merged by the
// row count, copy-on-write of read-only layouts, and an edit applied when the dialog closes.
#include "fakes/SettingsFixture.h"

#include "dialogs/settings/CustomizeToolbarsDialog.h"
#include "options/CommandIds.h"
#include "widgets/CustomListWidget.h"
#include "widgets/NumericEdit.h"

#include <QAction>
#include <QCheckBox>
#include <QIcon>
#include <QPushButton>
#include <QToolButton>

#include <map>
#include <memory>

namespace CustomizeToolbarsTestDetail {

// Every command has an action named after its identifier, but the controls, which have a name
// and icon of their own, as the separator and the spacer.
class FakeWindow : public ToolbarEditorHost
{
public:
    static bool isControl(int id)
    {
        for (const wchar_t* control : {L"IDC_INPUTVOLUME", L"IDC_MASTERVOLUME", L"IDC_DYNRANGETOP", L"IDC_OUTPUTZOOM",
                                       L"IDC_NUMSLIDERS", L"ID_CHANNEL_DISPLAY", L"IDC_NOTE_MIN", L"IDC_NOTE_MAX",
                                       L"IDC_SCALE_MIN", L"IDC_SCALE_MAX", L"ID_TOOLS_SELECTPROFILE"})
            if (commandIndexOf(control) == id)
                return true;
        return id == CommandSeparator || id == CommandSpacer;
    }
    QAction* actionById(int command) override
    {
        if (command < 0 || command >= CommandCount || isControl(command))
            return nullptr;
        auto& slot = actions[command];
        if (!slot)
            slot = std::make_unique<QAction>(QString::fromStdWString(commandIdName(command)) + QStringLiteral("&..."));
        return slot.get();
    }
    bool toolbarControlInfo(int id, QString& name, QIcon& icon) override
    {
        if (!isControl(id))
            return false;
        name = QStringLiteral("Control %1").arg(id);
        icon = QIcon();
        return true;
    }
    void rebuildToolbars() override { ++rebuilds; }

    std::map<int, std::unique_ptr<QAction>> actions;
    int rebuilds = 0;
};

class ToolbarEditor : public SettingsFakes::SettingsFixture
{
protected:
    void TearDown() override
    {
        dialog.reset();
        // The layout in force is process-wide; later tests find it as it was.
        ToolbarTable::instance().rows = layoutInForce;
        SettingsFixture::TearDown();
    }
    void openEditor()
    {
        dialog = std::make_unique<CustomizeToolbarsDialog>(nullptr, window);
    }
    // A writable current profile holding rows of element ids.
    void useLayout(const std::vector<std::vector<int>>& rows)
    {
        ToolbarSchema schema;
        for (const auto& row : rows) {
            schema.toolbar.rows.emplace_back();
            for (int id : row)
                schema.toolbar.rows.back().push_back(ToolbarElement(id));
        }
        objects.toolbarProfiles.addSchema(L"Mine", schema, true);
    }
    QStringList currentTexts() const
    {
        QStringList texts;
        for (int r = 0; r < dialog->m_currentCommands->count(); ++r)
            texts << dialog->m_currentCommands->item(r)->text();
        return texts;
    }
    int row(int id) const
    {
        QListWidgetItem* item = findElementItem(dialog->m_currentCommands, id, false);
        return item ? dialog->m_currentCommands->row(item) : -1;
    }

    FakeWindow window;
    std::unique_ptr<CustomizeToolbarsDialog> dialog;
    std::vector<ToolbarTable::Row> layoutInForce = ToolbarTable::instance().rows;
};

} // namespace CustomizeToolbarsTestDetail

using namespace CustomizeToolbarsTestDetail;

TEST_F(ToolbarEditor, AvailableListOffersControlsThenCommandGroups)
{
    openEditor();
    CustomListWidget* available = dialog->m_availableCommands;
    ASSERT_GT(available->count(), 14);
    EXPECT_EQ(available->item(0)->text(), QStringLiteral("Toolbar Controls"));
    EXPECT_FALSE(available->item(0)->flags() & Qt::ItemIsSelectable);
    for (int r = 1; r <= 13; ++r)
        EXPECT_NE(available->item(r)->data(Qt::UserRole).toInt(), ToolbarListItems::headerMarker) << r;
    QStringList headers;
    for (int r = 14; r < available->count(); ++r)
        if (available->item(r)->data(Qt::UserRole).toInt() == ToolbarListItems::headerMarker)
            headers << available->item(r)->text();
    EXPECT_EQ(headers, QStringList({"Transport", "Display", "Tools", "File", "Edit", "View", "Filters / Rulers",
                                    "Markers", "Sliders", "Vowel Chart"}));
    const int open = commandIndexOf(L"ID_FILE_OPEN");
    QListWidgetItem* openItem = findElementItem(available, open, false);
    ASSERT_NE(openItem, nullptr);
    EXPECT_EQ(openItem->text(), QStringLiteral("ID_FILE_OPEN")) << "without '&' and '.'";
    EXPECT_EQ(dialog->offeredElementIds.size(), 13u + 56u - 1u) << "the slider count is in both tables";
}

TEST_F(ToolbarEditor, ALayoutShowsRowsWithOneSeparatorPerRunAndOnlyOfferedElements)
{
    const int open = commandIndexOf(L"ID_FILE_OPEN"), save = commandIndexOf(L"ID_FILE_SAVE");
    const int notOffered = commandIndexOf(L"ID_WINDOW_TILEHORIZONTALLY");
    ASSERT_GE(notOffered, 0);
    useLayout({{open, CommandSeparator, CommandSeparator, CommandSeparator, save, notOffered}, {CommandSpacer}});
    openEditor();
    const QString separator = QStringLiteral("Control %1").arg(CommandSeparator);
    EXPECT_EQ(currentTexts(), QStringList({"Row 1", "ID_FILE_OPEN", separator, "ID_FILE_SAVE", "Row 2",
                                           QStringLiteral("Control %1").arg(CommandSpacer)}));
    EXPECT_EQ(dialog->m_numberOfRows->value(), 2.0);
    EXPECT_GE(window.rebuilds, 1) << "opening publishes the shown layout";

    // The next edit stores what is shown.
    dialog->m_currentCommands->setCurrentRow(1);
    dialog->m_downButton->click();
    SettingsFakes::fire(dialog->applyTimer);
    const ToolbarTable& stored = objects.toolbarProfiles.currentSchema->toolbar;
    ASSERT_EQ(stored.rows.size(), 2u);
    std::vector<int> first;
    for (const ToolbarElement& e : stored.rows[0])
        first.push_back(e.id);
    EXPECT_EQ(first, std::vector<int>({CommandSeparator, open, save}));
    EXPECT_EQ(ToolbarTable::instance().rows[0].size(), 3u) << "the window builds the stored layout";
}

TEST_F(ToolbarEditor, CommandsAreAddedOnceAndTheFirstHeaderStays)
{
    const int open = commandIndexOf(L"ID_FILE_OPEN");
    useLayout({{open}});
    openEditor();
    CustomListWidget* available = dialog->m_availableCommands;
    CustomListWidget* current = dialog->m_currentCommands;

    // A command already listed is selected instead of added; separators go in every time.
    findElementItem(available, open, true);
    current->setCurrentRow(0);
    dialog->m_addCommand->click();
    EXPECT_EQ(current->count(), 2);
    EXPECT_EQ(current->currentRow(), 1);
    for (int k = 0; k < 2; ++k) {
        for (int r = 0; r < available->count(); ++r)
            if (available->item(r)->data(Qt::UserRole).toInt() == ToolbarListItems::separatorElement)
                available->setCurrentRow(r);
        current->setCurrentRow(0);
        dialog->m_addCommand->click();
        EXPECT_EQ(current->currentRow(), 1) << "added behind the first header";
    }
    EXPECT_EQ(current->count(), 4);
    EXPECT_TRUE(dialog->applyTimer.isActive());

    // The first header neither moves, nor is deleted, nor has anything put before it.
    current->setCurrentRow(0);
    dialog->m_downButton->click();
    dialog->m_deleteButton->click();
    EXPECT_EQ(current->item(0)->text(), QStringLiteral("Row 1"));
    current->setCurrentRow(1);
    dialog->m_upButton->click();
    EXPECT_EQ(current->currentRow(), 1);
    EXPECT_FALSE(current->dropAllowed(current, current->visualItemRect(current->item(0)).center()));
    current->setCurrentRow(0);
    EXPECT_FALSE(current->dropAllowed(current, current->visualItemRect(current->item(2)).center()));

    // Drops from the available list: a listed command is refused and selected.
    findElementItem(available, open, true);
    current->setCurrentRow(2);
    EXPECT_FALSE(current->dropAllowed(available, current->visualItemRect(current->item(2)).center()));
    EXPECT_EQ(current->currentRow(), row(open));
    available->setCurrentItem(findElementItem(available, commandIndexOf(L"ID_FILE_SAVE"), false));
    EXPECT_TRUE(current->dropAllowed(available, current->visualItemRect(current->item(2)).center()));
}

TEST_F(ToolbarEditor, FewerRowsMergeIntoTheRowBeforeAndClosingAppliesThePendingEdit)
{
    const int open = commandIndexOf(L"ID_FILE_OPEN"), save = commandIndexOf(L"ID_FILE_SAVE"),
              undo = commandIndexOf(L"ID_EDIT_UNDO");
    useLayout({{open}, {save}, {undo}});
    openEditor();
    dialog->m_numberOfRows->spinBox()->setValue(1);
    EXPECT_EQ(currentTexts(), QStringList({"Row 1", "ID_FILE_OPEN", "ID_FILE_SAVE", "ID_EDIT_UNDO"}));
    EXPECT_TRUE(dialog->applyTimer.isActive()) << "a row-count change is an edit";

    dialog->done(QDialog::Rejected);
    EXPECT_FALSE(dialog->applyTimer.isActive());
    const ToolbarTable& stored = objects.toolbarProfiles.currentSchema->toolbar;
    ASSERT_EQ(stored.rows.size(), 1u);
    EXPECT_EQ(stored.rows[0].size(), 3u);
}

TEST_F(ToolbarEditor, EditingAReadOnlyLayoutMakesASelectedCopy)
{
    const int open = commandIndexOf(L"ID_FILE_OPEN");
    useLayout({{open}});
    objects.toolbarProfiles.currentSchema->readOnly = true;
    openEditor();
    EXPECT_FALSE(dialog->m_deleteProfileButton->isEnabled());
    dialog->m_currentCommands->setCurrentRow(1);
    dialog->m_deleteButton->click();
    SettingsFakes::fire(dialog->applyTimer);
    EXPECT_EQ(objects.toolbarProfiles.currentName, L"Mine1");
    EXPECT_EQ(dialog->schemeListCombo->currentText(), QStringLiteral("Mine1"));
    EXPECT_EQ(objects.toolbarProfiles.profiles.at(L"Mine").toolbar.rows[0].size(), 1u) << "the read-only layout stays";
    EXPECT_TRUE(objects.toolbarProfiles.currentSchema->toolbar.rows[0].empty());
}
