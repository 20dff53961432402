#include "options/SearchHistoryData.h"
#include "widgets/SearchBoxEdit.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QListView>
#include <QStandardItemModel>
#include <QTest>

namespace {

struct RecordingClient : SearchBoxEdit::Client
{
    QStringList searches;
    QList<QPair<QString, int>> chosen;
    QList<int> flagChanges;
    void onRecentSearchChosen(const QString& text, int flags) override { chosen.append({text, flags}); }
    void onChangeFlags(int flags) override { flagChanges.append(flags); }
    void onChangeFilter(int) override {}
    void onDoSearch(const QString& text) override { searches.append(text); }
};

struct SearchField
{
    explicit SearchField(bool show = true) : edit(nullptr, &history)
    {
        edit.setClient(&client);
        if (show) {
            edit.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&edit));
        }
    }
    SearchListBox& popup() { return *edit.popupList(); }
    SearchHistoryData history;
    RecordingClient client;
    SearchBoxEdit edit;
};

} // namespace

TEST(SearchBoxEdit, PauseAfterTypingSearchesOnce)
{
    SearchField f;
    QTest::keyClicks(&f.edit, QStringLiteral("abc"));
    EXPECT_TRUE(f.client.searches.isEmpty());
    QTest::qWait(SearchBoxEdit::SearchDelayMs + 300);
    EXPECT_EQ(f.client.searches, QStringList{QStringLiteral("abc")});
    EXPECT_TRUE(f.popup().isVisible()) << "a new text opens the history popup";
}

TEST(SearchBoxEdit, ReturnSearchesAtOnceAndHidesThePopup)
{
    SearchField f;
    QTest::keyClicks(&f.edit, QStringLiteral("abc"));
    QTest::keyClick(&f.edit, Qt::Key_Return);
    EXPECT_EQ(f.client.searches, QStringList{QStringLiteral("abc")});
    EXPECT_FALSE(f.popup().isVisible());
    QTest::qWait(SearchBoxEdit::SearchDelayMs + 300);
    EXPECT_EQ(f.client.searches.size(), 1) << "the pending delayed search was dropped";
}

TEST(SearchBoxEdit, BlankTextReachesTheClientEmptyAndOpensNoPopup)
{
    SearchField f;
    f.edit.setText(QStringLiteral("   "));
    f.edit.slotDoSearch();
    ASSERT_EQ(f.client.searches.size(), 1);
    EXPECT_TRUE(f.client.searches.front().isEmpty());
    EXPECT_FALSE(f.popup().isVisible());
}

TEST(SearchBoxEdit, TextAlreadyInTheListOpensNoPopup)
{
    SearchField f;
    f.history.addTerm(L"vibrato", 1);
    f.popup().loadHistoryAndShow();
    f.edit.setText(QStringLiteral("vibrato"));
    f.edit.slotDoSearch();
    EXPECT_FALSE(f.popup().isVisible());
    f.edit.setText(QStringLiteral("onset"));
    f.edit.slotDoSearch();
    EXPECT_TRUE(f.popup().isVisible());
}

TEST(SearchBoxEdit, HistoryEntryFlagsSetTheBoxesFillTheFieldAndSearch)
{
    SearchField f;
    f.history.addTerm(L"take one", 1);
    f.history.addTerm(L"zebra", 2);
    f.edit.showPopup();
    ASSERT_TRUE(f.popup().isVisible());
    QStandardItemModel* model = f.popup().model();
    ASSERT_EQ(model->rowCount(), 2);
    const QModelIndex newest = model->index(0, 0);
    EXPECT_EQ(newest.data().toString(), QStringLiteral("zebra"));
    EXPECT_EQ(newest.data(Qt::UserRole).toInt(), 2);

    f.edit.slotRecentSearchChosen(newest);
    EXPECT_FALSE(f.popup().markerTextsBox()->isChecked());
    EXPECT_TRUE(f.popup().fileNamesBox()->isChecked());
    EXPECT_EQ(f.edit.text(), QStringLiteral("zebra"));
    EXPECT_FALSE(f.popup().isVisible());
    ASSERT_EQ(f.client.chosen.size(), 1);
    EXPECT_EQ(f.client.chosen.front().first, QStringLiteral("zebra"));
    EXPECT_EQ(f.client.chosen.front().second, 2);
    EXPECT_TRUE(f.client.flagChanges.isEmpty()) << "setting the boxes from an entry is quiet";
    EXPECT_EQ(f.edit.searchFlags(), 2);
}

TEST(SearchBoxEdit, AtLeastOneBoxStaysChecked)
{
    struct Case
    {
        bool texts, names;     // before
        bool clickTexts;       // which box the user toggles
        bool afterTexts, afterNames;
        int flags;
    };
    const Case cases[] = {
        {true, false, true, false, true, 2},  // unchecking "Marker texts" alone checks "File names"
        {false, true, false, true, false, 1}, // unchecking "File names" alone checks "Marker texts"
        {true, true, true, false, true, 2},   // with both checked, unchecking one leaves the other
    };
    for (const Case& c : cases) {
        SearchField f;
        QCheckBox* texts = f.popup().markerTextsBox();
        QCheckBox* names = f.popup().fileNamesBox();
        {
            const QSignalBlocker a(texts), b(names);
            texts->setChecked(c.texts);
            names->setChecked(c.names);
        }
        (c.clickTexts ? texts : names)->toggle();
        EXPECT_EQ(texts->isChecked(), c.afterTexts);
        EXPECT_EQ(names->isChecked(), c.afterNames);
        ASSERT_EQ(f.client.flagChanges.size(), 1);
        EXPECT_EQ(f.client.flagChanges.front(), c.flags);
    }
}

TEST(SearchBoxEdit, CheckingFileNamesAloneSearchesOnlyFileNames)
{
    SearchField f;
    QCheckBox* texts = f.popup().markerTextsBox();
    QCheckBox* names = f.popup().fileNamesBox();
    {
        const QSignalBlocker a(texts), b(names);
        texts->setChecked(false);
        names->setChecked(false);
    }
    EXPECT_EQ(f.edit.searchFlags(), 1) << "neither box checked counts as the marker texts";
    names->setChecked(true);
    EXPECT_FALSE(texts->isChecked());
    EXPECT_EQ(f.client.flagChanges, QList<int>{2});
}

TEST(SearchBoxEdit, HiddenFieldTakesTheNewestHistoryEntrysFlags)
{
    SearchField f(false);
    EXPECT_EQ(f.edit.searchFlags(), 3) << "an empty history checks both boxes";
    f.history.addTerm(L"alpha", 2);
    EXPECT_EQ(f.edit.searchFlags(), 2);
    f.history.addTerm(L"beta", 3);
    EXPECT_EQ(f.edit.searchFlags(), 3);
}
