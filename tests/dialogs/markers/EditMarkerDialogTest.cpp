#include "dialogs/markers/EditMarkerDialog.h"
#include "dialogs/markers/fakes/FakeMarkerPanelHost.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTextEdit>

namespace EditMarkerTestDetail {

class EditMarker : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.addFile(1, QStringLiteral("/rec/take1.wav"));
        markerA = host.addMarker(1, 48000, 96000, L"alpha");
        markerB = host.addMarker(1, 120000, 130000, L"beta");
        host.addFile(2, QStringLiteral("/rec/take2.wav"));
        foreign = host.addMarker(2, 0, 48000, L"elsewhere");
        session = &host.openSession(1);
        host.saveMarkers(L"", 0);
        editor = std::make_unique<EditMarkerDialog>(host, nullptr);
        editor->show();
        editor->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
    }

    // Types into the text field with the focus in it.
    void type(const QString& text)
    {
        editor->textEdit()->setFocus();
        QApplication::processEvents();
        editor->textEdit()->moveCursor(QTextCursor::End);
        editor->textEdit()->insertPlainText(text);
    }

    MarkerFakes::Host host;
    MarkerFakes::Session* session = nullptr;
    std::int64_t markerA = 0, markerB = 0, foreign = 0;
    std::unique_ptr<EditMarkerDialog> editor;
};


TEST_F(EditMarker, UnchangedCommitCreatesNoCommand)
{
    editor->setMarker(markerA, nullptr, true, false);
    EXPECT_EQ(editor->editedMarkerId(), markerA);
    EXPECT_TRUE(editor->textEdit()->isEnabled());
    editor->colorChanged();
    editor->setMarker(markerB, nullptr, true, false);
    EXPECT_TRUE(session->changes.empty());
}

TEST_F(EditMarker, EscapeCommitsWhatWasTyped)
{
    editor->setMarker(markerA, nullptr, true, true);
    type(QStringLiteral(" more"));
    QTest::keyClick(editor->textEdit(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(editor->textEdit()->hasFocus());
    ASSERT_EQ(session->changes.size(), 1u);
    EXPECT_EQ(session->changes[0].first.text, L"alpha");
    EXPECT_EQ(session->changes[0].second.text, L"alpha more");
    EXPECT_EQ(session->markers.findMarker(markerA)->text, L"alpha more");
    // Leaving again without typing records nothing more.
    editor->colorChanged();
    EXPECT_EQ(session->changes.size(), 1u);
}

TEST_F(EditMarker, SwitchingMarkersCommitsThePreviousOneFirst)
{
    editor->setMarker(markerA, nullptr, true, false);
    editor->textEdit()->setPlainText(QStringLiteral("changed"));
    editor->setMarker(markerB, nullptr, true, false);
    ASSERT_EQ(session->changes.size(), 1u);
    EXPECT_EQ(session->changes[0].second.id, markerA);
    EXPECT_EQ(session->changes[0].second.text, L"changed");
    EXPECT_EQ(editor->editedMarkerId(), markerB);
    EXPECT_EQ(editor->textEdit()->toPlainText(), QStringLiteral("beta"));
}

TEST_F(EditMarker, AnotherFilesMarkerIsReadOnly)
{
    const FileMarker* other = nullptr;
    for (const FileMarker& m : host.templates.markers)
        if (m.id == foreign)
            other = &m;
    ASSERT_NE(other, nullptr);
    editor->setMarker(0, other, true, false);
    EXPECT_EQ(editor->editedMarkerId(), 0);
    EXPECT_FALSE(editor->textEdit()->isEnabled());
    EXPECT_TRUE(editor->textEdit()->toPlainText().startsWith(QStringLiteral("elsewhere\n\n")));
    EXPECT_TRUE(editor->textEdit()->toPlainText().endsWith(
        QStringLiteral("To edit this marker, double-click on it to activate its file.")));
    EXPECT_FALSE(editor->rangeLabel()->text().isEmpty());
    editor->textEdit()->setPlainText(QStringLiteral("tampered"));
    editor->colorChanged();
    EXPECT_TRUE(session->changes.empty());
}

TEST_F(EditMarker, PlaceholderNamesTheKindOfEntry)
{
    const std::int64_t description = session->markers.markers.front().id;
    editor->setMarker(description, nullptr, false, false);
    EXPECT_EQ(editor->textEdit()->placeholderText(), QStringLiteral("Enter a file description"));
    editor->setMarker(markerA, nullptr, false, false);
    EXPECT_EQ(editor->textEdit()->placeholderText(), QStringLiteral("Enter a marker description"));
    editor->setMarker(999999, nullptr, false, false);
    EXPECT_EQ(editor->editedMarkerId(), 0);
    EXPECT_FALSE(editor->textEdit()->isEnabled());
    EXPECT_EQ(editor->textEdit()->toPlainText(), QStringLiteral("Click on a file marker to edit its text here."));
}

TEST_F(EditMarker, FixedSymbolIsStoredAsItsCode)
{
    editor->setMarker(markerA, nullptr, false, false);
    editor->swatch()->setColor(kMarkerCodeFixed3, MarkerKindFixed3);
    editor->colorChanged();
    ASSERT_EQ(session->changes.size(), 1u);
    EXPECT_EQ(session->changes[0].second.color, kMarkerCodeFixed3);
}

} // namespace EditMarkerTestDetail

namespace EditMarkerTestDetail {

// The swatch offers the colour menu: a thumb picked there is written to the marker as one change,
// and the file description's swatch offers no menu.
TEST_F(EditMarker, TheSwatchMenuStoresAThumbInTheMarker)
{
    int menus = 0;
    ColorPanelButton::setMenuRunner([&](QMenu& menu, const QPoint&) -> QAction* {
        ++menus;
        for (QAction* a : menu.actions())
            if (a->text() == QStringLiteral("Thumb Up"))
                return a;
        return nullptr;
    });
    editor->setMarker(markerA, nullptr, false, false);
    ASSERT_TRUE(editor->swatch()->isVisible());
    QTest::mouseClick(editor->swatch(), Qt::LeftButton);
    EXPECT_EQ(menus, 1);
    ASSERT_EQ(session->changes.size(), 1u);
    EXPECT_EQ(session->changes[0].second.color, kMarkerCodeFixed3);

    editor->setMarker(session->markers.markers.front().id, nullptr, false, false);
    QTest::mouseClick(editor->swatch(), Qt::LeftButton);
    EXPECT_EQ(menus, 1) << "the file description keeps its symbol";
    ColorPanelButton::setMenuRunner(nullptr);
}

} // namespace EditMarkerTestDetail
