// The harmonic amplitude chart: where bars stand and how they are coloured, levels set by clicks
// and drags (and the one announcement after a burst of edits), the floating label, a drag
// entering from the parent, and recomputing the bars from the generator's other settings.
#include "widgets/HarmonicAmplitudeEditor.h"

#include "options/ColorTable.h"
#include "options-gui/QColorForms.h"
#include "options/ToneGeneratorOptions.h"
#include "widgets/FughettaLabel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

namespace HarmonicAmplitudeEditorTestDetail {

using Options::ToneGeneratorOptions;

struct Rig
{
    Rig() : editor(&parent), announced(&editor, &HarmonicAmplitudeEditor::onSetCustomAmplitudes)
    {
        parent.resize(600, 300);
        editor.setGeometry(50, 50, 450, 200);
        editor.setGeneratorOptions(&options);
        parent.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&parent));
    }
    void send(QWidget& target, QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, pos, target.mapToGlobal(pos), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(&target, &event);
    }
    void move(QPointF pos, Qt::MouseButtons buttons = Qt::NoButton) { send(editor, QEvent::MouseMove, pos, Qt::NoButton, buttons); }
    void press(QPointF pos)
    {
        move(pos);
        send(editor, QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton);
    }

    QWidget parent;
    ToneGeneratorOptions options;
    HarmonicAmplitudeEditor editor;
    QSignalSpy announced;
};

TEST(HarmonicAmplitudeEditor, BarsStandEveryTenthPixelOctavesColouredAndHarmonicsBeyondTheCountGray)
{
    Rig rig;
    rig.options.overtoneNumberType = ToneGeneratorOptions::SpecifiedCount;
    rig.options.numHarmonics = 12;
    EXPECT_DOUBLE_EQ(rig.editor.barSpacingPixels(), 10.0);
    const QImage image = rig.editor.grab().toImage();
    const int y = image.height() - 4; // on the bars, below their dots
    const auto at = [&](int x) { return image.pixelColor(x, y).rgb(); };
    const QRgb background = tableQColor(68).rgb();
    const QRgb bar = tableQColor(71).rgb();
    const QRgb octave = tableQColor(42).rgb();
    const QRgb gray = QColor(Qt::gray).rgb();
    EXPECT_EQ(at(10), octave);  // harmonic 1
    EXPECT_EQ(at(20), octave);  // 2
    EXPECT_EQ(at(30), bar);     // 3
    EXPECT_EQ(at(40), octave);  // 4
    EXPECT_EQ(at(120), bar);    // 12, the last one sounding
    EXPECT_EQ(at(160), gray);   // 16 lies beyond the count: gray, not octave
    EXPECT_EQ(at(440), gray);   // 44, the last bar drawn
    EXPECT_EQ(at(15), background);
    EXPECT_EQ(at(448), background); // the 45th would fall on the right edge
}

TEST(HarmonicAmplitudeEditor, ClicksAndDragsSetTheLevelUnderTheMouseAsCustomAmplitudes)
{
    Rig rig;
    const double h = rig.editor.height();
    struct Case
    {
        double x, y, amplitude;
    };
    // The top of the scale (10 % below the top edge) is 0 dB, the bottom edge -80 dB, and a drag
    // below the chart stops at -100 dB.
    for (const Case& c : {Case{30, 0.1 * h, 1.0}, Case{40, h, 1e-4}, Case{50, h + 100, 1e-5}, Case{61, 0.1 * h + 0.45 * h, std::pow(10.0, -2.0)}}) {
        rig.press({c.x, c.y});
        const int index = static_cast<int>(std::lround(c.x / 10)) - 1;
        ASSERT_LT(index, static_cast<int>(rig.options.customAmplitudes.size()));
        EXPECT_NEAR(rig.options.customAmplitudes[static_cast<std::size_t>(index)], c.amplitude, c.amplitude * 1e-9) << c.x;
        EXPECT_NEAR(HarmonicAmplitudeEditor::levelToDb(rig.editor.level(index)), 20 * std::log10(c.amplitude), 1e-6);
    }
    EXPECT_EQ(rig.options.overtoneAmplitudeType, ToneGeneratorOptions::CustomAmplitude);
    EXPECT_TRUE(rig.editor.floatingLabel().isVisible());
    EXPECT_EQ(rig.editor.floatingLabel().text(), QStringLiteral("h6<br/>-40.00 dB"));

    // A drag over five harmonics is announced once, after the last edit.
    rig.announced.clear();
    for (int x = 100; x <= 140; x += 10)
        rig.move({double(x), 0.5 * h}, Qt::LeftButton);
    EXPECT_EQ(rig.announced.count(), 0);
    ASSERT_TRUE(rig.announced.wait(2000));
    QTest::qWait(250);
    EXPECT_EQ(rig.announced.count(), 1);
    for (int i = 9; i <= 13; ++i)
        EXPECT_NEAR(HarmonicAmplitudeEditor::levelToDb(rig.editor.level(i)), 80 * (0.5 / 0.9) - 80, 1e-4);

    // A move without the button edits nothing; nor does a press after the mouse has left.
    rig.move({150, 0.1 * h});
    EXPECT_FLOAT_EQ(rig.editor.level(14), 1.0f);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&rig.editor, &leave);
    EXPECT_FALSE(rig.editor.floatingLabel().isVisible());
    const auto before = rig.options.customAmplitudes;
    rig.send(rig.editor, QEvent::MouseButtonPress, {200, h}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(rig.options.customAmplitudes, before);
}

TEST(HarmonicAmplitudeEditor, ADragFromBesideTheChartEditsOnceItIsOverTheChart)
{
    Rig rig;
    const QPoint overChart = rig.editor.geometry().topLeft() + QPoint(30, rig.editor.height() / 10);
    rig.send(rig.parent, QEvent::MouseMove, QPointF(20, 20), Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(rig.options.customAmplitudes.empty());
    rig.send(rig.parent, QEvent::MouseMove, QPointF(overChart), Qt::NoButton, Qt::LeftButton);
    ASSERT_GE(rig.options.customAmplitudes.size(), 3u);
    EXPECT_NEAR(rig.options.customAmplitudes[2], 1.0, 1e-9);
}

TEST(HarmonicAmplitudeEditor, BarsFollowTheOtherSettingsUntilCustomAmplitudesAreChosen)
{
    Rig rig;
    rig.options.overtoneAmplitudeType = ToneGeneratorOptions::HalfPerOctave;
    rig.editor.updateFromOptions(false);
    // Half the amplitude per octave: harmonic 2 lies 6.02 dB, harmonic 4 12.04 dB below the first.
    EXPECT_NEAR(HarmonicAmplitudeEditor::levelToDb(rig.editor.level(1)) - HarmonicAmplitudeEditor::levelToDb(rig.editor.level(0)), -6.0206, 1e-3);
    EXPECT_NEAR(HarmonicAmplitudeEditor::levelToDb(rig.editor.level(3)) - HarmonicAmplitudeEditor::levelToDb(rig.editor.level(0)), -12.0412, 1e-3);
    ASSERT_EQ(rig.options.customAmplitudes.size(), 100u);
    EXPECT_NEAR(rig.options.customAmplitudes[1] / rig.options.customAmplitudes[0], 0.5, 1e-9);

    // Once custom amplitudes are chosen, a plain refresh keeps the user's bars; a forced one
    // recomputes them from the custom list.
    rig.press({30.0, double(rig.editor.height())});
    const float edited = rig.editor.level(2);
    rig.options.customAmplitudes[2] = 1.0;
    rig.editor.updateFromOptions(false);
    EXPECT_FLOAT_EQ(rig.editor.level(2), edited);
    rig.editor.updateFromOptions(true);
    EXPECT_GT(rig.editor.level(2), edited);
}

} // namespace HarmonicAmplitudeEditorTestDetail
