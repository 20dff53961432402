// The property grid: what reaches the page, value rules of the typed rows, bindings, colour and
// font sub-rows, the editors and the remembered open groups.
#include "options/ExpansionState.h"
#include "widgets/Prompter.h"
#include "widgets/propertygrid/CustomizeUIPropertyCtrl.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QKeySequenceEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <vector>

namespace PropertyGridTestDetail {

struct Notice
{
    QtProperty* property;
    QVariant value;
};

class RecordingClient : public CustomizeUIPropertyCtrl::Client
{
public:
    void OnPropertyChanged(QtProperty* property, const QVariant& value) override { notices.push_back({property, value}); }
    void OnSelectionChanged(QtProperty* current) override { selections.push_back(current); }
    std::vector<Notice> notices;
    std::vector<QtProperty*> selections;
};

class ColorAndFontAnswers : public Prompter
{
public:
    QString getSaveFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    void information(QWidget*, const QString&, const QString&) override {}
    void warning(QWidget*, const QString&, const QString&) override {}
    QColor getColor(QWidget*, const QColor& initial, const QString&) override
    {
        askedColor = initial;
        return color;
    }
    QFont getFont(QWidget*, const QFont& initial, const QString&, bool* ok) override
    {
        *ok = true;
        askedFont = initial;
        return font;
    }
    QColor color, askedColor;
    QFont font, askedFont;
};

// A grid filled like the subclasses fill theirs: with updating set.
struct FilledGrid
{
    FilledGrid()
    {
        grid.setClient(&client);
        grid.updating = true;
        group = grid.addGroupProperty(nullptr, QStringLiteral("Display"));
        sub = grid.addGroupProperty(group, QStringLiteral("Scales"));
        flag = grid.addBoolProperty(sub, QStringLiteral("Flag"), true);
        seconds = grid.addIntProperty(group, QStringLiteral("Seconds"), 0, 1, 60);
        colour = grid.addVariantProperty(group, QStringLiteral("Colour"), QColor(1, 2, 3));
        list = grid.addEnumProperty(group, QStringLiteral("Mode"), {QStringLiteral("a"), QStringLiteral("b")}, 1);
        grid.updating = false;
    }
    CustomizeUIPropertyCtrl grid;
    RecordingClient client;
    QtProperty* group;
    QtProperty* sub;
    QtVariantProperty* flag;
    QtVariantProperty* seconds;
    QtVariantProperty* colour;
    QtVariantProperty* list;
};

} // namespace PropertyGridTestDetail

using namespace PropertyGridTestDetail;

TEST(PropertyGrid, AFillIsSilentAnEditNotifiesOnceAndTheSameValueNotAtAll)
{
    FilledGrid f;
    EXPECT_TRUE(f.client.notices.empty());
    f.seconds->setValue(30);
    ASSERT_EQ(f.client.notices.size(), 1u);
    EXPECT_EQ(f.client.notices[0].property, f.seconds);
    EXPECT_EQ(f.client.notices[0].value.toInt(), 30);
    f.seconds->setValue(30);
    EXPECT_EQ(f.client.notices.size(), 1u);
    // A check box in the row is the bool's editor.
    QTreeWidgetItem* row = f.grid.treeWidget()->topLevelItem(0)->child(0)->child(0);
    ASSERT_EQ(f.grid.itemOf(row)->property(), f.flag);
    EXPECT_EQ(row->checkState(1), Qt::Checked);
    row->setCheckState(1, Qt::Unchecked);
    ASSERT_EQ(f.client.notices.size(), 2u);
    EXPECT_EQ(f.client.notices[1].property, f.flag);
    EXPECT_FALSE(f.flag->value().toBool());
    // Blocked manager signals silence the notices, but the rows still follow.
    f.grid.propertyManager()->blockSignals(true);
    f.flag->setValue(true);
    f.grid.propertyManager()->blockSignals(false);
    EXPECT_EQ(f.client.notices.size(), 2u);
    EXPECT_EQ(row->checkState(1), Qt::Checked);
}

TEST(PropertyGrid, ValuesKeepToTheirRangesAndItems)
{
    FilledGrid f;
    EXPECT_EQ(f.seconds->value().toInt(), 1);
    EXPECT_EQ(f.grid.treeWidget()->topLevelItem(0)->child(1)->text(1), QStringLiteral("1"));
    f.seconds->setValue(99);
    EXPECT_EQ(f.seconds->value().toInt(), 60);
    // An index outside the items leaves the list where it was.
    f.list->setValue(5);
    EXPECT_EQ(f.list->value().toInt(), 1);
    EXPECT_EQ(f.grid.propertyManager()->valueText(f.list), QStringLiteral("b"));
    // Items set after a bad value show the first one.
    f.grid.updating = true;
    QtVariantProperty* late = f.grid.addEnumProperty(f.group, QStringLiteral("Late"), {QStringLiteral("x")}, 7);
    f.grid.updating = false;
    EXPECT_EQ(late->value().toInt(), 0);
}

TEST(PropertyGrid, ColourBindingShowsTheBytesAndDropsAlpha)
{
    FilledGrid f;
    int field = 0x00FF8040;
    f.grid.addBinding(std::make_unique<ColorPropertyDataBinding>(&field, f.colour));
    f.grid.updating = true;
    f.grid.dataBindings().back()->propertyFromData();
    f.grid.updating = false;
    const QColor shown = f.colour->value().value<QColor>();
    EXPECT_EQ(shown.red(), 0x40);
    EXPECT_EQ(shown.green(), 0x80);
    EXPECT_EQ(shown.blue(), 0xFF);
    EXPECT_EQ(shown.alpha(), 255);
    const QList<QtProperty*> parts = f.colour->subProperties();
    ASSERT_EQ(parts.size(), 4);
    const int expected[] = {0x40, 0x80, 0xFF, 255};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(f.grid.propertyManager()->value(parts[i]).toInt(), expected[i]) << i;

    // Editing the alpha sub-row reports the colour, once, and the field keeps three bytes.
    f.grid.propertyManager()->setValue(parts[3], 128);
    ASSERT_EQ(f.client.notices.size(), 1u);
    EXPECT_EQ(f.client.notices[0].property, f.colour);
    f.grid.propertyManager()->setValue(parts[0], 0x10);
    f.grid.dataBindings().back()->dataFromProperty();
    EXPECT_EQ(field, 0x00FF8010);
}

TEST(PropertyGrid, ScalarBindingsRoundTrip)
{
    FilledGrid f;
    bool b = false;
    int i = 42;
    double d = 2.5;
    std::wstring s = L"Bärbel";
    QKeySequence k(QStringLiteral("Ctrl+K"));
    QtVariantProperty* text = f.grid.addVariantProperty(f.group, QStringLiteral("Name"), QString());
    QtVariantProperty* number = f.grid.addDoubleProperty(f.group, QStringLiteral("Ratio"), 0.0);
    QtVariantProperty* keys = f.grid.addVariantProperty(f.group, QStringLiteral("Key"), QVariant::fromValue(QKeySequence()));
    ASSERT_NE(keys, nullptr);
    f.grid.addBinding(std::make_unique<BoolPropertyDataBinding>(&b, f.flag));
    f.grid.addBinding(std::make_unique<IntPropertyDataBinding>(&i, f.seconds));
    f.grid.addBinding(std::make_unique<DoublePropertyDataBinding>(&d, number));
    f.grid.addBinding(std::make_unique<StringPropertyDataBinding>(&s, text));
    f.grid.addBinding(std::make_unique<KeySequencePropertyDataBinding>(&k, keys));
    for (const auto& binding : f.grid.dataBindings())
        binding->propertyFromData();
    EXPECT_FALSE(f.flag->value().toBool());
    EXPECT_EQ(f.seconds->value().toInt(), 42);
    EXPECT_DOUBLE_EQ(number->value().toDouble(), 2.5);
    EXPECT_EQ(text->value().toString(), QStringLiteral("Bärbel"));
    EXPECT_EQ(keys->value().value<QKeySequence>(), QKeySequence(QStringLiteral("Ctrl+K")));

    f.flag->setValue(true);
    f.seconds->setValue(7);
    number->setValue(-1.25);
    text->setValue(QStringLiteral("Zoë"));
    keys->setValue(QVariant::fromValue(QKeySequence(QStringLiteral("Shift+F2"))));
    for (const auto& binding : f.grid.dataBindings())
        binding->dataFromProperty();
    EXPECT_TRUE(b);
    EXPECT_EQ(i, 7);
    EXPECT_DOUBLE_EQ(d, -1.25);
    EXPECT_EQ(s, L"Zoë");
    EXPECT_EQ(k, QKeySequence(QStringLiteral("Shift+F2")));
}

TEST(PropertyGrid, TagsIdsAndParents)
{
    FilledGrid f;
    EXPECT_EQ(f.grid.propertyId(f.group), 0);
    EXPECT_EQ(f.grid.propertyId(f.sub), 1);
    EXPECT_EQ(f.grid.propertyId(f.list), 5);
    EXPECT_EQ(f.grid.propertyId(f.colour->subProperties().first()), -1);
    f.grid.setPropertyTag(f.seconds, -3, 1200);
    EXPECT_EQ(f.grid.propertyTag(f.seconds), std::make_pair(-3, 1200));
    EXPECT_FALSE(f.grid.hasPropertyTag(f.flag));
    EXPECT_EQ(f.grid.propertyTag(f.flag), std::make_pair(0, 0));
    EXPECT_EQ(f.grid.parentProperty(f.flag), f.sub);
    EXPECT_EQ(f.grid.parentProperty(f.group), nullptr);
    f.grid.clearPropertyIds();
    f.grid.clearPropertyTags();
    EXPECT_EQ(f.grid.propertyId(f.group), -1);
    EXPECT_FALSE(f.grid.hasPropertyTag(f.seconds));
}

TEST(PropertyGrid, SubRowsCanBeInsertedAfterARowAndRemoved)
{
    FilledGrid f;
    QTreeWidgetItem* groupRow = f.grid.treeWidget()->topLevelItem(0);
    QtVariantProperty* line = f.grid.propertyManager()->addProperty(QMetaType::Int, QStringLiteral("Inserted"));
    f.group->insertSubProperty(line, f.sub);
    ASSERT_EQ(groupRow->childCount(), 5);
    EXPECT_EQ(groupRow->child(1)->text(0), QStringLiteral("Inserted"));
    f.group->removeSubProperty(line);
    EXPECT_EQ(groupRow->childCount(), 4);
    EXPECT_TRUE(f.grid.items(line).isEmpty());
    f.seconds->setPropertyName(QStringLiteral("Renamed"));
    EXPECT_EQ(groupRow->child(1)->text(0), QStringLiteral("Renamed"));
}

TEST(PropertyGrid, SelectionReachesTheClientAlsoWhenItGoesToNothing)
{
    FilledGrid f;
    f.grid.setCurrentItem(f.grid.items(f.seconds).first());
    ASSERT_FALSE(f.client.selections.empty());
    EXPECT_EQ(f.client.selections.back(), f.seconds);
    f.grid.setCurrentItem(nullptr);
    EXPECT_EQ(f.client.selections.back(), nullptr);
}

TEST(PropertyGrid, ExpansionStateRoundTrips)
{
    FilledGrid f;
    Options::ExpansionState::Node empty;
    f.grid.restoreExpansionState(empty);
    // An empty node opens groups only.
    EXPECT_TRUE(f.grid.isExpanded(f.grid.items(f.group).first()));
    EXPECT_TRUE(f.grid.isExpanded(f.grid.items(f.sub).first()));
    EXPECT_FALSE(f.grid.isExpanded(f.grid.items(f.colour).first()));

    f.grid.setExpanded(f.grid.items(f.sub).first(), false);
    f.grid.setExpanded(f.grid.items(f.colour).first(), true);
    Options::ExpansionState::Node saved;
    f.grid.saveExpansionState(saved);
    EXPECT_EQ(saved.valueAt(f.grid.propertyId(f.sub)), 0);
    EXPECT_EQ(saved.valueAt(f.grid.propertyId(f.colour)), 1);

    // A node of a larger grid: ids that exist take their values, the rest is ignored.
    saved.setValue(40, 0);
    FilledGrid other;
    other.grid.restoreExpansionState(saved);
    EXPECT_TRUE(other.grid.isExpanded(other.grid.items(other.group).first()));
    EXPECT_FALSE(other.grid.isExpanded(other.grid.items(other.sub).first()));
    EXPECT_TRUE(other.grid.isExpanded(other.grid.items(other.colour).first()));
}

TEST(PropertyGrid, EditorsWriteTheirValuesThroughTheManager)
{
    FilledGrid f;
    ColorAndFontAnswers answers;
    setPrompter(&answers);
    QtVariantPropertyManager* manager = f.grid.propertyManager();
    QWidget host;

    std::unique_ptr<QWidget> spin(f.grid.factory()->createEditor(manager, f.seconds, &host));
    auto* box = qobject_cast<QSpinBox*>(spin.get());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->minimum(), 1);
    EXPECT_EQ(box->maximum(), 60);
    box->setValue(12);
    EXPECT_EQ(f.seconds->value().toInt(), 12);

    std::unique_ptr<QWidget> combo(f.grid.factory()->createEditor(manager, f.list, &host));
    auto* list = qobject_cast<QComboBox*>(combo.get());
    ASSERT_NE(list, nullptr);
    list->setCurrentIndex(0);
    EXPECT_EQ(f.list->value().toInt(), 0);

    answers.color = QColor(9, 8, 7);
    std::unique_ptr<QWidget> colour(f.grid.factory()->createEditor(manager, f.colour, &host));
    ASSERT_NE(colour, nullptr);
    colour->findChild<QToolButton*>()->click();
    EXPECT_EQ(answers.askedColor, QColor(1, 2, 3));
    EXPECT_EQ(f.colour->value().value<QColor>(), QColor(9, 8, 7));

    QtVariantProperty* font = f.grid.addVariantProperty(f.group, QStringLiteral("Font"), QFont(QStringLiteral("Serif"), 11));
    ASSERT_EQ(font->subProperties().size(), 4);
    answers.font = QFont(QStringLiteral("Sans"), 14);
    answers.font.setBold(true);
    std::unique_ptr<QWidget> fontEditor(f.grid.factory()->createEditor(manager, font, &host));
    fontEditor->findChild<QToolButton*>()->click();
    EXPECT_EQ(answers.askedFont.pointSize(), 11);
    EXPECT_EQ(font->value().value<QFont>().pointSize(), 14);
    EXPECT_TRUE(manager->value(font->subProperties()[2]).toBool());
    setPrompter(nullptr);

    // Clearing the manager drops every row; a late editor write is ignored.
    const size_t before = f.client.notices.size();
    manager->clear();
    EXPECT_EQ(f.grid.treeWidget()->topLevelItemCount(), 0);
    box->setValue(13);
    EXPECT_EQ(f.client.notices.size(), before);
}

// Enter after a typed key ends the recording: it is no second key of the shortcut. Enter or
// Escape alone end the editing and assign nothing; Escape after typed keys drops them.
TEST(PropertyGrid, EnterEndsAShortcutInsteadOfJoiningIt)
{
    FilledGrid f;
    QtVariantPropertyManager* manager = f.grid.propertyManager();
    QtVariantProperty* keys =
        f.grid.addVariantProperty(f.group, QStringLiteral("Keys"), QVariant::fromValue(QKeySequence()));
    QWidget host;
    for (const Qt::Key enter : {Qt::Key_Return, Qt::Key_Enter}) {
        std::unique_ptr<QWidget> widget(f.grid.factory()->createEditor(manager, keys, &host));
        auto* editor = qobject_cast<QKeySequenceEdit*>(widget.get());
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, Qt::Key_F7);
        QTest::keyClick(editor, enter);
        EXPECT_EQ(editor->keySequence(), QKeySequence(Qt::Key_F7));
        EXPECT_EQ(keys->value().value<QKeySequence>(), QKeySequence(Qt::Key_F7)) << "stored at once";
        // The next key starts a new shortcut.
        QTest::keyClick(editor, Qt::Key_F8);
        EXPECT_EQ(editor->keySequence(), QKeySequence(Qt::Key_F8));
    }
    for (const Qt::Key alone : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        SCOPED_TRACE(QKeySequence(alone).toString().toStdString());
        keys->setValue(QVariant::fromValue(QKeySequence(Qt::Key_F9)));
        std::unique_ptr<QWidget> widget(f.grid.factory()->createEditor(manager, keys, &host));
        auto* editor = qobject_cast<QKeySequenceEdit*>(widget.get());
        ASSERT_NE(editor, nullptr);
        ASSERT_EQ(editor->keySequence(), QKeySequence(Qt::Key_F9));
        QSignalSpy finished(editor, &QKeySequenceEdit::editingFinished);
        QTest::keyClick(editor, alone);
        EXPECT_EQ(finished.count(), 1) << "the key ends the editing";
        EXPECT_EQ(editor->keySequence(), QKeySequence(Qt::Key_F9));
        EXPECT_EQ(keys->value().value<QKeySequence>(), QKeySequence(Qt::Key_F9));
        // Typed keys dropped with Escape leave the shortcut as it was.
        QTest::keyClick(editor, Qt::Key_K, Qt::ControlModifier);
        EXPECT_EQ(editor->keySequence(), QKeySequence(QStringLiteral("Ctrl+K")));
        QTest::keyClick(editor, Qt::Key_Escape);
        EXPECT_EQ(editor->keySequence(), QKeySequence(Qt::Key_F9));
        EXPECT_EQ(keys->value().value<QKeySequence>(), QKeySequence(Qt::Key_F9));
    }
}
