// The line-properties pop-up: changes reported once 250 ms after the last, an unchanged colour
// reported never, the reset from the "Standard" profile, outside clicks that close it without
// reaching the widget below, placement inside the screen, and the colour swatch that opens it for
// line entries and stores both values. Also the music-font label's size and centring.
#include "widgets/ColorPanelButtons.h"
#include "widgets/FughettaLabel.h"
#include "widgets/LineColorDialog.h"
#include "widgets/NumericEdit.h"
#include "widgets/Prompter.h"

#include "foundation/ScreenScale.h"
#include "options/ColorTable.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

namespace LineColorDialogTestDetail {

class ColourAnswer : public Prompter
{
public:
    ColourAnswer() { setPrompter(this); }
    ~ColourAnswer() override { setPrompter(nullptr); }
    QString getSaveFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    void information(QWidget*, const QString&, const QString&) override {}
    void warning(QWidget*, const QString&, const QString&) override {}
    QColor getColor(QWidget*, const QColor& initial, const QString& title) override
    {
        ++asked;
        lastInitial = initial;
        lastTitle = title;
        return answer;
    }
    QColor answer;
    int asked = 0;
    QColor lastInitial;
    QString lastTitle;
};

int lineEntry()
{
    for (int i = 0; i < ColorTable::EntryCount; ++i)
        if (ColorTable::hasLineWidth(i) && !ColorTable::entryDisplayName(i).isEmpty())
            return i;
    return -1;
}

struct Values
{
    uint colour;
    float width;
};

std::vector<Values> reported(const QSignalSpy& spy)
{
    std::vector<Values> list;
    for (const QList<QVariant>& call : spy)
        list.push_back({call.at(0).toUInt(), call.at(1).toFloat()});
    return list;
}

TEST(LineColorDialog, WidthsTypedInABurstAreReportedOnceWithTheLast)
{
    ColourAnswer colours;
    LineColorDialog dialog(nullptr, QStringLiteral("Cursor"), 3, 0x123456u, 1.5f);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Line Properties - Cursor"));
    QSignalSpy spy(&dialog, &LineColorDialog::valuesChanged);
    NumericEditWidget* edit = dialog.widthEdit();
    EXPECT_DOUBLE_EQ(edit->spinBox()->maximum(), 10.0) << "10.5 cannot be entered";
    EXPECT_DOUBLE_EQ(edit->spinBox()->minimum(), 0.5);
    EXPECT_EQ(edit->spinBox()->decimals(), 1);
    edit->spinBox()->setValue(2.0);
    edit->spinBox()->setValue(2.5);
    edit->spinBox()->setValue(3.5);
    EXPECT_EQ(spy.count(), 0) << "nothing before the quarter second is over";
    ASSERT_TRUE(spy.wait(2000));
    QTest::qWait(300);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(reported(spy)[0].colour, 0x123456u);
    EXPECT_FLOAT_EQ(reported(spy)[0].width, 3.5f);
}

TEST(LineColorDialog, OnlyANewColourIsReported)
{
    ColourAnswer colours;
    LineColorDialog dialog(nullptr, QStringLiteral("Cursor"), 3, 0x123456u, 1.0f);
    QSignalSpy spy(&dialog, &LineColorDialog::valuesChanged);
    colours.answer = QColor(0x56, 0x34, 0x12); // the colour it has
    dialog.pickButton()->click();
    colours.answer = QColor(); // cancelled
    dialog.pickButton()->click();
    QTest::qWait(400);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(colours.lastInitial, QColor(0x56, 0x34, 0x12));
    EXPECT_EQ(colours.lastTitle, QStringLiteral("Pick Color for Cursor"));

    colours.answer = QColor(0x00, 0x80, 0xff);
    QTest::mouseClick(dialog.swatch(), Qt::LeftButton);
    EXPECT_EQ(colours.asked, 3) << "a click on the swatch opens the picker too";
    ASSERT_TRUE(spy.wait(2000));
    EXPECT_EQ(reported(spy)[0].colour, 0xff8000u);
    EXPECT_EQ(dialog.swatch()->palette().color(QPalette::Window), QColor(0x00, 0x80, 0xff));
}

TEST(LineColorDialog, ResetTakesTheStandardProfilesEntryAndWithoutOneDoesNothing)
{
    ColourAnswer colours;
    FontAndColorSchemaManager manager;
    ColorPanelButton2::setProfileManager(&manager);
    {
        LineColorDialog dialog(nullptr, QStringLiteral("Cursor"), 3, 0x123456u, 4.0f);
        QSignalSpy spy(&dialog, &LineColorDialog::valuesChanged);
        dialog.resetButton()->click();
        QTest::qWait(400);
        EXPECT_EQ(spy.count(), 0) << "no profile named Standard";
        EXPECT_FLOAT_EQ(dialog.width(), 4.0f);
    }
    FontAndColorSchema standard;
    standard.colors.setColor(3, 0x00a0b0c0u);
    standard.colors.setLineWidth(3, 2.0f);
    manager.profiles[L"Standard"] = standard;
    {
        LineColorDialog dialog(nullptr, QStringLiteral("Cursor"), 3, 0x123456u, 4.0f);
        QSignalSpy spy(&dialog, &LineColorDialog::valuesChanged);
        dialog.resetButton()->click();
        ASSERT_TRUE(spy.wait(2000));
        const float drawn = float(2.0 * ScreenScale::devicePixelRatio());
        EXPECT_EQ(reported(spy)[0].colour, 0xa0b0c0u);
        EXPECT_FLOAT_EQ(reported(spy)[0].width, drawn);
        EXPECT_DOUBLE_EQ(dialog.widthEdit()->value(), double(drawn));
    }
    ColorPanelButton2::setProfileManager(nullptr);
}

TEST(LineColorDialog, AnOutsideClickClosesItAndDoesNotReachTheWidgetBelow)
{
    ColourAnswer colours;
    QPushButton below(QStringLiteral("Below"));
    below.setGeometry(600, 400, 120, 40);
    below.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&below));
    QSignalSpy clicks(&below, &QPushButton::clicked);
    QPointer<LineColorDialog> dialog = new LineColorDialog(nullptr, QStringLiteral("Cursor"), 3, 0x123456u, 1.0f);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->move(10, 10);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.data()));

    QTest::mouseClick(dialog->pickButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(dialog.isNull()) << "a click inside keeps it open";
    QTest::mouseClick(&below, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 0);
    QTRY_VERIFY(dialog.isNull());
    QTest::mouseClick(&below, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1) << "afterwards the widget is reached again";
}

TEST(LineColorDialog, PlacedBelowThePointAndKeptInsideTheScreen)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    LineColorDialog dialog(nullptr, QStringLiteral("Cursor"), 3, 0x123456u, 1.0f);
    dialog.adjustSize();
    const QSize size = dialog.size();
    const int below = static_cast<int>(ScreenScale::instance().scaleY(12));
    const struct Case
    {
        QPoint point;
        QPoint expected;
    } cases[] = {
        {area.center(), QPoint(area.center().x() - int(std::lround(size.width() / 2.0)), area.center().y() + below)},
        {QPoint(area.right() - 2, area.bottom() - 2), QPoint(area.right() - size.width(), area.bottom() - size.height())},
        {QPoint(area.left() + 1, area.top() + 1), QPoint(area.left(), area.top() + 1 + below)},
    };
    for (const Case& c : cases) {
        LineColorDialog::placeBelowPoint(&dialog, c.point);
        EXPECT_EQ(dialog.pos(), c.expected) << c.point.x() << "," << c.point.y();
    }
}

TEST(LineColorDialog, TheSwatchOfALineEntryOpensItAndStoresColourAndWidth)
{
    ColourAnswer colours;
    const int line = lineEntry();
    ASSERT_GE(line, 0);
    const ColorTable::ColorTableInstance saved = ColorTable::instance();
    FontAndColorSchemaManager manager;
    manager.profiles[L"Mine"] = FontAndColorSchema();
    manager.selectSchema(L"Mine");
    ColorPanelButton2::setProfileManager(&manager);
    int applied = 0;
    ColorPanelButton2::setColorAppliedHook([&](int, std::uint32_t) { ++applied; });
    {
        ColorPanelButton2 button;
        button.setColorIndex(line);
        button.resize(20, 20);
        QTest::mouseClick(&button, Qt::LeftButton);
        EXPECT_EQ(colours.asked, 0) << "a line entry gets the pop-up, not the plain picker";
        auto* dialog = button.findChild<LineColorDialog*>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->testAttribute(Qt::WA_DeleteOnClose));
        EXPECT_TRUE(dialog->isVisible());
        QSignalSpy spy(dialog, &LineColorDialog::valuesChanged);
        colours.answer = QColor(0x10, 0x20, 0x30);
        dialog->pickButton()->click();
        dialog->widthEdit()->spinBox()->setValue(6.0);
        ASSERT_TRUE(spy.wait(2000));
        const double ratio = ScreenScale::devicePixelRatio();
        EXPECT_EQ(ColorTable::instance().color(line), 0x302010u);
        EXPECT_FLOAT_EQ(ColorTable::instance().lineWidth(line), float(6.0 / ratio));
        EXPECT_EQ(manager.profiles.at(L"Mine").colors.color(line), 0x302010u);
        EXPECT_FLOAT_EQ(manager.profiles.at(L"Mine").colors.lineWidth(line), float(6.0 / ratio));
        EXPECT_EQ(applied, 1);
        EXPECT_TRUE(button.toolTip().contains(QStringLiteral("%1&nbsp;px").arg(6.0 / ratio, 0, 'f', 1)));
    }
    ColorPanelButton2::setColorAppliedHook(nullptr);
    ColorPanelButton2::setProfileManager(nullptr);
    ColorTable::instance() = saved;
}

TEST(FughettaLabel, ASmallSquareWithTheSignAboveItsMiddleLine)
{
    FughettaLabel label;
    ScreenScale& scale = ScreenScale::instance();
    EXPECT_EQ(label.size(), QSize(int(scale.scaleX(24)), int(scale.scaleY(24))));
    label.setText(QStringLiteral("#"));
    QPalette palette = label.palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(label.foregroundRole(), Qt::black);
    label.setPalette(palette);
    label.setAutoFillBackground(true);
    const QImage image = label.grab().toImage();
    int inked = 0;
    int lowest = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                ++inked;
                lowest = std::max(lowest, y);
            }
    EXPECT_GT(inked, 0);
    EXPECT_LE(lowest, image.height() / 2 + 1) << "the sign stands on the middle line";

    MyTooltipLabel tip;
    EXPECT_TRUE(tip.windowFlags().testFlag(Qt::ToolTip));
    EXPECT_EQ(tip.contentsMargins(), QMargins(3, 0, 3, 0));
}

} // namespace LineColorDialogTestDetail
