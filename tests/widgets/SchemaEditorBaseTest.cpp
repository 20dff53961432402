// The profile-list editor: category order with the "at end" category, factory profiles first,
// controls by protection, and the floating container keeping its widget at its size.
#include "options/VoiceRanges.h"
#include "widgets/FontStyleComboBox.h"
#include "widgets/SchemaEditorBase.h"
#include "widgets/TopLevelWidgetContainer.h"

#include <QLabel>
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
