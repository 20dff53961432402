/*
 * Drives a search field with its history popup and a stored history through simulated keys and
 * mouse events, and checks what reaches the field's client. Most tests build a SearchField, which
 * ties a history, a RecordingClient and the field together, act on it, then compare the recorded
 * calls, the popup's visibility and the state of the two check boxes. The flags are an int made
 * from those boxes: 1 for marker texts, 2 for file names, 3 for both. The last test builds its own
 * window, because it needs neighbours of the field to click on.
 */
#include "options/SearchHistoryData.h"
#include "widgets/SearchBoxEdit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QWindow>

#include <cstdlib>

namespace SearchBoxEditTestDetail {

// Keeps a list per callback instead of the last value, so a test can check how often a call came
// as well as what it carried: a search sent twice shows up as two entries. Filter changes are not
// recorded.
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

// The member order matters: edit is declared last, so it is built after history and client and
// destroyed before them. The pointers it was given therefore stay valid for its whole life.
struct SearchField
{
    // A constructor cannot use ASSERT_TRUE, which returns from the function, so a window that is
    // not exposed in time is recorded as a failure and the test still goes on. Pass false to keep
    // the field hidden.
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


TEST(SearchBoxEdit, PauseAfterTypingSearchesOnce)
{
    SearchField f;
    QTest::keyClicks(&f.edit, QStringLiteral("abc"));
    // Relies on the three simulated keys taking less time than SearchDelayMs.
    EXPECT_TRUE(f.client.searches.isEmpty());
    // qWait runs the event loop, which a plain sleep would not do, so the delayed search can fire.
    // The extra 300 ms are a margin for slow machines.
    QTest::qWait(SearchBoxEdit::SearchDelayMs + 300);
    // Comparing the whole list checks the count and the text together: a search per key would have
    // given "a", "ab" and "abc".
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
    // Waiting past the delay is what gives the next check its meaning: right after Return the
    // count would be 1 even with a delayed search still to come.
    QTest::qWait(SearchBoxEdit::SearchDelayMs + 300);
    EXPECT_EQ(f.client.searches.size(), 1) << "the pending delayed search was dropped";
}

TEST(SearchBoxEdit, BlankTextReachesTheClientEmptyAndOpensNoPopup)
{
    SearchField f;
    f.edit.setText(QStringLiteral("   "));
    // Calling the slot directly leaves the typing delay out of the test.
    f.edit.slotDoSearch();
    // Stops the test if nothing was recorded, since front() on an empty list is undefined.
    ASSERT_EQ(f.client.searches.size(), 1);
    EXPECT_TRUE(f.client.searches.front().isEmpty());
    EXPECT_FALSE(f.popup().isVisible());
}

TEST(SearchBoxEdit, TextAlreadyInTheListOpensNoPopup)
{
    SearchField f;
    f.history.addTerm(L"vibrato", 1);
    // Loads the stored term into the popup's list, so that the next search finds its text there.
    f.popup().loadHistoryAndShow();
    f.edit.setText(QStringLiteral("vibrato"));
    f.edit.slotDoSearch();
    EXPECT_FALSE(f.popup().isVisible());
    // The counterpart: "onset" is not in the list, so the same two calls now end with an open
    // popup.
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
    // Row 0 is the term added last. The index is read only before the slot runs, because a model
    // index need not survive a change of the model; the later checks compare with literals.
    const QModelIndex newest = model->index(0, 0);
    EXPECT_EQ(newest.data().toString(), QStringLiteral("zebra"));
    // The entry carries its search flags in the user role, next to the text.
    EXPECT_EQ(newest.data(Qt::UserRole).toInt(), 2);

    f.edit.slotRecentSearchChosen(newest);
    EXPECT_FALSE(f.popup().markerTextsBox()->isChecked());
    EXPECT_TRUE(f.popup().fileNamesBox()->isChecked());
    EXPECT_EQ(f.edit.text(), QStringLiteral("zebra"));
    EXPECT_FALSE(f.popup().isVisible());
    ASSERT_EQ(f.client.chosen.size(), 1);
    EXPECT_EQ(f.client.chosen.front().first, QStringLiteral("zebra"));
    EXPECT_EQ(f.client.chosen.front().second, 2);
    // The client hears of the choice once, through onRecentSearchChosen with text and flags, and
    // gets no further call for the boxes that changed with it.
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
        // A new field for each case starts with an empty flagChanges, so the count of one below
        // belongs to this case alone.
        SearchField f;
        QCheckBox* texts = f.popup().markerTextsBox();
        QCheckBox* names = f.popup().fileNamesBox();
        {
            // setChecked emits signals too. Unblocked, it would set off the rule under test while
            // the starting state is still being made, and add entries to flagChanges. The blockers
            // end with this scope, before the toggle.
            const QSignalBlocker a(texts), b(names);
            texts->setChecked(c.texts);
            names->setChecked(c.names);
        }
        (c.clickTexts ? texts : names)->toggle();
        EXPECT_EQ(texts->isChecked(), c.afterTexts);
        EXPECT_EQ(names->isChecked(), c.afterNames);
        // One call even when two boxes change: in the first case unchecking the texts also checks
        // the names, and the client gets a single 2.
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
        // Forces a state that clicking cannot reach, since unchecking the last box checks the
        // other one.
        const QSignalBlocker a(texts), b(names);
        texts->setChecked(false);
        names->setChecked(false);
    }
    EXPECT_EQ(f.edit.searchFlags(), 1) << "neither box checked counts as the marker texts";
    names->setChecked(true);
    EXPECT_FALSE(texts->isChecked());
    // The flags go from 1 to 2 and not to 3: falling back to marker texts while no box is checked
    // does not check that box.
    EXPECT_EQ(f.client.flagChanges, QList<int>{2});
}

TEST(SearchBoxEdit, HiddenFieldTakesTheNewestHistoryEntrysFlags)
{
    SearchField f(false);
    EXPECT_EQ(f.edit.searchFlags(), 3) << "an empty history checks both boxes";
    f.history.addTerm(L"alpha", 2);
    // Nothing opens or loads the popup between the additions, so the flags have to follow the
    // history by themselves.
    EXPECT_EQ(f.edit.searchFlags(), 2);
    f.history.addTerm(L"beta", 3);
    EXPECT_EQ(f.edit.searchFlags(), 3);
}

TEST(SearchBoxEdit, HintShowsOnlyWhenEmptyAndWithoutFocus)
{
    SearchField f;
    f.edit.resize(240, f.edit.sizeHint().height());
    const QColor hint = f.edit.palette().color(QPalette::Dark);
    // Counts the pixels within 8 steps per channel of the hint colour. Other parts of the field
    // may have that colour too, so the tests compare counts instead of expecting zero.
    auto hintPixels = [&] {
        const QImage image = f.edit.grab().toImage();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (std::abs(c.red() - hint.red()) < 8 && std::abs(c.green() - hint.green()) < 8
                    && std::abs(c.blue() - hint.blue()) < 8)
                    ++n;
            }
        return n;
    };
    // Showing the window may have given the field the focus, which would hide the hint.
    f.edit.clearFocus();
    const int empty = hintPixels();
    f.edit.setText(QStringLiteral("x"));
    const int withText = hintPixels();
    EXPECT_GT(empty, withText + 20) << "the hint text is drawn in the dark colour";
    f.edit.clear();
    // A widget has the focus only while its window is active, so activation must come first.
    f.edit.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.edit));
    f.edit.setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(f.edit.hasFocus());
    EXPECT_LT(hintPixels(), empty - 20) << "the hint goes as soon as the field has the focus";
}

TEST(SearchBoxEdit, ClickOnTheClearAreaWhileThePopupIsOpenClearsTheField)
{
    SearchField f;
    f.edit.resize(240, f.edit.sizeHint().height());
    f.edit.setText(QStringLiteral("vibrato"));
    f.edit.showPopup();
    ASSERT_TRUE(f.popup().isVisible());
    // A press arrives at the popup in its own coordinates: the field's clear area lies one
    // field height above.
    const QPoint inField(f.edit.width() - 12, f.edit.height() / 2);
    // With a field height of 24, the point (228, 12) in the field becomes (228, -12) in the popup.
    QTest::mousePress(&f.popup(), Qt::LeftButton, {}, inField - QPoint(0, f.edit.height()));
    EXPECT_TRUE(f.edit.text().isEmpty());
}

// Escape closes the open history at once (the popup has the keyboard while it is open); the
// field keeps the text and the keyboard.
TEST(SearchBoxEdit, EscapeClosesTheHistory)
{
    SearchField f;
    f.edit.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.edit));
    f.edit.setFocus();
    QTest::keyClicks(&f.edit, QStringLiteral("abc"));
    f.edit.showPopup();
    ASSERT_TRUE(f.popup().isVisible());
    // Makes sure that the key below goes to the history and not to another popup or a null
    // pointer.
    ASSERT_EQ(QApplication::activePopupWidget(), &f.popup());
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    EXPECT_FALSE(f.popup().isVisible());
    EXPECT_EQ(f.edit.text(), QStringLiteral("abc"));
}

// A press outside the open history, which the popup's grab hands to the popup, closes it and
// reaches what lies under the pointer: a button beside the field takes the keyboard and is
// clicked, and a native child window (as the drawing window is) gets the press.
TEST(SearchBoxEdit, AClickOutsideTheHistoryClosesItAndReachesWhatWasClicked)
{
    // Counts presses and releases apart, so that a release lost on the way is noticed.
    class PressedWindow : public QWindow
    {
    public:
        using QWindow::QWindow;
        int presses = 0;
        int releases = 0;

    protected:
        void mousePressEvent(QMouseEvent* event) override
        {
            ++presses;
            event->accept();
        }
        void mouseReleaseEvent(QMouseEvent* event) override
        {
            ++releases;
            event->accept();
        }
    };
    QWidget top;
    top.resize(420, 300);
    SearchHistoryData history;
    auto* edit = new SearchBoxEdit(&top, &history);
    edit->setGeometry(10, 10, 200, edit->sizeHint().height());
    auto* button = new QPushButton(QStringLiteral("Other"), &top);
    button->setGeometry(300, 10, 100, 30);
    top.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&top));
    // windowHandle() is null until the top window has been created natively, so this child can
    // only be made after show().
    auto* drawing = new PressedWindow(top.windowHandle());
    drawing->setGeometry(300, 200, 100, 80);
    drawing->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(drawing));
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });

    SearchListBox* popup = edit->popupList();
    // The window system gives the press to the popup that grabs the mouse, and the release to
    // the popup's window, hidden by then, which hands it to no widget.
    const QPoint onButton = button->mapToGlobal(button->rect().center());
    edit->setFocus();
    edit->showPopup();
    ASSERT_TRUE(popup->isVisible());
    QTest::mousePress(popup, Qt::LeftButton, {}, popup->mapFromGlobal(onButton));
    EXPECT_FALSE(popup->isVisible());
    // The press gives the keyboard, as a click does.
    EXPECT_EQ(QApplication::focusWidget(), button) << "the keyboard stayed in the search field";
    // Sent to the QWindow, not to the widget, to follow the route described above.
    QTest::mouseRelease(popup->windowHandle(), Qt::LeftButton, {}, popup->windowHandle()->mapFromGlobal(onButton));
    // A button emits clicked only after both a press and a release, so this shows that both
    // arrived.
    EXPECT_EQ(clicks, 1);

    const QPoint onWindow = drawing->mapToGlobal(QPoint(50, 40));
    // The first half left the keyboard with the button, so the field needs it back before the
    // popup opens again.
    edit->setFocus();
    edit->showPopup();
    ASSERT_TRUE(popup->isVisible());
    QTest::mousePress(popup, Qt::LeftButton, {}, popup->mapFromGlobal(onWindow));
    EXPECT_FALSE(popup->isVisible());
    QTest::mouseRelease(popup->windowHandle(), Qt::LeftButton, {}, popup->windowHandle()->mapFromGlobal(onWindow));
    EXPECT_EQ(drawing->presses, 1);
    EXPECT_EQ(drawing->releases, 1);
}

} // namespace SearchBoxEditTestDetail
