// Colour swatches: the colour-table swatch's tooltip, painting and colour pick; the marker
// swatch's menu of a custom colour and the thumbs, and the codes that offer no menu.
#include "widgets/ColorPanelButtons.h"
#include "widgets/Prompter.h"

#include "options/ColorTable.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace ColorPanelButtonsTestDetail {

class ColourPrompter : public Prompter
{
public:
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

void click(QWidget& w)
{
    const QPoint p(w.width() / 2, w.height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(p), QPointF(w.mapToGlobal(p)), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(p), QPointF(w.mapToGlobal(p)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &release);
}

int entryWhere(bool withLineWidth)
{
    for (int i = 0; i < ColorTable::EntryCount; ++i)
        if (ColorTable::hasLineWidth(i) == withLineWidth && !ColorTable::entryDisplayName(i).isEmpty())
            return i;
    return -1;
}

class ColourSwatches : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setPrompter(&prompts);
        saved = ColorTable::instance();
    }
    void TearDown() override
    {
        ColorTable::instance() = saved;
        setPrompter(nullptr);
        ColorPanelButton2::setColorAppliedHook(nullptr);
        ColorPanelButton::setMenuRunner(nullptr);
    }
    ColourPrompter prompts;
    ColorTable::ColorTableInstance saved{true, false};
};

TEST_F(ColourSwatches, TheTooltipOfALineEntryStaysOnItsLinesWithItsWidth)
{
    const int line = entryWhere(true);
    const int plain = entryWhere(false);
    ASSERT_GE(line, 0);
    ASSERT_GE(plain, 0);
    ColorPanelButton2 button;
    button.setColorIndex(line);
    const QString tip = button.toolTip();
    EXPECT_FALSE(tip.contains(QLatin1Char(' '))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("Current&nbsp;width:&nbsp;<b>%1&nbsp;px</b>")
                                 .arg(double(ColorTable::lineWidthUnscaled(line)), 0, 'f', 1)))
        << tip.toStdString();
    button.setColorIndex(plain);
    EXPECT_EQ(button.toolTip(), QStringLiteral("Click to edit %1").arg(ColorTable::entryDisplayName(plain)));
}

TEST_F(ColourSwatches, TheSwatchShowsTheEntrysColour)
{
    const int plain = entryWhere(false);
    ColorTable::instance().setColor(plain, 0x2040c0); // red in the low byte: red 0xc0, blue 0x20
    ColorPanelButton2 button;
    button.setColorIndex(plain);
    button.resize(30, 30);
    const QImage image = button.grab().toImage();
    EXPECT_EQ(image.pixelColor(15, 15), QColor(0xc0, 0x40, 0x20));
}

TEST_F(ColourSwatches, PickingADifferentColourAppliesItOnce)
{
    const int plain = entryWhere(false);
    ColorTable::instance().setColor(plain, 0x000000);
    int applied = 0;
    ColorPanelButton2::setColorAppliedHook([&](int entry, std::uint32_t colour) {
        ++applied;
        EXPECT_EQ(entry, plain);
        EXPECT_EQ(colour, 0x0000ffu);
    });
    ColorPanelButton2 button;
    button.setColorIndex(plain);
    button.resize(20, 20);
    prompts.answer = QColor(0, 0, 0); // the same colour changes nothing
    click(button);
    EXPECT_EQ(prompts.asked, 1);
    EXPECT_EQ(prompts.lastTitle, QStringLiteral("Pick color for %1").arg(ColorTable::entryDisplayName(plain)));
    EXPECT_EQ(applied, 0);
    prompts.answer = QColor(255, 0, 0);
    click(button);
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(ColorTable::instance().color(plain), 0x0000ffu);
}

class CountingClient : public ColorPanelButton::Client
{
public:
    void colorChanged() override { ++changes; }
    int changes = 0;
};

TEST_F(ColourSwatches, TheMarkerSwatchMenuSetsThumbsAndCustomColours)
{
    CountingClient client;
    ColorPanelButton button(nullptr, &client);
    button.resize(30, 20);
    button.setColor(0x00ff00, 0);
    QString choice;
    ColorPanelButton::setMenuRunner([&](QMenu& menu, const QPoint&) -> QAction* {
        for (QAction* a : menu.actions())
            if (a->text() == choice)
                return a;
        return nullptr;
    });

    choice = QStringLiteral("Thumb Up");
    click(button);
    EXPECT_EQ(button.colorCode(), -3);
    EXPECT_EQ(button.symbolKind(), 3);
    EXPECT_EQ(client.changes, 1);

    choice = QStringLiteral("Custom Color"); // cancelled: nothing changes but the client hears of it
    click(button);
    EXPECT_EQ(prompts.lastInitial, QColor(Qt::white)) << "a thumb starts the dialog at white";
    EXPECT_EQ(button.colorCode(), -3);
    EXPECT_EQ(client.changes, 2);

    prompts.answer = QColor(0x10, 0x20, 0x30);
    click(button);
    EXPECT_EQ(button.colorCode(), 0x302010);
    EXPECT_EQ(button.symbolKind(), 0);

    choice = QString(); // closed without a choice
    click(button);
    EXPECT_EQ(client.changes, 3);
}

TEST_F(ColourSwatches, TheDescriptionCodeAndSpecialSymbolsOfferNoMenu)
{
    CountingClient client;
    ColorPanelButton button(nullptr, &client);
    button.resize(30, 20);
    int menus = 0;
    ColorPanelButton::setMenuRunner([&](QMenu&, const QPoint&) -> QAction* {
        ++menus;
        return nullptr;
    });
    button.setColor(-2, 0);
    click(button);
    button.setColor(0x123456, 2);
    click(button);
    EXPECT_EQ(menus, 0);
    button.setColor(0x123456, 0);
    click(button);
    EXPECT_EQ(menus, 1);
}

} // namespace ColorPanelButtonsTestDetail
