// The settings-bound check box, the tab bar that keeps the settings tab narrow, the list of
// floating tool windows and the names of the capturable windows.
#include "widgets/CustomListWidget.h"
#include "widgets/CustomTabWidget.h"
#include "widgets/SettingsCheckBox.h"
#include "widgets/TopLevelDialogStack.h"
#include "widgets/WindowTable.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QDropEvent>
#include <QMimeData>
#include <QSettings>
#include <QTemporaryDir>
#include <QTranslator>

#include <memory>

namespace SettingsAndContainerWidgetsTestDetail {

// A settings store of this test alone, emptied for every test.
struct PrivateSettings
{
    PrivateSettings()
    {
        // A static setting that applies to QSettings objects made afterwards, so it has to come
        // before the clear() below.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
        QSettings().clear();
    }
    // The destructor's body runs before the members are destroyed, so the folder still exists
    // while the store is emptied.
    ~PrivateSettings() { QSettings().clear(); }
    QTemporaryDir folder;
};

TEST(SettingsCheckBox, WithoutAKeyTheStoreIsNeverTouched)
{
    PrivateSettings settings;
    {
        SettingsCheckBox box;
        box.setChecked(true);
        box.setSettingsKey(StoredSettings::Key<bool>(QString(), false));
        box.click();
        // Also shows that the key's default of false was not applied: had it replaced the checked
        // state, the click would have given true.
        EXPECT_FALSE(box.isChecked());
    }
    // Checked after the box is gone, so that a write on destruction would be seen too.
    EXPECT_TRUE(QSettings().allKeys().isEmpty());
}

TEST(SettingsCheckBox, ShowsTheStoredStateOrTheDefaultAndStoresChangesAndOnDestruction)
{
    PrivateSettings settings;
    // The default is true, so the false stored later can be told from it.
    const StoredSettings::Key<bool> stored("SettingsCheckBoxTest/KeepOpen", true);
    const QString key = stored.path();
    {
        // Held by pointer so that the test can choose the moment of destruction.
        auto box = std::make_unique<SettingsCheckBox>();
        box->setSettingsKey(stored);
        EXPECT_TRUE(box->isChecked()) << "an absent key shows the default";
        EXPECT_FALSE(QSettings().contains(key)) << "loading writes nothing back";
        box->click();
        EXPECT_EQ(QSettings().value(key), QVariant(false));
        // A value written behind the box's back is overwritten by the box's state when it goes.
        QSettings().setValue(key, true);
        box.reset();
        EXPECT_EQ(QSettings().value(key), QVariant(false));
    }
    {
        SettingsCheckBox box;
        box.setSettingsKey(stored);
        // The first box left false in the store while the default is true, so an unchecked box can
        // only come from the store.
        EXPECT_FALSE(box.isChecked()) << "the stored state wins over the default";
    }
}

TEST(CustomTabWidget, OnlyTheFourthTabIsKeptAtFortyPixels)
{
    const QString names[] = {QStringLiteral("Fundamental Frequency"), QStringLiteral("Overtones and Noise"),
                             QStringLiteral("Resonances"), QStringLiteral("A Very Long Settings Tab Title"),
                             QStringLiteral("Another Long Tab")};
    CustomTabWidget custom;
    // An ordinary tab widget with the same tabs serves as the measure, since tab sizes depend on
    // the style and font in use.
    QTabWidget plain;
    for (const QString& name : names) {
        // The tab widget takes ownership of each page.
        custom.addTab(new QWidget, name);
        plain.addTab(new QWidget, name);
    }
    // Wide enough that the bars need not squeeze the tabs, which would blur the comparison.
    custom.resize(2000, 300);
    plain.resize(2000, 300);
    custom.show();
    plain.show();
    // Without this a short title could pass the limit of 40 without any special handling.
    ASSERT_GT(plain.tabBar()->tabRect(3).width(), 40) << "the check needs a wide fourth tab";
    EXPECT_LE(custom.tabBar()->tabRect(3).width(), 40);
    // Leaves out index 3, the fourth tab, which is the one meant to differ.
    for (int i : {0, 1, 2, 4}) {
        EXPECT_EQ(custom.tabBar()->tabRect(i).width(), plain.tabBar()->tabRect(i).width()) << "tab " << i;
        EXPECT_EQ(custom.tabBar()->tabRect(i).height(), plain.tabBar()->tabRect(i).height()) << "tab " << i;
    }
    EXPECT_EQ(custom.tabBar()->parent(), &custom) << "the widget owns its bar";
}

// The stack is shared by the whole process, and the end of its list is the top. The test removes
// its three dialogs again, as they die with this function and the list holds plain pointers.
TEST(TopLevelDialogStack, KeepsTheActivationOrderWithoutDuplicates)
{
    QDialog a, b, c;
    TopLevelDialogStack::add(&a);
    TopLevelDialogStack::add(&b);
    TopLevelDialogStack::add(&a);
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(TopLevelDialogStack::dialogs(), (QList<QDialog*>{&a, &b})) << "add keeps a listed dialog's place";
    TopLevelDialogStack::bringToTop(&a);
    EXPECT_EQ(TopLevelDialogStack::dialogs(), (QList<QDialog*>{&b, &a}));
    TopLevelDialogStack::bringToTop(&c);
    EXPECT_EQ(TopLevelDialogStack::dialogs(), (QList<QDialog*>{&b, &a, &c})) << "an unlisted dialog is appended";
    TopLevelDialogStack::remove(&a);
    TopLevelDialogStack::remove(&b);
    TopLevelDialogStack::remove(&c);
    EXPECT_TRUE(TopLevelDialogStack::dialogs().isEmpty());
}

// Answers every text of the window table in another language.
class GermanWindowNames : public QTranslator
{
public:
    // A null string tells Qt that this translator has no answer, so texts of other contexts stay
    // as they are.
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        return QLatin1String(context) == QLatin1String("WindowTable") ? QStringLiteral("DE ") + QLatin1String(source)
                                                                        : QString();
    }
};

TEST(WindowTable, NamesTheTwentyOneKindsInTheLanguageOfTheFirstCall)
{
    // Kinds run from 0 to 20. The last two rows lie just outside on either side and give an empty
    // name.
    const struct { int kind; const char* name; } cases[] = {
        {0, "Piano"}, {4, "WaveViewScale"}, {8, "Entire Analyzer Area"}, {13, "Spectrogram"},
        {14, "Spectrum"}, {20, "Color Legend"}, {-1, ""}, {21, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowTable::windowName(c.kind), QLatin1String(c.name)) << c.kind;

    GermanWindowNames german;
    QCoreApplication::installTranslator(&german);
    // Proves that the translator works; without this the unchanged "Piano" below could also come
    // from a translator that was never asked.
    EXPECT_EQ(QCoreApplication::translate("WindowTable", "Piano"), QStringLiteral("DE Piano"));
    EXPECT_EQ(WindowTable::windowName(0), QStringLiteral("Piano")) << "the names keep their first language";
    QCoreApplication::removeTranslator(&german);
}


// A list that takes drops as if the drag came from a given list (a real drag needs a running
// drag loop); everything else is the widget's own.
class DropTarget : public CustomListWidget
{
public:
    // Drops the current entry of from onto row (past the end: below the last row).
    bool dropFrom(CustomListWidget* from, int row)
    {
        // mimeData() returns a new object that the caller owns. The event only points to it, so it
        // has to live until the drop has been handled.
        std::unique_ptr<QMimeData> data(from->model()->mimeData({from->currentIndex()}));
        // A row past the end gives a point 6 pixels below the last row. That branch needs at least
        // one row in the list.
        const QPoint at = row < count() ? visualItemRect(item(row)).center()
                                        : visualItemRect(item(count() - 1)).bottomLeft() + QPoint(4, 6);
        QDropEvent event(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        // The source list is passed in because a hand-made event has no drag to name it.
        handleDrop(&event, from);
        return event.isAccepted();
    }
};

// Giving the list as parent appends the item and makes the list its owner. The id in the user role
// is what tells entries apart.
QListWidgetItem* element(QListWidget& list, const QString& text, int id)
{
    auto* item = new QListWidgetItem(text, &list);
    item->setData(Qt::UserRole, id);
    return item;
}

TEST(CustomListWidget, ACommandGoesOnOnceSeparatorsAnyTimeAndTheFirstRowStays)
{
    CustomListWidget available;
    DropTarget current;
    current.partnerList = &available;
    // The drop points come from visualItemRect(), so the list needs a real size and layout.
    current.resize(200, 300);
    current.show();
    for (auto [text, id] : std::initializer_list<std::pair<const char*, int>>{{"Header", 1001}, {"Open", 1}, {"Separator", 336}})
        element(available, QString::fromLatin1(text), id);
    element(current, QStringLiteral("Toolbar"), 1001);
    element(current, QStringLiteral("Save"), 3);
    int announced = 0;
    QObject::connect(&current, &CustomListWidget::handledDropEvent, [&announced] { ++announced; });

    struct Step
    {
        int sourceRow;
        int targetRow;
        int countAfter;
        int currentIdAfter; // -1: not checked
    };
    // Open is added once, then only selected; the separator goes on every time; nothing lands
    // on the first row.
    const Step steps[] = {{1, 5, 3, 1}, {1, 5, 3, 1}, {2, 5, 4, -1}, {2, 5, 5, -1}, {2, 0, 5, -1}};
    // From two rows the steps give: Open added (3), Open only selected (3), a separator (4),
    // another (5), and a drop on row 0 refused (5). That makes three announcements.
    int expectedAnnouncements = 0;
    for (const Step& step : steps) {
        available.setCurrentRow(step.sourceRow);
        const int before = current.count();
        // Moves the selection to Save, so that finding Open current afterwards must be the drop's
        // doing, even when nothing was added.
        current.setCurrentRow(1);
        const bool accepted = current.dropFrom(&available, step.targetRow);
        EXPECT_EQ(current.count(), step.countAfter) << step.sourceRow << " onto " << step.targetRow;
        if (current.count() > before)
            ++expectedAnnouncements;
        // Selecting an entry that is already there does not count as accepting the drop.
        EXPECT_EQ(accepted, current.count() > before);
        if (step.currentIdAfter >= 0) {
            EXPECT_EQ(current.currentItem()->data(Qt::UserRole).toInt(), step.currentIdAfter);
        }
    }
    EXPECT_EQ(announced, expectedAnnouncements);
    EXPECT_EQ(current.item(0)->text(), QStringLiteral("Toolbar"));

    // The first row is not dragged anywhere within its own list.
    current.setCurrentRow(0);
    const int before = current.count();
    EXPECT_FALSE(current.dropFrom(&current, 2));
    EXPECT_EQ(current.count(), before);
    EXPECT_EQ(announced, expectedAnnouncements);
}

} // namespace SettingsAndContainerWidgetsTestDetail
