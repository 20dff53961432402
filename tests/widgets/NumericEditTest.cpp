#include "widgets/NumericEdit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTest>

#include <cmath>
#include <vector>

namespace {

struct ValueLog
{
    std::vector<double> values;
    void attach(NumericEditWidget& w)
    {
        QObject::connect(&w, &NumericEditWidget::valueChanged, [this](double v) { values.push_back(v); });
        QObject::connect(w.button(), &NumericEditButton::valueChanged, [this](double v) { buttonValues.push_back(v); });
    }
    std::vector<double> buttonValues;
};

void sendMouse(QWidget* target, QEvent::Type type, const QPoint& global, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(target->mapFromGlobal(global)), QPointF(global), Qt::LeftButton, buttons,
                      Qt::NoModifier, QPointingDevice::primaryPointingDevice());
    QApplication::sendEvent(target, &event);
    QApplication::processEvents();
}

} // namespace

TEST(NumericEdit, UnitsGiveTheirPrefixAndSuffix)
{
    struct Case { int unit; double value; int decimals; const char* text; } cases[] = {
        {NumericEditUnit::Percent, 50, 0, "50%"},
        {NumericEditUnit::Hz, 50, 0, "50 Hz"},
        {NumericEditUnit::MoreThanDegree, 30, 0, "> 30\u00B0"},
        {NumericEditUnit::LessThanDegree, 30, 0, "< 30\u00B0"},
        {NumericEditUnit::Cent, 12, 0, "12 cent"},
        {NumericEditUnit::Seconds, 1.5, 1, "1.5 s"},
        {NumericEditUnit::None, 7, 0, "7"},
    };
    QLocale::setDefault(QLocale::c());
    for (const Case& c : cases) {
        NumericEditWidget w;
        w.spinBox()->setLocale(QLocale::c());
        w.setRange(0, 1000, c.value, c.unit, c.decimals, 1.0, false);
        EXPECT_EQ(w.spinBox()->text(), QString::fromUtf8(c.text)) << c.unit;
    }

    // A unit outside the table clears the prefix and keeps the suffix.
    NumericEditSpinBox box;
    box.setUnit(NumericEditUnit::MoreThanDegree);
    box.setUnit(99);
    EXPECT_TRUE(box.prefix().isEmpty());
    EXPECT_EQ(box.suffix(), QStringLiteral("\u00B0"));
}

TEST(NumericEdit, IntRangeIsALinearWholeNumberField)
{
    NumericEditWidget w;
    w.setIntRange(1, 100, 10, 0);
    EXPECT_EQ(w.spinBox()->decimals(), 0);
    EXPECT_EQ(w.spinBox()->singleStep(), 1.0);
    EXPECT_TRUE(w.spinBox()->suffix().isEmpty());
    EXPECT_FALSE(w.button()->logarithmic());
    EXPECT_EQ(w.button()->popupSlider()->minimum(), 1);
    EXPECT_EQ(w.button()->popupSlider()->maximum(), 100);
    EXPECT_EQ(w.button()->popupSlider()->value(), 10);
}

TEST(NumericEdit, SettersEmitNothing)
{
    NumericEditWidget w;
    ValueLog log;
    log.attach(w);
    w.setRange(0, 20000, 440, NumericEditUnit::Hz, 1, 1.0, true);
    w.setValueQuietly(1000);
    w.setIntRange(0, 10, 3, 0);
    EXPECT_TRUE(log.values.empty());
    EXPECT_TRUE(log.buttonValues.empty());
    EXPECT_EQ(w.value(), 3.0);
}

TEST(NumericEdit, LogarithmicPopupReachesBothEndsExactlyAndRoundsBetween)
{
    QWidget window;
    auto* w = new NumericEditWidget(&window);
    window.resize(200, 40);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    w->setRange(0, 20000, 440, NumericEditUnit::Hz, 0, 1.0, true);
    ValueLog log;
    log.attach(*w);

    NumericEditButton* button = w->button();
    NumericEditSlider* slider = button->popupSlider();
    const QPoint pressAt = button->mapToGlobal(button->rect().center());
    sendMouse(button, QEvent::MouseButtonPress, pressAt, Qt::LeftButton);
    ASSERT_TRUE(slider->isVisible());
    EXPECT_TRUE(button->isArmed());
    EXPECT_TRUE(log.values.empty()) << "opening alone changes nothing";

    const int sliderY = slider->mapToGlobal(QPoint(0, slider->height() / 2)).y();
    sendMouse(button, QEvent::MouseMove, QPoint(slider->mapToGlobal(QPoint(-400, 0)).x(), sliderY), Qt::LeftButton);
    ASSERT_FALSE(log.values.empty());
    EXPECT_EQ(log.values.back(), 0.0);
    EXPECT_EQ(w->value(), 0.0);

    sendMouse(button, QEvent::MouseMove, QPoint(slider->mapToGlobal(QPoint(slider->width() + 400, 0)).x(), sliderY),
              Qt::LeftButton);
    EXPECT_EQ(log.values.back(), 20000.0);

    sendMouse(button, QEvent::MouseMove, QPoint(slider->mapToGlobal(QPoint(slider->width() / 3, 0)).x(), sliderY),
              Qt::LeftButton);
    const double between = log.values.back();
    ASSERT_GT(between, 0.0);
    ASSERT_LT(between, 20000.0);
    const double unit = std::pow(10.0, std::floor(std::log10(between)) - 1);
    EXPECT_DOUBLE_EQ(std::round(between / unit) * unit, between) << "two significant digits: " << between;

    sendMouse(button, QEvent::MouseButtonRelease, pressAt, Qt::NoButton);
    EXPECT_FALSE(slider->isVisible());
    EXPECT_FALSE(button->isDown());
}

TEST(NumericEdit, PressAndReleaseWithoutSidewaysMoveChangesNothing)
{
    QWidget window;
    auto* w = new NumericEditWidget(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    w->setRange(0, 1000, 250, NumericEditUnit::Ms, 0, 1.0, false);
    ValueLog log;
    log.attach(*w);
    NumericEditButton* button = w->button();
    const QPoint pressAt = button->mapToGlobal(button->rect().center());
    sendMouse(button, QEvent::MouseButtonPress, pressAt, Qt::LeftButton);
    sendMouse(button, QEvent::MouseMove, pressAt + QPoint(0, 5), Qt::LeftButton);
    sendMouse(button, QEvent::MouseButtonRelease, pressAt + QPoint(0, 5), Qt::NoButton);
    EXPECT_TRUE(log.values.empty());
    EXPECT_EQ(w->value(), 250.0);
}

TEST(NumericEdit, TypedTextCommitsOnReturnOnly)
{
    NumericEditWidget w;
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.spinBox()->setFocus();
    w.spinBox()->setLocale(QLocale::c());
    w.setRange(0, 1000, 1, NumericEditUnit::Hz, 1, 1.0, false);
    ValueLog log;
    log.attach(w);
    w.spinBox()->selectAll();
    // Keys reach the spin box, which hands them to its line edit.
    QTest::keyClicks(w.spinBox(), QStringLiteral("440"));
    EXPECT_TRUE(log.values.empty()) << "typing alone emits nothing";
    QTest::keyClick(w.spinBox(), Qt::Key_Return);

    ASSERT_EQ(log.values.size(), 1u);
    EXPECT_DOUBLE_EQ(log.values.front(), 440.0);
}

TEST(NumericEdit, DoubleClickSelectsTheNumberAndNotTheUnit)
{
    NumericEditWidget w;
    w.spinBox()->setLocale(QLocale::c());
    w.setRange(0, 1000, 440, NumericEditUnit::Hz, 1, 1.0, false);
    QLineEdit* edit = w.spinBox()->editor();
    ASSERT_EQ(edit->text(), QStringLiteral("440.0 Hz"));
    QTest::mouseDClick(edit, Qt::LeftButton);
    EXPECT_EQ(edit->selectedText(), QStringLiteral("440.0"));
    edit->setCursorPosition(edit->text().size());
    EXPECT_EQ(edit->cursorPosition(), 5) << "the cursor never enters the suffix";
}

TEST(NumericEdit, SpaceStaysInADialogAndReachesShortcutsOutside)
{
    for (bool inDialog : {true, false}) {
        std::unique_ptr<QWidget> host(inDialog ? new QDialog : new QWidget);
        auto* w = new NumericEditWidget(host.get());
        w->setIntRange(0, 10, 1, 0);
        EXPECT_EQ(w->spinBox()->inDialog(), inDialog);
        for (QWidget* target : {static_cast<QWidget*>(w->spinBox()), static_cast<QWidget*>(w->spinBox()->editor())}) {
            QKeyEvent event(QEvent::ShortcutOverride, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
            event.setAccepted(false);
            QApplication::sendEvent(target, &event);
            EXPECT_EQ(event.isAccepted(), inDialog);
        }
    }
}

TEST(NumericEdit, HidingTheSpinBoxHidesItsButton)
{
    QWidget window;
    auto* w = new NumericEditWidget(&window);
    window.show();
    EXPECT_TRUE(w->button()->isVisible());
    w->spinBox()->hide();
    EXPECT_FALSE(w->button()->isVisible());
}

TEST(NumericEdit, ContextMenuButtonWithoutMenuSwallowsClicks)
{
    QWidget window;
    auto* button = new ContextMenuButton(&window);
    window.show();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), button->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier, QPointingDevice::primaryPointingDevice());
    press.setAccepted(false);
    QApplication::sendEvent(button, &press);
    EXPECT_TRUE(press.isAccepted());
    EXPECT_FALSE(button->isDown());
}
