// The piano keyboard: key finding and key rectangles of the pre-rendered keyboard, its layers
// and atlas, the painted key shapes, and playing both keyboard panes with the mouse.
#include "engine/audio-io/midi/MidiInput.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/ColorTable.h"
#include "options-gui/QColorForms.h"
#include "options/FrequencyConverter.h"
#include "views/Keyboard.h"
#include "views/PianoKeyboardRenderer.h"
#include "views/fakes/FakePaneSession.h"
#include "views/ViewDump.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// An axis over exactly the ten octaves of the keyboard, `extent` pixels long.
void keyboardAxis(LinLogConverter& axis, int extent, bool vertical)
{
    const FrequencyConverter& f = FrequencyConverter::instance();
    axis.setScaleMode(1, false);
    axis.setRange(f.keyBoundaryFrequency(0), f.keyBoundaryFrequency(280), false);
    axis.setViewExtent(extent);
    axis.setFlipped(vertical);
}

struct RendererFixture : ::testing::Test
{
    LinLogConverter axis;
    std::unique_ptr<PianoKeyboardRenderer> renderer;

    // 1400 pixels along: white keys of 20 pixels, octaves of 140.
    void make(bool vertical, int extent = 1400, int depth = 100)
    {
        keyboardAxis(axis, extent, vertical);
        renderer = std::make_unique<PianoKeyboardRenderer>(FrequencyConverter::instance(), axis);
        renderer->loadImages();
        if (vertical)
            renderer->render(depth, extent, 1.0);
        else
            renderer->render(extent, depth, 1.0);
    }
    // A point given along the keyboard (from its low end) and across it (from the back edge).
    int keyAt(double along, double across, bool* white = nullptr, bool strict = true)
    {
        if (renderer->isVertical())
            return renderer->keyAt(across, 1400 - along, nullptr, nullptr, white, strict);
        return renderer->keyAt(along, across, nullptr, nullptr, white, strict);
    }
};

TEST_F(RendererFixture, PointerFindsTheKeyByNotchesInBothOrientations)
{
    struct Case
    {
        double along, across;
        int key;
        bool white;
    };
    // Octave 4 starts at 560; D's back part runs from 24 to 38 inside the octave, E's from 49.
    const Case cases[] = {
        {560 + 22, 10, 49, false},  // back part just left of D's top: C sharp
        {560 + 22, 80, 50, true},   // the same x in the front part: D
        {560 + 30, 10, 50, true},   // D's own top
        {560 + 39, 10, 51, false},  // right of D's top: D sharp
        {560 + 41, 10, 51, false},  // E's back part left of its notch
        {560 + 15, 10, 49, false},  // right of C's notch
        {560 + 5, 10, 48, true},    // C's back part
        {1399, 90, 119, true},      // the last white key
        {0.5, 90, 0, true},
    };
    for (bool vertical : {false, true}) {
        make(vertical);
        for (const Case& c : cases) {
            bool white = !c.white;
            EXPECT_EQ(keyAt(c.along, c.across, &white), c.key) << vertical << " at " << c.along << "," << c.across;
            EXPECT_EQ(white, c.white) << vertical << " at " << c.along << "," << c.across;
        }
    }
}

TEST_F(RendererFixture, OutsideTheKeysStrictFindsNothingAndLooseClamps)
{
    keyboardAxis(axis, 1400, false);
    // Keys from 100 to 1300 of a 1400-pixel pane.
    axis.setViewExtent(1200);
    renderer = std::make_unique<PianoKeyboardRenderer>(FrequencyConverter::instance(), axis);
    renderer->loadImages();
    renderer->render(1400, 100, 1.0);
    EXPECT_EQ(renderer->keyAt(1250, 90, nullptr, nullptr, nullptr, true), -1);
    EXPECT_EQ(renderer->keyAt(1250, 90, nullptr, nullptr, nullptr, false), 119);
    int first = -2, last = -2;
    renderer->visibleKeyRange(&first, &last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 119);
}

TEST_F(RendererFixture, EveryKeyRectangleLeadsBackToItsKey)
{
    for (bool vertical : {false, true}) {
        make(vertical);
        for (int key = 0; key < 120; ++key) {
            QRect back, front;
            bool white = false;
            renderer->keyRects(key, &back, &front, &white);
            const QRect r = white ? front : back;
            ASSERT_FALSE(r.isEmpty()) << key;
            const QPointF c = QRectF(r).center();
            bool foundWhite = !white;
            EXPECT_EQ(renderer->keyAt(c.x(), c.y(), nullptr, nullptr, &foundWhite, true), key) << vertical;
            EXPECT_EQ(foundWhite, white) << key;
        }
    }
}

TEST_F(RendererFixture, NoteNamesAppearExactlyWhenWhiteKeysAreAsWideAsG0)
{
    keyboardAxis(axis, 1400, false);
    PianoKeyboardRenderer probe(FrequencyConverter::instance(), axis);
    const int g0 = QFontMetrics(probe.keyFont).horizontalAdvance(QStringLiteral("G0"));
    ASSERT_GT(g0, 0);
    // The resting layer differs from the black-pressed one (which has no labels) only by the
    // note names in the white keys' front part.
    auto labelPixels = [&](int extent) {
        make(false, extent, 120);
        const QImage& base = renderer->layer(0);
        const QImage& plain = renderer->layer(1);
        int count = 0;
        for (int y = 80; y < base.height(); ++y)
            for (int x = 0; x < base.width(); ++x)
                count += base.pixel(x, y) != plain.pixel(x, y);
        return count;
    };
    const int wide = labelPixels(70 * g0 + 1);
    dumpViewImage(renderer->baseLayer(), "keyboard-horizontal-labels");
    ASSERT_EQ(static_cast<int>(std::floor(renderer->keyboardLength / 70)), g0);
    EXPECT_GT(wide, 0);
    EXPECT_EQ(labelPixels(70 * g0 - 1), 0);
}

TEST_F(RendererFixture, OrientationSwitchRebuildsImagesAndLayers)
{
    make(false);
    EXPECT_EQ(renderer->images.pictureSize(), QSize(5320, 444));
    EXPECT_EQ(renderer->images.picture(renderer->images.base).size(), QSize(5320, 444));
    // Only the octave is kept between builds of the layers.
    EXPECT_EQ(renderer->images.base.size(), QSize(532, 444));
    const int builds = renderer->layerBuilds;
    renderer->render(1400, 100, 1.0);
    EXPECT_EQ(renderer->layerBuilds, builds) << "an unchanged size reuses the layers";

    axis.setFlipped(true);
    renderer->updateOrientation();
    EXPECT_TRUE(renderer->images.base.isNull());
    EXPECT_TRUE(renderer->baseLayer().isNull());
    EXPECT_EQ(renderer->images.blackKeys[0], QRect(2, 51, 276, 41));
    renderer->loadImages();
    renderer->render(100, 1400, 1.0);
    EXPECT_EQ(renderer->images.pictureSize(), QSize(444, 5320));
    EXPECT_EQ(renderer->layerBuilds, builds + 1);
    EXPECT_EQ(renderer->baseLayer().size(), QSize(100, 1400));
    dumpViewImage(renderer->baseLayer(), "keyboard-vertical");
}

TEST_F(RendererFixture, ScrollingTheAxisRedrawsTheLayers)
{
    make(false);
    const int builds = renderer->layerBuilds;
    axis.scrollByPixels(35);
    renderer->render(1400, 100, 1.0);
    EXPECT_EQ(renderer->layerBuilds, builds + 1);
}

TEST_F(RendererFixture, AtlasSlotsHoldPressedAndSelectedKeys)
{
    make(false);
    const QImage atlas = renderer->buildAtlas();
    ASSERT_EQ(atlas.size(), QSize(1400, 500));
    dumpViewImage(atlas, "keyboard-atlas");
    const QColor playing = tableQColor(2), selected = tableQColor(1);
    const QColor white = tableQColor(84), black = tableQColor(85);
    // A white key's front part (D4 at 580..600) and a black key's body (C sharp 4 near 578, 20).
    auto at = [&](int slot, int x, int y) { return QColor(atlas.pixel(x, slot * 100 + y)); };
    EXPECT_EQ(at(0, 590, 85), playing);   // white keys pressed
    EXPECT_EQ(at(0, 578, 20), black);
    EXPECT_EQ(at(1, 590, 85), white);     // black keys pressed
    EXPECT_EQ(at(1, 578, 20), playing);
    EXPECT_EQ(at(2, 590, 85), selected);  // everything selected
    EXPECT_EQ(at(2, 578, 20), selected);
    EXPECT_EQ(at(4, 590, 85), selected);  // selected white keys around pressed black keys
    EXPECT_EQ(at(4, 578, 20), playing);
}

// ----- painted keys ----------------------------------------------------------------------------

TEST(PianoKeyTest, KeyShapesFollowTheirNeighboursAndTheKeyboardEnds)
{
    LinLogConverter axis;
    keyboardAxis(axis, 1400, false);
    const FrequencyConverter& f = FrequencyConverter::instance();
    struct Case
    {
        int note, first, last;
        int vertices, rects;
    };
    const Case cases[] = {
        {0, 0, 120, 6, 2},    // lowest C: notched on its right only
        {4, 4, 120, 4, 1},    // a keyboard starting on E: plain rectangle
        {120, 0, 120, 4, 1},  // highest key C: plain rectangle
        {119, 0, 119, 6, 2},  // highest key B: notched on its left
        {50, 0, 120, 8, 2},   // D
        {49, 0, 120, 4, 1},   // C sharp
    };
    for (const Case& c : cases) {
        const auto key = Keyboard::makeKey(f, axis, false, c.note, c.first, c.last, 100);
        EXPECT_EQ(key->vertexCount, c.vertices) << c.note;
        EXPECT_EQ(key->hitRectCount, c.rects) << c.note;
    }
    // B9 ends four grid units after its start.
    const auto b9 = Keyboard::makeKey(f, axis, false, 119, 0, 120, 100);
    double right = 0;
    for (int i = 0; i < b9->vertexCount; ++i)
        right = std::max(right, b9->polygon[static_cast<size_t>(i)].x());
    EXPECT_DOUBLE_EQ(right, f.noteBoundaryPosition(f.keyGridPosition(119) + 4, axis));
    EXPECT_NEAR(right, 1400.0, 1e-6);
}

TEST(PianoKeyTest, HitAreasLeaveTheBlackKeysOut)
{
    LinLogConverter axis;
    keyboardAxis(axis, 1400, false);
    const FrequencyConverter& f = FrequencyConverter::instance();
    const auto d4 = Keyboard::makeKey(f, axis, false, 50, 0, 120, 100);
    const auto cs4 = Keyboard::makeKey(f, axis, false, 49, 0, 120, 100);
    const double dStart = f.noteBoundaryPosition(f.keyGridPosition(50), axis);
    // Inside D's first grid unit: the back belongs to C sharp, the front to D.
    EXPECT_FALSE(d4->contains({dStart + 2, 10}));
    EXPECT_TRUE(cs4->contains({dStart + 2, 10}));
    EXPECT_TRUE(d4->contains({dStart + 2, 90}));
    EXPECT_FALSE(cs4->contains({dStart + 2, 90}));

    // Vertically the keys run upward: D4 lies above C sharp 4's start.
    keyboardAxis(axis, 1400, true);
    const auto vd4 = Keyboard::makeKey(f, axis, true, 50, 0, 120, 100);
    const double y = f.noteBoundaryPositionFlipped(f.keyGridPosition(50) + 2, axis);
    EXPECT_TRUE(vd4->contains({90, y}));
    EXPECT_FALSE(vd4->contains({10, f.noteBoundaryPositionFlipped(f.keyGridPosition(50) + 0, axis) - 1}));
}

TEST(PianoKeyTest, LabelThatDoesNotFitIsDrawnOnlyWhenHidingIsOff)
{
    LinLogConverter axis;
    keyboardAxis(axis, 300, false);  // keys about 4 pixels wide
    const FrequencyConverter& f = FrequencyConverter::instance();
    const auto key = Keyboard::makeKey(f, axis, false, 48, 0, 120, 100);
    auto textPixels = [&](int hide) {
        Options::BrisantoGraphOptions::current().hideKeysThatDontFit = hide;
        QImage image(300, 100, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        QFont font;
        font.setPixelSize(12);
        painter.setFont(font);
        painter.setPen(QColor(255, 0, 0));
        key->draw(painter, QFontMetrics(font));
        painter.end();
        int red = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 300; ++x)
                red += qRed(image.pixel(x, y)) > 200 && qGreen(image.pixel(x, y)) < 80;
        return red;
    };
    EXPECT_EQ(textPixels(1), 0);
    EXPECT_GT(textPixels(0), 0);
    Options::BrisantoGraphOptions::current().hideKeysThatDontFit = 1;
}

// ----- playing the panes -----------------------------------------------------------------------

struct PaneFixture : ::testing::Test
{
    FakePaneSession session;

    void SetUp() override { keyboardAxis(session.axes[0], 1400, false); }

    static void mouse(QObject* pane, QEvent::Type type, QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, at, button, type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          modifiers);
        QCoreApplication::sendEvent(pane, &event);
    }
    // Front-part points of C4 and D4 on the 1400-pixel keyboard.
    const QPointF c4{570, 90}, d4{590, 90};
};

template <typename Pane>
void prepare(Pane& pane);
template <>
void prepare(Keyboard& pane)
{
    pane.setGeometry(QRect(0, 0, 1401, 101));
    pane.paintBitmap();
}
template <>
void prepare(KeyboardView& pane)
{
    pane.setGeometry(QRect(0, 0, 1400, 100));
    pane.paintBitmap();
}

template <typename Pane>
struct KeyboardPaneTest : PaneFixture
{
};
using PaneTypes = ::testing::Types<Keyboard, KeyboardView>;
TYPED_TEST_SUITE(KeyboardPaneTest, PaneTypes);

TYPED_TEST(KeyboardPaneTest, DragFromC4ToD4ChangesTheSoundingNote)
{
    TypeParam pane(&this->session, 0, nullptr, 7);
    prepare(pane);
    this->mouse(&pane, QEvent::MouseButtonPress, this->c4);
    this->mouse(&pane, QEvent::MouseMove, this->d4);
    this->mouse(&pane, QEvent::MouseMove, this->c4);
    this->mouse(&pane, QEvent::MouseButtonRelease, this->c4);
    // The player hears each new key alone; the old key leaves silently with the next list.
    const std::vector<std::vector<int>> expected = {{48}, {50}, {48}, {}};
    EXPECT_EQ(this->session.player.lists, expected);
    EXPECT_TRUE(this->session.tones.tonesOf(nullptr, 0).empty());
}

TYPED_TEST(KeyboardPaneTest, CtrlClickTogglesSelectionWithoutSounding)
{
    TypeParam pane(&this->session, 0, nullptr, 7);
    prepare(pane);
    this->mouse(&pane, QEvent::MouseButtonPress, this->c4, Qt::ControlModifier);
    this->mouse(&pane, QEvent::MouseButtonRelease, this->c4, Qt::ControlModifier);
    ASSERT_EQ(this->session.owner.tones[0].size(), 1u);
    EXPECT_EQ(this->session.owner.tones[0][0], keyTone(48));
    this->mouse(&pane, QEvent::MouseButtonPress, this->c4, Qt::ControlModifier);
    this->mouse(&pane, QEvent::MouseButtonRelease, this->c4, Qt::ControlModifier);
    EXPECT_TRUE(this->session.owner.tones[0].empty());
    EXPECT_TRUE(this->session.player.lists.empty());
}

TEST_F(PaneFixture, KeyboardStopsTheLowestNoteWhenTheDragLeavesTheKeys)
{
    Keyboard pane(&session, 0, nullptr, 7);
    prepare(pane);
    pane.mousePressed(Qt::NoModifier, {5, 90});
    pane.mouseMoved({5, 200});
    const std::vector<std::vector<int>> expected = {{0}, {}};
    EXPECT_EQ(session.player.lists, expected);
    EXPECT_EQ(pane.pressedKey, -1);
}

TEST_F(PaneFixture, KeyboardPaintsSoundingAndSelectedKeys)
{
    Keyboard pane(&session, 0, nullptr, 7);
    pane.setGeometry(QRect(0, 0, 1401, 101));
    session.tones.addTone(nullptr, 2, keyTone(50), true);  // D4 sounding on channel 2
    session.owner.tones[1] = {keyTone(52)};                // E4 selected
    ASSERT_TRUE(pane.paintBitmap());
    dumpViewImage(pane.image, "keyboard-painted");
    EXPECT_EQ(QColor(pane.image.pixel(590, 90)), tableQColor(2));
    EXPECT_EQ(QColor(pane.image.pixel(610, 90)), tableQColor(1));
    EXPECT_EQ(QColor(pane.image.pixel(630, 90)), tableQColor(84));
    EXPECT_EQ(QColor(pane.image.pixel(578, 20)), tableQColor(85));
    EXPECT_EQ(QColor(pane.image.pixel(5, 90)), tableQColor(84));
}

TEST_F(PaneFixture, AKeyFromAMidiKeyboardLightsOnThePane)
{
    Keyboard pane(&session, 0, nullptr, 7);
    pane.setGeometry(QRect(0, 0, 1401, 101));
    ASSERT_TRUE(pane.paintBitmap());
    EXPECT_FALSE(pane.paintBitmap());  // nothing changed
    const QRgb before = pane.image.pixel(590, 90);
    MidiInputRelay::applyMessage(session.tones, 0x90, 62, 100);  // MIDI note 62: D4
    ASSERT_TRUE(pane.paintBitmap());
    EXPECT_EQ(QColor(pane.image.pixel(590, 90)), tableQColor(2));
    MidiInputRelay::applyMessage(session.tones, 0x80, 62, 0);
    ASSERT_TRUE(pane.paintBitmap());
    EXPECT_EQ(pane.image.pixel(590, 90), before);
}

TEST_F(PaneFixture, KeyboardViewMarksNothingWhenNothingSounds)
{
    KeyboardView pane(&session, 0, nullptr, 7);
    prepare(pane);
    EXPECT_FALSE(pane.buildMarks());
    EXPECT_TRUE(pane.sink.vertices().empty());

    // A sounding black key also redraws its white neighbour below it (back and front part).
    session.tones.addTone(nullptr, 0, keyTone(49), true);
    EXPECT_TRUE(pane.buildMarks());
    EXPECT_EQ(pane.sink.vertices().size(), 3u * 4u);
    // A selected white key alone: its two parts.
    session.tones.clearTones(0, true);
    session.owner.tones[0] = {keyTone(50)};
    EXPECT_TRUE(pane.buildMarks());
    EXPECT_EQ(pane.sink.vertices().size(), 2u * 4u);
}

} // namespace
