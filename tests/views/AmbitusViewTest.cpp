// The voice-range pane: bars in rows against the hit test's rows, octave copies across the axis,
// playing a range with the mouse, the transparency text, and a staff over the bars.
#include "engine/control/facade/UpdateLevels.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/FrequencyConverter.h"
#include "options/VoiceRanges.h"
#include "views/AmbitusView.h"
#include "views/ViewDump.h"
#include "views/fakes/FakePaneSession.h"

#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace {

Options::AmbitusRange range(const wchar_t* name, double from, double to, int32_t colour, int track = -1)
{
    Options::AmbitusRange r(name, from, from * 1.05, to / 1.05, to, colour, track);
    r.displayText = QString::fromWCharArray(name);
    r.center = std::sqrt(from * to);
    return r;
}

struct AmbitusFixture : ::testing::Test
{
    FakePaneSession session;
    Options::AmbitusData data;

    void SetUp() override
    {
        // 50 .. 1000 Hz, logarithmic, across 900 pixels.
        LinLogConverter& axis = session.axes[1];
        axis.setScaleMode(1, false);
        axis.setRange(50.0, 1000.0, false);
        axis.setViewExtent(900);
        data.ranges.clear();
        data.displayNoteLines = false;
        data.repeatAllOctaves = false;
        data.numTracks = -1;
    }
    // Two ranges under a staff of 3 pixels a step.
    void bassAndSopranoOnAStaff()
    {
        data.displayNoteLines = true;
        data.ranges = {range(L"Bass", 82, 330, 0x0000ff), range(L"Soprano", 260, 1000, 0x00ff00)};
        Options::BrisantoGraphOptions::current().windowLayout.staveDistance = 3;
    }
    double x(double frequency) const { return session.axes[1].toPixelExact(frequency); }
    static QColor at(const QImage& image, double px, int y) { return QColor(image.pixel(int(std::lround(px)), y)); }
    // Bars blend and fade towards the background: compare with a tolerance.
    static bool near(const QColor& a, const QColor& b)
    {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 90;
    }
};

TEST_F(AmbitusFixture, TransparencyTextRoundsToPercent)
{
    EXPECT_EQ(AmbitusView::transparencyText(128), "Transparency: 50%");
    EXPECT_EQ(AmbitusView::transparencyText(255), "Transparency: 100%");
    EXPECT_EQ(AmbitusView::transparencyText(0), "Transparency: 0%");
}

TEST_F(AmbitusFixture, RepeatedOctavesCopyARangeAcrossTheAxis)
{
    EXPECT_EQ(AmbitusView::octaveCentres(110.0, 50.0, 1000.0), (std::vector<double>{55, 110, 220, 440, 880}));
    data.repeatAllOctaves = true;
    data.centRadius = 50.0;
    data.ranges.push_back(range(L"A2", 100.0, 121.0, 0x0000ff));
    data.ranges.back().center = 110.0;
    AmbitusView view(&session, 1, nullptr, 30);
    view.profileOverride = &data;
    view.setGeometry(QRect(0, 0, 900, 40));
    ASSERT_TRUE(view.paintBitmap());
    dumpViewImage(view.image, "ambitus-octaves");
    // Each copy fades from its centre: the pixel nearest the centre is close to the colour.
    for (double c : {55.0, 110.0, 220.0, 440.0, 880.0}) {
        bool found = false;
        for (int d = -1; d <= 1; ++d)
            found = found || near(at(view.image, x(c) + d, 20), QColor(255, 0, 0));
        EXPECT_TRUE(found) << c;
    }
    for (double between : {78.0, 155.0, 311.0, 622.0})
        EXPECT_FALSE(near(at(view.image, x(between), 20), QColor(255, 0, 0))) << between;
    // The hit test finds the copies too and sounds their centres.
    EXPECT_EQ(view.rangeAt(QPoint(int(x(440.0)), 20)), 10);
    EXPECT_DOUBLE_EQ(view.hoverFrequency, 440.0);
}

TEST_F(AmbitusFixture, TracksShareRowsWhileLabelsAndHitTestCountEveryRange)
{
    data.numTracks = 2;
    data.ranges = {range(L"A", 100, 200, 0x0000ff, 0), range(L"B", 250, 350, 0x00ff00, 1),
                   range(L"C", 400, 500, 0xff0000, 0), range(L"D", 600, 800, 0x00ffff, 1)};
    AmbitusView view(&session, 1, nullptr, 30);
    view.profileOverride = &data;
    view.setGeometry(QRect(0, 0, 900, 80));
    ASSERT_TRUE(view.paintBitmap());
    dumpViewImage(view.image, "ambitus-tracks");
    // Bars: tracks 0 and 1 are rows 0 (y 1 .. 38) and 1 (y 41 .. 78).
    EXPECT_TRUE(near(at(view.image, x(141), 30), QColor(255, 0, 0)));
    EXPECT_TRUE(near(at(view.image, x(450), 30), QColor(0, 0, 255)));
    EXPECT_TRUE(near(at(view.image, x(296), 70), QColor(0, 255, 0)));
    EXPECT_TRUE(near(at(view.image, x(692), 70), QColor(255, 255, 0)));
    // The hit test has four rows of 20 pixels, the last range in the first.
    struct Case
    {
        double frequency;
        int y;
        int kind;
        const wchar_t* name;
    };
    const Case cases[] = {
        {692, 10, 10, L"D"}, {450, 30, 10, L"C"}, {296, 50, 10, L"B"}, {141, 70, 10, L"A"},
        {141, 10, 0, L""},   {692, 70, 0, L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(view.rangeAt(QPoint(int(x(c.frequency)), c.y)), c.kind) << c.frequency << " " << c.y;
        EXPECT_EQ(view.hoverRangeName, std::wstring(c.name));
    }
}

TEST_F(AmbitusFixture, NothingButBackgroundWhenRangesAreOffOrRowsTooThin)
{
    data.ranges = {range(L"A", 100, 200, 0x0000ff)};
    AmbitusView view(&session, 1, nullptr, 30);
    view.profileOverride = &data;
    view.setGeometry(QRect(0, 0, 900, 2));
    ASSERT_TRUE(view.paintBitmap());
    EXPECT_FALSE(near(at(view.image, x(141), 1), QColor(255, 0, 0)));
    EXPECT_EQ(view.rangeAt(QPoint(int(x(141)), 1)), 0);
    data.displayVoiceRanges = false;
    view.setGeometry(QRect(0, 0, 900, 40));
    ASSERT_TRUE(view.paintBitmap());
    EXPECT_FALSE(near(at(view.image, x(141), 20), QColor(255, 0, 0)));
}

TEST_F(AmbitusFixture, HoldingTheButtonSoundsARangeAndMovingSwitchesIt)
{
    data.ranges = {range(L"Low", 100, 200, 0x0000ff), range(L"High", 400, 800, 0x00ff00)};
    AmbitusView view(&session, 1, nullptr, 30);
    view.profileOverride = &data;
    view.setGeometry(QRect(0, 0, 900, 40));
    const FrequencyConverter& f = FrequencyConverter::instance();
    const int low = f.noteIndexOf(std::sqrt(100.0 * 200.0)), high = f.noteIndexOf(std::sqrt(400.0 * 800.0));
    auto send = [&](QEvent::Type type, QPoint at) {
        QMouseEvent e(type, at, at, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &e);
    };
    // Row 0 holds the last range ("High"), row 1 the first.
    send(QEvent::MouseButtonPress, QPoint(int(x(141)), 30));
    send(QEvent::MouseMove, QPoint(int(x(150)), 30));  // same range, same frequency
    send(QEvent::MouseMove, QPoint(int(x(560)), 10));
    send(QEvent::MouseButtonRelease, QPoint(int(x(560)), 10));
    // One tone at a time, replaced when the pointer reaches another frequency.
    const std::vector<std::vector<int>> expected = {{low}, {}, {high}, {}};
    EXPECT_EQ(session.player.lists, expected);
}

TEST_F(AmbitusFixture, StaffOverTheBars)
{
    bassAndSopranoOnAStaff();
    AmbitusView view(&session, 1, nullptr, 30);
    view.profileOverride = &data;
    view.setGeometry(QRect(0, 0, 900, 150));
    ASSERT_TRUE(view.paintBitmap());
    ASSERT_TRUE(view.layoutValid);
    dumpViewImage(view.image, "ambitus-staff");
    // The upper staff's G line (step 32) crosses the pane from the G clef on.
    const int y = 150 - (32 - 2) * 3;
    int dark = 0;
    for (int px = int(x(400)); px < int(x(900)); ++px)
        dark += qGray(view.image.pixel(px, y)) < 100;
    EXPECT_GT(dark, (int(x(900)) - int(x(400))) / 2);
}

} // namespace

namespace {

TEST_F(AmbitusFixture, ColumnsOnAVerticalAxisWithTheirStaff)
{
    LinLogConverter& axis = session.axes[1];
    axis.setFlipped(true);
    data.displayNoteLines = true;
    data.ranges = {range(L"Bass", 82, 330, 0x0000ff), range(L"Soprano", 260, 1000, 0x00ff00)};
    data.ranges[1].color = Options::AmbitusRange::VoiceColor2;  // drawn as a normal bar in columns
    data.ranges[1].customColor = 0x00ff00;
    AmbitusView view(&session, 1, nullptr, 30);
    view.profileOverride = &data;
    view.setGeometry(QRect(0, 0, 120, 900));
    ASSERT_TRUE(view.paintBitmap());
    dumpViewImage(view.image, "ambitus-vertical");
    // Column 0 (x 1 .. 58) holds the bass from y(330) to y(82); column 1 the soprano.
    const int bassColumn = 10, sopranoColumn = 70;
    auto y = [&](double f) { return int(std::lround(axis.toPixelExact(f))); };
    EXPECT_FALSE(near(QColor(view.image.pixel(bassColumn, y(160))), QColor(view.image.pixel(bassColumn, y(60)))));
    EXPECT_FALSE(near(QColor(view.image.pixel(sopranoColumn, y(500))), QColor(view.image.pixel(sopranoColumn, y(120)))));
    // Hit test: columns by list order, frequency along y.
    EXPECT_EQ(view.rangeAt(QPoint(bassColumn, y(160))), 10);
    EXPECT_EQ(view.hoverRangeName, L"Bass");
    EXPECT_EQ(view.rangeAt(QPoint(sopranoColumn, y(160))), 0);
}

} // namespace

#include "options-gui/ProgramObjects.h"
#include "widgets/HXSlider.h"
#include "widgets/TopLevelWidgetContainer.h"

#include <QComboBox>

namespace {

// The floating toolbar: shown while the pointer is over the pane, hidden 2.5 s after it left
// (never while a tone plays), placed at the pane's top-left corner.
TEST_F(AmbitusFixture, ToolbarFollowsThePointerAndHidesAfterItLeft)
{
    data.displayNoteLines = true;
    data.ranges = {range(L"Bass", 82, 330, 0x0000ff)};
    AmbitusView view(&session, 1, nullptr, 30);
    view.profileOverride = &data;
    view.setGeometry(QRect(40, 20, 300, 60));
    QPoint pointer(100, 50);
    view.globalPointer = [&] { return pointer; };
    EXPECT_EQ(view.trackTimer.interval(), 100);
    EXPECT_EQ(view.hideTimer.interval(), 2500);
    ASSERT_TRUE(view.comboContainer && view.sliderContainer);
    EXPECT_FALSE(view.comboContainer->isVisible());

    view.pointerMoved(QPoint(60, 30));
    EXPECT_TRUE(view.comboContainer->isVisible());
    EXPECT_TRUE(view.sliderContainer->isVisible()) << "note lines are on";
    EXPECT_TRUE(view.trackTimer.isActive());
    // At the pane's corner, no wider than the pane, the slider right under the combo.
    const QRect combo = view.comboContainer->geometry(), slider = view.sliderContainer->geometry();
    EXPECT_EQ(combo.topLeft(), QPoint(40, 20));
    EXPECT_LE(combo.width(), 300);
    EXPECT_EQ(slider.top(), combo.bottom() + 1);
    EXPECT_EQ(slider.width(), combo.width());

    // Still inside: the track timer keeps going; outside: the hide timer takes over.
    view.onTrackMouseTimer();
    EXPECT_TRUE(view.trackTimer.isActive());
    pointer = QPoint(400, 50);
    view.onTrackMouseTimer();
    EXPECT_FALSE(view.trackTimer.isActive());
    EXPECT_TRUE(view.hideTimer.isActive());
    // Back inside when the hide timer fires: it starts again and nothing hides.
    pointer = QPoint(45, 25);
    view.onHideToolbarTimer();
    EXPECT_TRUE(view.hideTimer.isActive());
    EXPECT_TRUE(view.comboContainer->isVisible());
    pointer = QPoint(0, 0);
    view.onHideToolbarTimer();
    EXPECT_FALSE(view.hideTimer.isActive());
    EXPECT_FALSE(view.comboContainer->isVisible());
    EXPECT_FALSE(view.sliderContainer->isVisible());

    // Without note lines only the combo shows.
    data.displayNoteLines = false;
    pointer = QPoint(100, 50);
    view.pointerMoved(QPoint(60, 30));
    EXPECT_TRUE(view.comboContainer->isVisible());
    EXPECT_FALSE(view.sliderContainer->isVisible());
    // Holding a range to sound it hides the toolbar.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(x(160), 30), QPointF(x(160), 30), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    view.setGeometry(QRect(0, 0, 900, 60));
    QCoreApplication::sendEvent(&view, &press);
    EXPECT_EQ(view.controller.currentState(), view.controller.stateAt(AmbitusViewStates::StateId::PlayActiveRangeTone));
    EXPECT_FALSE(view.comboContainer->isVisible());
    // The application losing the focus hides it too.
    view.showToolbar();
    view.hideTimer.start();
    view.applicationDeactivated();
    EXPECT_FALSE(view.comboContainer->isVisible());
    EXPECT_FALSE(view.hideTimer.isActive());
}

TEST_F(AmbitusFixture, TransparencySliderSetsTheOptionAndItsText)
{
    auto& options = Options::BrisantoGraphOptions::current();
    const int before = options.ambitusViewTransparency;
    AmbitusView view(&session, 1, nullptr, 30);
    view.profileOverride = &data;
    ASSERT_TRUE(view.slider);
    EXPECT_EQ(view.slider->minimum(), 0);
    EXPECT_EQ(view.slider->maximum(), 255);
    EXPECT_EQ(view.slider->value(), before) << "starts at the option";
    view.imageValid = true;
    view.slider->setValue(128);
    EXPECT_EQ(options.ambitusViewTransparency, 128);
    EXPECT_EQ(view.slider->toolTip(), "Transparency: 50%");
    EXPECT_FALSE(view.imageValid);
    options.ambitusViewTransparency = before;
}

TEST_F(AmbitusFixture, StatusReadOutNamesTheRangeUnderThePointer)
{
    data.ranges = {range(L"Bass", 82, 330, 0x0000ff)};
    AmbitusView view(&session, 1, nullptr, 30);
    view.profileOverride = &data;
    view.setGeometry(QRect(0, 0, 900, 40));
    StatusRecord record;
    record.levelText = QStringLiteral("stale");
    view.fillStatus(record);
    EXPECT_TRUE(record.levelText.isEmpty()) << "cleared without a range";
    EXPECT_LT(record.frequency, 0.0);
    ASSERT_EQ(view.rangeAt(QPoint(int(x(160)), 20)), 10);
    view.fillStatus(record);
    EXPECT_DOUBLE_EQ(record.frequency, view.hoverFrequency);
    EXPECT_EQ(record.levelText, "Bass");
    EXPECT_TRUE(record.noteLabel.contains("E3")) << record.noteLabel.toStdString();
}

// The profile combo lists the program's voice-range profiles under their categories; choosing
// one makes it the program's profile, tells the views and asks the engine for an update.
TEST_F(AmbitusFixture, ChoosingAProfileMakesItTheProgramsVoiceRanges)
{
    ProgramObjects objects;
    auto& profiles = objects.ambitusProfiles;
    profiles.profiles.clear();
    auto add = [&](const wchar_t* name, const wchar_t* category, std::vector<Options::AmbitusRange> ranges) {
        Options::AmbitusData d;
        d.category = category;
        d.ranges = std::move(ranges);
        d.description = std::wstring(L"about ") + name;
        profiles.profiles[name] = d;
    };
    add(L"Choir", L"Voices", {range(L"Alto", 170, 700, 0x00ff00)});
    add(L"Bass only", L"Voices", {range(L"Bass", 82, 330, 0x0000ff)});
    add(L"Flute", L"Instruments", {range(L"Flute", 260, 2100, 0xff0000)});
    profiles.selectSchema(L"Choir");
    objects.voiceRanges = profiles.profiles.at(L"Choir");

    AmbitusView view(&session, 1, nullptr, 30);
    QComboBox* combo = view.combo;
    ASSERT_NE(combo, nullptr);
    // Header rows in category order, profiles by name under them.
    QStringList rows;
    for (int i = 0; i < combo->count(); ++i)
        rows << combo->itemText(i);
    EXPECT_EQ(rows, QStringList({"Instruments", "  Flute", "Voices", "  Bass only", "  Choir"}));
    EXPECT_EQ(combo->currentIndex(), 4);
    EXPECT_EQ(combo->itemData(1, Qt::UserRole + 104).toString(), "about Flute");
    EXPECT_TRUE(session.engineUpdates.empty());

    combo->setCurrentIndex(3);
    EXPECT_EQ(profiles.currentName, L"Bass only");
    ASSERT_EQ(objects.voiceRanges.ranges.size(), 1u);
    EXPECT_EQ(objects.voiceRanges.ranges[0].name, L"Bass");
    EXPECT_EQ(view.profile(), &objects.voiceRanges);
    ASSERT_FALSE(session.engineUpdates.empty());
    EXPECT_EQ(session.engineUpdates.back(), EngineUpdateLevel::Layout);

    // A header row passes the choice on to the profile under it.
    combo->setCurrentIndex(0);
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_EQ(profiles.currentName, L"Flute");
    EXPECT_EQ(objects.voiceRanges.ranges[0].name, L"Flute");
}

} // namespace

namespace {

// The octave marks over the upper staff's highest notes and under the lower staff's lowest: the
// upper mark sits above the A6 column, the lower one under the lowest notes with its dotted line
// running to E1 and no further.
TEST_F(AmbitusFixture, OctaveMarksOverTheHighestNotes)
{
    LinLogConverter& axis = session.axes[1];
    axis.setRange(15.0, 5000.0, false);
    data.displayNoteLines = true;
    data.ranges = {range(L"Bass", 82, 330, 0x0000ff)};
    Options::BrisantoGraphOptions::current().windowLayout.staveDistance = 3;
    AmbitusView view(&session, 1, nullptr, 30);
    view.profileOverride = &data;
    view.setGeometry(QRect(0, 0, 900, 150));
    ASSERT_TRUE(view.paintBitmap());
    dumpViewImage(view.image, "ambitus-octave-marks");
    const FrequencyConverter& f = FrequencyConverter::instance();
    auto noteX = [&](int note, int k) { return f.noteBoundaryPosition(f.keyGridPosition(note) + k, axis); };
    const QFontMetrics small(view.smallStaffFont);
    const int top = 150 - (43 - 2) * 3 - small.ascent();
    const int left = int(noteX(81, 2)) - view.halfNoteHeadWidth;
    auto inkIn = [&](int x0, int x1, int y0, int y1) {
        int ink = 0;
        for (int y = std::max(y0, 0); y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                ink += qGray(view.image.pixel(x, y)) < 110;  // darker than the grey octave lines
        return ink;
    };
    EXPECT_GT(inkIn(left, left + small.horizontalAdvance(QChar(0xC3)), top, 150 - 41 * 3), 3);
    // Below the lowest (octave-raised) notes only the lower mark and its dots are drawn.
    const int downLeft = int(noteX(0, 2)) - view.halfNoteHeadWidth;
    const int dotsEnd = int(noteX(16, 4)) - view.halfNoteHeadWidth + small.horizontalAdvance(QStringLiteral(". "));
    EXPECT_GT(inkIn(downLeft, downLeft + small.horizontalAdvance(QChar(0xD7)), 140, 150), 3);
    EXPECT_GT(inkIn(downLeft + small.horizontalAdvance(QChar(0xD7)) + 1, dotsEnd + 1, 140, 150), 2);
    EXPECT_EQ(inkIn(dotsEnd + 2, dotsEnd + 80, 140, 150), 0);
}

} // namespace

namespace {

// The notes of the sounding tones are drawn over the staff, inside the pane, wherever the pane
// lies in its window: the frame moves the painter to the pane's corner before the pane paints.
TEST_F(AmbitusFixture, SoundingTonesShowOnTheStaffInsideThePaneWhereverItLies)
{
    bassAndSopranoOnAStaff();
    AmbitusView view(&session, 1, nullptr, 30);
    view.profileOverride = &data;
    const QRect pane(300, 200, 900, 150);
    view.setGeometry(pane);
    ASSERT_TRUE(view.paintBitmap());
    ASSERT_TRUE(view.layoutValid);
    session.tones.addTone(nullptr, 0, SelectedTone::fromNote(57, 57), true);  // A4, as a key held down
    ASSERT_FALSE(session.tones.tonesOf(&session.owner, 0).empty());

    QImage window(1400, 500, QImage::Format_RGB32);
    window.fill(Qt::white);
    {
        QPainter painter(&window);
        painter.translate(pane.topLeft());
        view.paintOverlay(&painter);
    }
    int inside = 0, outside = 0;
    for (int y = 0; y < window.height(); ++y)
        for (int x = 0; x < window.width(); ++x)
            if (window.pixel(x, y) != qRgb(255, 255, 255))
                ++(pane.contains(x, y) ? inside : outside);
    EXPECT_GT(inside, 20) << "the note head and its ledger lines";
    EXPECT_EQ(outside, 0);
}

} // namespace
