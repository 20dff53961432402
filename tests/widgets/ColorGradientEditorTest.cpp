// The colour-map strip: a press that moves 3 pixels moves nothing and 4 pixels start a drag; the
// end stops stay (deleting does nothing, dragging one inward peels off a new stop, an inner stop
// dragged past the end merges into it and comes back off it); double-click adds a stop only on
// the strip; generator maps take no edits; the labels show the level of their row.
#include "widgets/ColorGradientEditor.h"
#include "widgets/Prompter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <vector>

namespace ColorGradientEditorTestDetail {

class ColourPrompter : public Prompter
{
public:
    QString getSaveFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    void information(QWidget*, const QString&, const QString&) override {}
    void warning(QWidget*, const QString&, const QString&) override {}
    QColor getColor(QWidget*, const QColor& initial, const QString&) override
    {
        ++asked;
        asks.push_back(initial);
        return answer;
    }
    QColor answer; // invalid: cancelled
    int asked = 0;
    std::vector<QColor> asks;
};

class CountingListener : public ColorGradientEditor::Listener
{
public:
    void gradientChanged() override { ++changes; }
    int changes = 0;
};

std::uint32_t packedOf(const GradientStop& s)
{
    return packColor(s.r, s.g, s.b);
}

class GradientEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setPrompter(&prompts);
        // Two stops: black at the bottom, white at the top.
        ColorGradientModel& m = editor.model();
        m.clear();
        GradientStop bottom;
        bottom.pos = 0.0f;
        GradientStop top;
        top.pos = 1.0f;
        top.setColor(0xffffff);
        m.stops.push_back(bottom);
        m.stops.push_back(top);
        editor.setListener(&listener);
        editor.resize(120, 300);
        editor.grab(); // the hit areas are those of the last paint
    }
    void TearDown() override
    {
        setPrompter(nullptr);
        ColorGradientEditor::setMenuRunner(nullptr);
    }

    void send(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, QPoint p)
    {
        QMouseEvent e(type, QPointF(p), QPointF(editor.mapToGlobal(p)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(&editor, &e);
        editor.grab();
    }
    void press(QPoint p) { send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, p); }
    void move(QPoint p) { send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, p); }
    void release(QPoint p) { send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, p); }
    void doubleClick(QPoint p) { send(QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, p); }
    void key(int k)
    {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(&editor, &e);
    }

    int x() const { return (editor.strip().left() + editor.strip().right()) / 2; }
    QPoint at(double position) const { return QPoint(x(), editor.rowOfPosition(position)); }
    GradientStop& stopAtPosition(float pos)
    {
        for (GradientStop& s : editor.model().stops)
            if (s.pos == pos)
                return s;
        throw std::runtime_error("no stop");
    }

    ColourPrompter prompts;
    CountingListener listener;
    ColorGradientEditor editor;
};

TEST_F(GradientEditor, AMoveOfThreePixelsDoesNothingAndFourStartTheDrag)
{
    // An inner stop at 0.5.
    GradientStop middle;
    middle.pos = 0.5f;
    middle.setColor(0x0000ff);
    editor.model().stops.push_back(middle);
    editor.grab();
    const QPoint start = at(0.5);
    press(start);
    ASSERT_NE(editor.model().selectedStop, nullptr);
    move(start + QPoint(0, 3));
    EXPECT_FLOAT_EQ(editor.model().selectedStop->pos, 0.5f);
    EXPECT_EQ(listener.changes, 0);
    move(start + QPoint(0, -4));
    EXPECT_FLOAT_EQ(static_cast<float>(editor.model().selectedStop->pos),
                    static_cast<float>(editor.positionAtRow(start.y() - 4)));
    EXPECT_EQ(listener.changes, 1);
    move(start + QPoint(0, -2));
    EXPECT_FLOAT_EQ(static_cast<float>(editor.model().selectedStop->pos),
                    static_cast<float>(editor.positionAtRow(start.y() - 2)))
        << "once dragging, every move counts";
    release(start);
    EXPECT_EQ(editor.model().stops.size(), 3u);
}

TEST_F(GradientEditor, TheEndStopsCannotBeDeleted)
{
    for (double end : {0.0, 1.0}) {
        press(at(end));
        release(at(end));
        ASSERT_NE(editor.model().selectedStop, nullptr);
        key(Qt::Key_Delete);
        EXPECT_EQ(editor.model().stops.size(), 2u) << end;
    }
}

TEST_F(GradientEditor, DraggingTheBottomStopUpPeelsOffANewStop)
{
    const QPoint bottom = at(0.0);
    press(bottom);
    move(bottom + QPoint(0, -10));
    ASSERT_EQ(editor.model().stops.size(), 3u);
    const GradientStop& end = stopAtPosition(0.0f);
    EXPECT_EQ(packedOf(end), 0u) << "the bottom stop keeps its colour";
    GradientStop* peeled = editor.model().selectedStop;
    ASSERT_NE(peeled, &end);
    EXPECT_NEAR(peeled->pos, editor.positionAtRow(bottom.y() - 10), 1e-6);
    move(bottom + QPoint(0, -30));
    EXPECT_NEAR(peeled->pos, editor.positionAtRow(bottom.y() - 30), 1e-6) << "the new stop follows the pointer";
    EXPECT_EQ(editor.model().stops.size(), 3u);
    release(bottom);
}

TEST_F(GradientEditor, AnInnerStopDraggedBelowMergesAndComesBackOff)
{
    GradientStop middle;
    middle.pos = 0.5f;
    middle.setColor(0x00ff00);
    editor.model().stops.push_back(middle);
    editor.grab();
    press(at(0.5));
    move(QPoint(x(), editor.strip().bottom() + 20));
    ASSERT_EQ(editor.model().stops.size(), 2u) << "the dragged stop is gone";
    GradientStop& bottom = stopAtPosition(0.0f);
    EXPECT_EQ(packedOf(bottom), 0x00ff00u) << "the end stop takes its colour";
    EXPECT_EQ(editor.model().selectedStop, &bottom);

    move(at(0.3));
    ASSERT_EQ(editor.model().stops.size(), 3u);
    EXPECT_EQ(packedOf(bottom), 0u) << "the end stop gets its own colour back";
    EXPECT_EQ(packedOf(*editor.model().selectedStop), 0x00ff00u) << "the peeled stop carries the merged colour";
    release(at(0.3));
}

TEST_F(GradientEditor, RightClickOnTheEmptyStripShowsNoMenu)
{
    int menus = 0;
    ColorGradientEditor::setMenuRunner([&](QMenu& menu, const QPoint&) {
        ++menus;
        return menu.actions().value(1); // "Delete"
    });
    send(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, at(0.5));
    EXPECT_EQ(menus, 0);
    GradientStop middle;
    middle.pos = 0.5f;
    editor.model().stops.push_back(middle);
    editor.grab();
    send(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, at(0.5));
    EXPECT_EQ(menus, 1);
    EXPECT_EQ(editor.model().stops.size(), 2u) << "Delete removed the stop";
}

TEST_F(GradientEditor, DoubleClickAddsAStopOnlyOnTheStrip)
{
    doubleClick(QPoint(x(), editor.strip().top() - 2));
    doubleClick(QPoint(x(), editor.strip().bottom() + 2));
    EXPECT_EQ(editor.model().stops.size(), 2u);
    EXPECT_EQ(prompts.asked, 0);

    doubleClick(at(0.5));
    ASSERT_EQ(editor.model().stops.size(), 3u);
    EXPECT_EQ(prompts.asked, 1) << "the colour dialog opens for the new stop";
    GradientStop* added = editor.model().selectedStop;
    ASSERT_NE(added, nullptr);
    const std::uint32_t grey = packedOf(*added);
    EXPECT_GT(grey & 0xff, 100u) << "a cancelled dialog leaves the interpolated colour";
    EXPECT_LT(grey & 0xff, 155u);
    EXPECT_EQ(listener.changes, 0);

    prompts.answer = QColor(255, 0, 0);
    doubleClick(at(0.5));
    EXPECT_EQ(editor.model().stops.size(), 3u) << "a double-click on a marker adds nothing";
    EXPECT_EQ(packedOf(*added), 0x0000ffu);
    EXPECT_EQ(listener.changes, 1);
}

TEST_F(GradientEditor, GeneratorMapsTakeNoEdits)
{
    editor.model().useGenerator = true;
    editor.grab();
    press(at(0.0));
    EXPECT_EQ(editor.model().selectedStop, nullptr);
    move(at(0.5));
    doubleClick(at(0.5));
    EXPECT_EQ(editor.model().stops.size(), 2u);
    EXPECT_EQ(prompts.asked, 0);
}

TEST_F(GradientEditor, LabelsShowTheLevelOfTheirRow)
{
    editor.setScaleTop(0.0);
    editor.setScaleRange(90.0);
    EXPECT_EQ(editor.stopLabel(stopAtPosition(1.0f)), QStringLiteral("0.0"));
    EXPECT_EQ(editor.stopLabel(stopAtPosition(0.0f)), QStringLiteral("-90.0"));
    EXPECT_EQ(editor.rowOfPosition(1.0), editor.strip().top());
    EXPECT_EQ(editor.rowOfPosition(0.0), editor.strip().bottom());
}

TEST_F(GradientEditor, TheStripShowsTheMapFromBottomToTop)
{
    const QImage image = editor.grab().toImage();
    const QRect s = editor.strip();
    const QColor bottom = image.pixelColor(s.left() + 1, s.bottom());
    const QColor top = image.pixelColor(s.left() + 1, s.top());
    EXPECT_LT(bottom.red(), 10);
    EXPECT_GT(top.red(), 245);
    const QColor middle = image.pixelColor(s.left() + 1, (s.top() + s.bottom()) / 2);
    EXPECT_NEAR(middle.red(), 128, 12);
}

} // namespace ColorGradientEditorTestDetail
