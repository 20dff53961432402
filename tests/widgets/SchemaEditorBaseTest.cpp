// The profile-list editor: category order with the "at end" category, factory profiles first,
// controls by protection, and the floating container keeping its widget at its size.
#include "options/SettingsSchema.h"
#include "options/VoiceRanges.h"
#include "widgets/FontStyleComboBox.h"
#include "widgets/Prompter.h"
#include "widgets/SaveSchemaDialog.h"
#include "widgets/SchemaEditorBase.h"
#include "widgets/TopLevelWidgetContainer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

class RecordingEditor final : public SchemaEditorBase<Options::AmbitusData, FontStyleComboBox, AmbitusDataSchemaManager>
{
public:
    explicit RecordingEditor(const AmbitusDataSchemaManager& m) : SchemaEditorBase(m, true) {}
    void updateDialog() override { ++updates; }
    void showSchema(Options::AmbitusData& record) override { shown.push_back(record.description); }
    QStringList rows() const
    {
        QStringList texts;
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
        return texts;
    }
    std::vector<std::wstring> shown;
    int updates = 0;
};

AmbitusDataSchemaManager table()
{
    AmbitusDataSchemaManager m;
    auto add = [&](const wchar_t* name, const wchar_t* category, bool factory) {
        Options::AmbitusData d;
        d.category = category;
        d.description = name;
        d.readOnly = factory;
        d.isDefault = factory;
        m.profiles[name] = d;
        if (factory)
            m.factoryProfileNames.push_back(name);
    };
    add(L"a2", L"A", false);
    add(L"a1", L"A", false);
    add(L"b9", L"B", true);
    add(L"b1", L"B", false);
    add(L"c1", L"C", false);
    m.categoryOrder = {L"C", L"A"};
    m.categoryAtEnd = L"A";
    return m;
}

TEST(SchemaEditorBaseTest, CategoriesFollowTheirOrderWithTheEndCategoryLastAndFactoryProfilesFirst)
{
    RecordingEditor editor(table());
    editor.fillSchemaCombo(false);
    EXPECT_EQ(editor.rows(), QStringList({"C", "  c1", "B", "  b9", "  b1", "A", "  a1", "  a2"}));
    EXPECT_EQ(editor.categoryTexts, QStringList({"C", "B", "A"}));
    // No current profile: the manager takes the last read-only one, while the combo, which
    // found no row for a current profile, stays on its first row.
    EXPECT_EQ(editor.manager.currentName, L"b9");
    EXPECT_EQ(editor.combo->currentIndex(), 0);
    EXPECT_TRUE(editor.combo->itemData(3, Qt::FontRole).value<QFont>().bold());
    EXPECT_TRUE(editor.combo->itemData(2, Qt::FontRole).value<QFont>().italic());
    EXPECT_TRUE(editor.shown.empty()) << "filling without notify shows nothing";
}

TEST(SchemaEditorBaseTest, ChoosingARowShowsItsProfileAndSetsTheControlsByProtection)
{
    RecordingEditor editor(table());
    QPushButton save, remove;
    QCheckBox readOnly;
    editor.saveButton = &save;
    editor.deleteButton = &remove;
    editor.readOnlyCheckBox = &readOnly;
    editor.manager.selectSchema(L"b9");
    editor.fillSchemaCombo(true);
    // The current profile's row is selected, and the first selection always shows (the refresh
    // is pending from construction).
    EXPECT_EQ(editor.combo->currentIndex(), 3);
    ASSERT_EQ(editor.shown, std::vector<std::wstring>{L"b9"});
    EXPECT_EQ(editor.updates, 1);
    EXPECT_TRUE(save.isEnabled());
    EXPECT_FALSE(remove.isEnabled()) << "a factory profile";
    EXPECT_FALSE(readOnly.isEnabled());
    EXPECT_TRUE(readOnly.isChecked());

    struct Case
    {
        int row;
        const wchar_t* shown;
        bool deletable;
    };
    // A header row passes on to the profile under it; the same profile again shows nothing.
    for (const Case& c : {Case{4, L"b1", true}, Case{0, L"c1", true}, Case{1, nullptr, true}}) {
        const size_t before = editor.shown.size();
        editor.combo->setCurrentIndex(c.row);
        editor.onSchemaComboChanged(false);
        if (c.shown) {
            ASSERT_EQ(editor.shown.size(), before + 1) << c.row;
            EXPECT_EQ(editor.shown.back(), c.shown);
        } else {
            EXPECT_EQ(editor.shown.size(), before) << c.row;
        }
        EXPECT_EQ(remove.isEnabled(), c.deletable) << c.row;
        EXPECT_TRUE(readOnly.isEnabled());
        EXPECT_FALSE(readOnly.isChecked());
    }
    EXPECT_EQ(editor.manager.currentName, L"c1");
}

// Answers the save and rename-or-copy dialogs: notes what they offered, then fills them in.
class SaveDialogAnswers final : public Prompter
{
public:
    SaveDialogAnswers() { setPrompter(this); }
    ~SaveDialogAnswers() override { setPrompter(nullptr); }
    QString getSaveFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    void information(QWidget*, const QString&, const QString&) override {}
    void warning(QWidget*, const QString&, const QString&) override {}
    int runDialog(QDialog& dialog) override
    {
        auto& save = dynamic_cast<SaveSchemaDialog&>(dialog);
        const SaveSchemaDialogForm& form = save.form();
        offeredName = form.m_schemaName->text();
        offeredCategory = form.m_category->currentText();
        overwriteOffered = !form.m_overwriteExistingControl->isHidden();
        renameOffered = !form.m_groupBox->isHidden();
        title = save.windowTitle();
        if (!accept)
            return QDialog::Rejected;
        form.m_schemaName->setText(name);
        form.m_schemaDescription->setText(description);
        form.m_category->setEditText(category);
        form.m_overwriteExistingControl->setChecked(overwrite);
        if (copy)
            form.m_copyAction->click();
        return QDialog::Accepted;
    }

    bool accept = true;
    QString name, description, category;
    bool overwrite = true;
    bool copy = false;
    QString offeredName, offeredCategory, title;
    bool overwriteOffered = false, renameOffered = false;
};

TEST(SchemaEditorBaseTest, SavingOverwritesAWritableProfileInPlaceOrStoresANumberedCopy)
{
    struct Case
    {
        const wchar_t* current;
        bool overwrite;
        const wchar_t* proposed;
        const wchar_t* stored;
    };
    // a2 exists, so the copies of a1 and of the factory b9 get the next free numbers.
    const Case cases[] = {
        {L"a1", true, L"a1", L"a1"},
        {L"a1", false, L"a1", L"a3"},
        {L"b9", true, L"b10", L"b10"},
    };
    for (const Case& c : cases) {
        SaveDialogAnswers answers;
        RecordingEditor editor(table());
        editor.manager.selectSchema(c.current);
        editor.fillSchemaCombo(false);
        Options::AmbitusData edited = editor.manager.profiles.at(c.current);
        edited.description = L"edited";
        answers.name = QString::fromWCharArray(c.proposed);
        answers.description = QStringLiteral("typed");
        answers.category = QStringLiteral("New group");
        answers.overwrite = c.overwrite;
        const std::size_t before = editor.manager.profiles.size();
        EXPECT_FALSE(editor.saveSchema(edited, false, QString()));
        const std::string label = QString::fromWCharArray(c.stored).toStdString();
        EXPECT_EQ(answers.offeredName.toStdWString(), c.proposed) << label;
        EXPECT_EQ(answers.overwriteOffered, std::wstring(c.current) == L"a1") << label;
        EXPECT_FALSE(answers.renameOffered);
        EXPECT_EQ(editor.manager.currentName, c.stored) << label;
        EXPECT_EQ(editor.manager.profiles.size(), before + (std::wstring(c.current) == c.stored ? 0 : 1)) << label;
        const Options::AmbitusData& stored = editor.manager.profiles.at(c.stored);
        EXPECT_EQ(stored.description, L"typed") << label;
        EXPECT_EQ(stored.category, L"New group") << label;
        EXPECT_FALSE(stored.readOnly) << label;
        EXPECT_TRUE(editor.manager.profiles.at(L"b9").isDefault) << "the factory profile stays as it was";
        EXPECT_EQ(editor.manager.profiles.at(L"b9").description, L"b9");
        EXPECT_GE(editor.rows().indexOf(QStringLiteral("  ") + QString::fromWCharArray(c.stored)), 0) << label;
    }
}

TEST(SchemaEditorBaseTest, RenameOrCopyOffersRenamingOnlyForWritableProfiles)
{
    SaveDialogAnswers answers;
    RecordingEditor editor(table());
    editor.manager.profiles.at(L"a1").category.clear();
    editor.manager.selectSchema(L"a1");
    editor.fillSchemaCombo(false);
    answers.name = QStringLiteral("z1");
    answers.description = QStringLiteral("renamed");
    // The category field proposes where the profile is listed; confirming that stores no own one.
    answers.category = QStringLiteral("uncategorized");
    EXPECT_EQ(editor.renameOrCopySchema(), 1);
    EXPECT_TRUE(answers.renameOffered);
    EXPECT_EQ(answers.offeredCategory, QStringLiteral("uncategorized"));
    EXPECT_EQ(answers.title, QStringLiteral("Rename / Copy Profile"));
    EXPECT_FALSE(editor.manager.profiles.count(L"a1"));
    ASSERT_EQ(editor.manager.currentName, L"z1");
    EXPECT_TRUE(editor.manager.profiles.at(L"z1").category.empty());
    EXPECT_EQ(editor.manager.profiles.at(L"z1").description, L"renamed");
    EXPECT_EQ(editor.shown.back(), L"renamed") << "the renamed profile is shown";

    // A factory profile can only be copied; an empty name or a cancel changes nothing.
    editor.manager.selectSchema(L"b9");
    answers.name = QStringLiteral("b9");
    answers.category = QStringLiteral("B");
    EXPECT_EQ(editor.renameOrCopySchema(), 2);
    EXPECT_FALSE(answers.renameOffered);
    EXPECT_EQ(editor.manager.currentName, L"b10");
    EXPECT_EQ(editor.manager.profiles.at(L"b10").category, L"B");
    const std::size_t count = editor.manager.profiles.size();
    answers.name.clear();
    EXPECT_EQ(editor.renameOrCopySchema(), 0);
    answers.accept = false;
    answers.name = QStringLiteral("x");
    EXPECT_EQ(editor.renameOrCopySchema(), 0);
    EXPECT_EQ(editor.manager.profiles.size(), count);
}

TEST(SchemaEditorBaseTest, SettingsProfilesAreListedUnderOwnDerivedOrNoCategory)
{
    using Editor = SchemaEditorBase<SettingsSchema, FontStyleComboBox, SettingsSchemaManager>;
    SettingsSchema profile;
    EXPECT_EQ(Editor::categoryOf(profile), L"uncategorized");
    profile.included = (int64_t(1) << 0) | (int64_t(1) << 1);
    EXPECT_EQ(Editor::categoryOf(profile), SettingsSchema::includedSummary(profile.included));
    EXPECT_EQ(Editor::storedCategory(profile, QString::fromStdWString(SettingsSchema::includedSummary(profile.included))),
              L"");
    profile.category = L"Mine";
    EXPECT_EQ(Editor::categoryOf(profile), L"Mine");
    EXPECT_EQ(Editor::storedCategory(profile, QStringLiteral(" Ours ")), L"Ours");
    EXPECT_EQ(Editor::storedCategory(profile, QStringLiteral("   ")), L"");
}

TEST(TopLevelWidgetContainerTest, HoldsItsWidgetAtItsOwnSizeWithoutTakingFocus)
{
    TopLevelWidgetContainer container(nullptr);
    auto* label = new QLabel(QStringLiteral("x"));
    container.setWidget(label);
    EXPECT_EQ(label->parent(), &container);
    container.resize(150, 24);
    container.show();
    EXPECT_EQ(label->size(), QSize(150, 24));
    EXPECT_TRUE(container.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(container.windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_EQ(container.windowType(), Qt::Tool);
}

} // namespace
