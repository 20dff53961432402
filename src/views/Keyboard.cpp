/*
 * Two piano panes laid along a frequency axis: Keyboard paints its keys as polygons, while
 * KeyboardView paints a rendered keyboard image and lays textured marks for active notes over it
 * in OpenGL. Both filter their own mouse events and turn presses, drags and releases into calls on
 * the tone dispatcher; what gets highlighted is read back from the dispatcher and from the
 * session's tone selection owner. The work is cached behind flags: imageValid guards the bitmap,
 * layoutValid the polygon keys and textureReady the mark atlas. A change has to clear the flag of
 * whatever depends on it, or the pane goes on showing the old state.
 */
#include "views/Keyboard.h"

#include "options-gui/BrisantoGraphOptions.h"
#include "options/ColorTable.h"
#include "options-gui/QColorForms.h"
#include "options-gui/FontTable.h"
#include "options/FrequencyConverter.h"
#include "options/LinLogConverter.h"
#include "render/ContextMenuKinds.h"
#include "views/ViewSession.h"
#include "widgets/CursorManager.h"

#include "render/MultiOpenGLMdiParentWindow.h"
#include "render/ShaderProgramCache.h"

#include <QContextMenuEvent>
#include <QOpenGLFunctions>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

SelectedTone keyTone(int note)
{
    return SelectedTone::fromNote(note, note);
}

// Rebuilds the state from zero, so a note that has ended leaves nothing behind. Bit 1 stands for a
// tone reported by the dispatcher, bit 2 for one in the owner's two lists; they are ORed, so a
// note found in both ends as 3. Notes outside 0 to noteCount - 1 are dropped. Either pointer may
// be null and then contributes nothing.
void ActiveNotes::collect(const ToneDispatcher* dispatcher, const ToneSelectionOwner* owner, std::vector<uint32_t>& state,
                          int noteCount)
{
    state.assign(static_cast<size_t>(noteCount), 0u);
    auto mark = [&](const ToneList& tones, uint32_t bit) {
        for (const SelectedTone& tone : tones)
            if (tone.note >= 0 && tone.note < noteCount)
                state[static_cast<size_t>(tone.note)] |= bit;
    };
    if (owner)
        for (int list = 0; list < 2; ++list)
            mark(owner->tones[static_cast<size_t>(list)], 2u);
    if (dispatcher) {
        // List 0 is asked for on behalf of the owner, lists 1 and 2 without one.
        // Keyboard::paintBitmap makes the same queries, so both panes show the same tones as
        // playing.
        mark(dispatcher->tonesOf(owner, 0), 1u);
        for (int channel = 1; channel < 3; ++channel)
            mark(dispatcher->tonesOf(nullptr, channel), 1u);
    }
}

namespace KeyboardPaneDetail {

// The fraction of the key length a black key reaches down. The cut-outs of the white keys use the
// same value, so the outlines meet without a gap or an overlap.
constexpr double BlackDepth = 0.618034;

bool isBlack(int note)
{
    // The second modulo keeps negative notes in 0 to 11, since % takes the sign of the dividend in
    // C++: -2 gives -2, then 10, which is black.
    const int pc = ((note % 12) + 12) % 12;
    return pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
}

// Mouse events of a pane that filters its own events; false for everything else.
bool mouseEvent(QEvent* event, QMouseEvent*& mouse)
{
    // The pointer is written only when the answer is true, so callers must not read it after
    // false.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
        mouse = static_cast<QMouseEvent*>(event);
        return true;
    default:
        return false;
    }
}

} // namespace KeyboardPaneDetail

namespace KPD = KeyboardPaneDetail;

// ----- keys ----------------------------------------------------------------------------------

Keyboard::PianoKey::PianoKey(const FrequencyConverter& f, const LinLogConverter& a, int orientation, int keyNumber,
                             int keyLength)
    : frequencies(f)
    , key(keyNumber)
    , axis_(a)
    , orientation_(orientation)
    , keyLength_(keyLength)
    , gridStart_(f.keyGridPosition(keyNumber))
{
    // These are only the resting colours; draw() replaces them while the key is playing, selected
    // or marked.
    fill = tableQColor(KPD::isBlack(keyNumber) ? 85 : 84);
    showLabel = !KPD::isBlack(keyNumber);
    label = f.noteName(keyNumber);
}

Keyboard::PianoKey::~PianoKey() = default;

// Turns a shape in key units into pixels. Along the axis a unit is one step of the note grid,
// counted from the key's own start (4 for a white key, 2 for a black one); across it, 0 to 1 spans
// the key length. Every corner goes through the axis separately, so keys stretch and shrink with
// its scaling. An orientation other than 0 or 1 leaves the key without a new layout.
void Keyboard::PianoKey::layOut(const Shape& shape)
{
    if (orientation_ != 0 && orientation_ != 1)
        return;
    const bool vert = orientation_ == 1;
    const double k = keyLength_;
    // The cast drops any fraction, so shapes must use whole units along the axis. The flipped
    // lookup serves the vertical keyboard.
    auto along = [&](double units) {
        const int g = gridStart_ + static_cast<int>(units);
        return vert ? frequencies.noteBoundaryPositionFlipped(g, axis_) : frequencies.noteBoundaryPosition(g, axis_);
    };
    auto point = [&](double a, double c) { return vert ? QPointF(c * k, along(a)) : QPointF(along(a), c * k); };
    vertexCount = shape.points;
    for (int i = 0; i < shape.points; ++i)
        polygon[static_cast<size_t>(i)] = point(shape.along[i], shape.across[i]);
    hitRectCount = shape.rects;
    // A flipped axis can put the second corner before the first. Normalizing restores left <=
    // right and top <= bottom, which contains() relies on.
    for (int i = 0; i < shape.rects; ++i)
        hitRects[static_cast<size_t>(i)] = QRectF(point(shape.rectAlong[i][0], shape.rectAcross[i][0]),
                                                  point(shape.rectAlong[i][1], shape.rectAcross[i][1]))
                                               .normalized();
    // The label is centred at 2 of the 4 units and 0.8 of the length, in the wide part of a white
    // key beyond the black ones, which end at about 0.62. The room for the text is the 4-unit span
    // by the key length, swapped when the keyboard is vertical.
    if (shape.labelled) {
        const QPointF centre = point(2, 0.8);
        labelX = centre.x();
        labelY = centre.y();
        const int width = static_cast<int>(std::fabs(along(4) - along(0)));
        labelWidth = vert ? keyLength_ : width;
        labelHeight = vert ? width : keyLength_;
    }
}

// All four edges count as inside, so a point on a shared border belongs to both neighbours;
// keyIndexAt() settles which one gets it.
bool Keyboard::PianoKey::contains(const QPointF& point) const
{
    for (int i = 0; i < hitRectCount; ++i) {
        const QRectF& r = hitRects[static_cast<size_t>(i)];
        if (point.x() >= r.left() && point.x() <= r.right() && point.y() >= r.top() && point.y() <= r.bottom())
            return true;
    }
    return false;
}

// Playing takes precedence over selected or marked, which share one colour. A key that was never
// laid out has no vertices and is skipped.
void Keyboard::PianoKey::draw(QPainter& painter, const QFontMetrics& metrics) const
{
    if (vertexCount == 0)
        return;
    QColor brush = fill;
    if (playing)
        brush = tableQColor(2);
    else if (selected || marked)
        brush = tableQColor(1);
    painter.setBrush(brush);
    // The outline needs a black pen, but the label uses the pen the caller set, so that one is
    // saved and put back before the text.
    const QPen textPen = painter.pen();
    painter.setPen(Qt::black);
    painter.drawPolygon(polygon.data(), vertexCount, Qt::OddEvenFill);
    painter.setPen(textPen);
    // A coordinate of exactly zero is taken to mean that no label position was set.
    if (!showLabel || labelX == 0.0 || labelY == 0.0)
        return;
    const QRect bounds = metrics.boundingRect(label);
    const int w = bounds.width(), h = bounds.height();
    // Two pixels of margin are required in both directions: a text 14 wide needs a labelWidth of
    // at least 16. With hideKeysThatDontFit at 0 the text is drawn regardless. drawText() takes
    // the left end of the baseline, hence the offsets from the centre.
    const bool fits = w <= labelWidth - 2 && h <= labelHeight - 2;
    if (fits || Options::BrisantoGraphOptions::current().hideKeysThatDontFit == 0)
        painter.drawText(QPointF(labelX - w / 2.0 + 0.5, labelY + h / 2.0 - 3.0), label);
}

// A plain rectangle 2 units wide that stops at BlackDepth, without a label.
Keyboard::BlackKey::BlackKey(const FrequencyConverter& f, const LinLogConverter& a, int o, int key, int length)
    : PianoKey(f, a, o, key, length)
{
    const double b = KPD::BlackDepth;
    layOut({4, {0, 0, 2, 2}, {0, b, b, 0}, 1, {{0, 2}}, {{0, b}}, false});
}

// No cut-out on either side, for a white key at an end of the range whose only black neighbour
// would lie outside it.
Keyboard::FullWhiteKey::FullWhiteKey(const FrequencyConverter& f, const LinLogConverter& a, int o, int key, int length)
    : PianoKey(f, a, o, key, length)
{
    layOut({4, {0, 0, 4, 4}, {0, 1, 1, 0}, 1, {{0, 4}}, {{0, 1}}, true});
}

// The strip from 3 to 4 units is cut away down to BlackDepth for the black key above. The two hit
// rectangles follow the outline: 0 to 3 in the narrow part, 0 to 4 in the wide part.
Keyboard::LeftWhiteKey::LeftWhiteKey(const FrequencyConverter& f, const LinLogConverter& a, int o, int key, int length)
    : PianoKey(f, a, o, key, length)
{
    const double b = KPD::BlackDepth;
    layOut({6, {0, 0, 4, 4, 3, 3}, {0, 1, 1, b, b, 0}, 2, {{0, 3}, {0, 4}}, {{0, b}, {b, 1}}, true});
}

// The mirror case: units 0 to 1 are cut away for the black key below. Here the hit area is split
// lengthwise, with 0 to 1 only beyond BlackDepth and 1 to 4 over the full length.
Keyboard::RightWhiteKey::RightWhiteKey(const FrequencyConverter& f, const LinLogConverter& a, int o, int key, int length)
    : PianoKey(f, a, o, key, length)
{
    const double b = KPD::BlackDepth;
    layOut({6, {4, 4, 0, 0, 1, 1}, {0, 1, 1, b, b, 0}, 2, {{0, 1}, {1, 4}}, {{b, 1}, {0, 1}}, true});
}

// Cut away on both sides, so only units 1 to 3 remain beside the black keys.
Keyboard::MiddleWhiteKey::MiddleWhiteKey(const FrequencyConverter& f, const LinLogConverter& a, int o, int key, int length)
    : PianoKey(f, a, o, key, length)
{
    const double b = KPD::BlackDepth;
    layOut({8, {0, 0, 1, 1, 3, 3, 4, 4}, {1, b, b, 0, 0, b, b, 1}, 2, {{1, 3}, {0, 4}}, {{0, b}, {b, 1}}, true});
}

// Picks the outline by which black neighbours exist inside the range. E and B (4, 11) have one
// only below, C and F (0, 5) only above, and D, G and A on both sides. At the ends the outer
// neighbour is missing: with the range 0 to 120, note 0 is a C with a black key above and becomes
// a LeftWhiteKey, while note 120 is a C with nothing above and becomes a FullWhiteKey. Notes must
// not be negative, as pc is a plain remainder.
std::unique_ptr<Keyboard::PianoKey> Keyboard::makeKey(const FrequencyConverter& f, const LinLogConverter& a, bool vert,
                                                      int note, int firstNote, int lastNote, int length)
{
    const int o = vert ? 1 : 0;
    const int pc = note % 12;
    if (KPD::isBlack(note))
        return std::make_unique<BlackKey>(f, a, o, note, length);
    if (note == firstNote)
        return (pc == 4 || pc == 11) ? std::unique_ptr<PianoKey>(std::make_unique<FullWhiteKey>(f, a, o, note, length))
                                     : std::make_unique<LeftWhiteKey>(f, a, o, note, length);
    if (note == lastNote)
        return (pc == 0 || pc == 5) ? std::unique_ptr<PianoKey>(std::make_unique<FullWhiteKey>(f, a, o, note, length))
                                    : std::make_unique<RightWhiteKey>(f, a, o, note, length);
    switch (pc) {
    case 0:
    case 5:
        return std::make_unique<LeftWhiteKey>(f, a, o, note, length);
    case 4:
    case 11:
        return std::make_unique<RightWhiteKey>(f, a, o, note, length);
    default:
        return std::make_unique<MiddleWhiteKey>(f, a, o, note, length);
    }
}

// ----- Keyboard ------------------------------------------------------------------------------

Keyboard::Keyboard(ViewSession* viewSession, int converterIndex, MultiOpenGLWindow* host, int id)
    : OpenGLBitmapChildWindow(host, id)
    , MidiInputSource(viewSession ? viewSession->toneDispatcher() : nullptr,
                      viewSession ? viewSession->toneSelectionOwner() : nullptr)
    , session(viewSession)
    , converter(FrequencyConverter::instance())
    , linLog(viewSession ? viewSession->frequencyAxis(converterIndex) : nullptr)
{
    // The pane is its own event filter, which is why eventFilter() compares the watched object
    // with this.
    installEventFilter(this);
}

Keyboard::~Keyboard() = default;

ToneDispatcher* Keyboard::dispatcher() const
{
    return toneDispatcher();
}

// Keys hold pixel positions for the old size, so they are rebuilt at the next paint or press
// rather than here.
void Keyboard::setGeometry(const QRect& rect)
{
    OpenGLBitmapChildWindow::setGeometry(rect);
    layoutValid = false;
}

// Recreates the keys from the current axis and pane size. linLog must not be null, which both
// callers check first. Keys are stored in rising note order without gaps, so a key's index is its
// note minus firstNote; painting and mouse handling depend on that.
void Keyboard::layOutKeys()
{
    vertical = linLog->flipped();
    axisLength = vertical ? localRect.bottom() : localRect.right();
    keyLength = vertical ? localRect.right() : localRect.bottom();
    firstNote = 0;
    lastNote = 120;
    keys.clear();
    keys.reserve(static_cast<size_t>(lastNote - firstNote + 1));
    for (int note = firstNote; note <= lastNote; ++note)
        keys.push_back(makeKey(converter, *linLog, vertical, note, firstNote, lastNote, keyLength));
    layoutValid = true;
}

// Answers true only when the image was redrawn; an up-to-date image, a missing one or a missing
// axis gives false.
bool Keyboard::paintBitmap()
{
    if (imageValid)
        return false;
    if (image.isNull() || !linLog)
        return false;
    if (!layoutValid)
        layOutKeys();
    image.fill(QColor(50, 50, 50));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font;
    fontTableEntry(2).fillFont(font, 1.0, false);
    painter.setFont(font);
    painter.setPen(tableQColor(86));
    // The flags are derived afresh from the tone lists at each repaint, so a key whose tone has
    // gone returns to its resting colour. This also wipes the selected flag set by mousePressed();
    // from then on the lists decide through marked.
    for (auto& k : keys)
        k->playing = k->selected = k->marked = false;
    // The member pointer lets one loop set either flag. Tones outside the keyboard's range are
    // ignored.
    auto flag = [&](const ToneList& tones, bool PianoKey::*member) {
        for (const SelectedTone& tone : tones) {
            const int index = tone.note - firstNote;
            if (index >= 0 && index < static_cast<int>(keys.size()))
                keys[static_cast<size_t>(index)].get()->*member = true;
        }
    };
    const ToneSelectionOwner* owner = session ? session->toneSelectionOwner() : nullptr;
    if (owner) {
        flag(owner->tones[0], &PianoKey::marked);
        flag(owner->tones[1], &PianoKey::marked);
    }
    if (const ToneDispatcher* d = dispatcher()) {
        flag(d->tonesOf(owner, 0), &PianoKey::playing);
        for (int channel = 1; channel < 3; ++channel)
            flag(d->tonesOf(nullptr, channel), &PianoKey::playing);
    }
    const QFontMetrics metrics(font);
    for (const auto& k : keys)
        k->draw(painter, metrics);
    imageValid = true;
    return true;
}

// The menu position is handed on relative to the pane's own top-left corner.
void Keyboard::contextMenu(QContextMenuEvent* event)
{
    if (session)
        session->showContextMenu(ContextMenuPiano, event->pos() - geometry.topLeft(), this);
}

// The arguments are not needed, since paintBitmap() reads the tone lists anew. Clearing imageValid
// is what stops it from returning early.
void Keyboard::tonesChanged(ToneSelectionOwner*, int, int)
{
    // The pressed keys are drawn in this pane alone: the rest of the window need not be redrawn
    // at every new note of the sound.
    imageValid = false;
    OpenGLChildWindow::invalidateOwnArea();
}

// The axis determines where the key edges fall, so new colours alone would not do: the polygons
// have to be laid out again.
void Keyboard::axisChanged()
{
    layoutValid = false;
    invalidate();
}

// The lowest matching index wins, so a point on a shared border goes to the lower note. -1 means
// no key is there.
int Keyboard::keyIndexAt(const QPointF& point) const
{
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i]->contains(point))
            return static_cast<int>(i);
    return -1;
}

// A press off the keys is ignored altogether, so a drag can only begin on a key. With Control the
// note is toggled in selection list 0; otherwise it starts sounding.
void Keyboard::mousePressed(Qt::KeyboardModifiers modifiers, const QPointF& point)
{
    if (mouseIsPressed)
        return;
    // A press can arrive after a resize or an axis change but before the next paint; without this
    // it would be tested against outdated keys.
    if (!layoutValid && linLog)
        layOutKeys();
    const int k = keyIndexAt(point);
    if (k < 0)
        return;
    mouseIsPressed = true;
    pressedKey = pressStartKey = k;
    PianoKey& key = *keys[static_cast<size_t>(k)];
    if (ToneDispatcher* d = dispatcher()) {
        if (modifiers & Qt::ControlModifier) {
            // The selection lives in the session's lists; the key's flag is only its picture.
            const SelectedTone tone = keyTone(key.key);
            const ToneSelectionOwner* owner = session ? session->toneSelectionOwner() : nullptr;
            // Asks the owner's list because painting clears the flag. Without an owner the key
            // counts as unselected, so the click selects it.
            key.selected = !(owner && containsTone(owner->tones[0], tone));
            d->selectTone(this, 0, tone, key.selected, false);
        } else {
            d->addTone(this, 0, keyTone(key.key), true);
        }
    }
    invalidate();
}

// Ends the key last held, not the one under the pointer, so the release position does not matter.
// After a drag off the keys pressedKey is already -1 and no tone is left to remove.
void Keyboard::mouseReleased(const QPointF& point)
{
    (void)point;
    if (!mouseIsPressed)
        return;
    mouseIsPressed = false;
    if (pressedKey >= 0) {
        if (ToneDispatcher* d = dispatcher())
            d->removeTone(this, 0, keyTone(pressedKey + firstNote), true);
        pressedKey = -1;
    }
    invalidate();
}

// While the button is held, the tone follows the pointer from key to key. Leaving the keys ends
// the tone but keeps the press, so coming back starts the key found there.
void Keyboard::mouseMoved(const QPointF& point)
{
    CursorManager::setCursor(10);
    if (!mouseIsPressed)
        return;
    ToneDispatcher* d = dispatcher();
    const int k = keyIndexAt(point);
    if (k >= 0 && k != pressedKey) {
        // The last argument is false here, where a new tone is added right after, and true where
        // the removal stands alone.
        if (d && pressedKey >= 0)
            d->removeTone(this, 0, keyTone(pressedKey + firstNote), false);
        pressedKey = k;
        if (d)
            d->addTone(this, 0, keyTone(k + firstNote), true);
        invalidate();
    } else if (k < 0 && pressedKey >= 0) {
        if (d)
            d->removeTone(this, 0, keyTone(pressedKey + firstNote), true);
        pressedKey = -1;
        invalidate();
    }
}

// Moves are consumed whatever button is held, presses and releases only for the left button; other
// buttons return false and go on to normal handling.
bool Keyboard::eventFilter(QObject* watched, QEvent* event)
{
    QMouseEvent* mouse = nullptr;
    if (watched != this || !KPD::mouseEvent(event, mouse))
        return OpenGLBitmapChildWindow::eventFilter(watched, event);
    if (event->type() == QEvent::MouseMove) {
        mouseMoved(mouse->position());
        return true;
    }
    if (mouse->button() != Qt::LeftButton)
        return false;
    if (event->type() == QEvent::MouseButtonPress)
        mousePressed(mouse->modifiers(), mouse->position());
    else
        mouseReleased(mouse->position());
    return true;
}

// ----- KeyboardView --------------------------------------------------------------------------

KeyboardView::KeyboardView(ViewSession* viewSession, int converterIndex, MultiOpenGLWindow* host, int id)
    : OpenGLBitmapChildWindow(host, id)
    , MidiInputSource(viewSession ? viewSession->toneDispatcher() : nullptr,
                      viewSession ? viewSession->toneSelectionOwner() : nullptr)
    , session(viewSession)
{
    // The renderer takes the axis by reference and cannot be given null. This static outlives the
    // views that fall back on it.
    static LinLogConverter noAxis;
    LinLogConverter* axis = viewSession ? viewSession->frequencyAxis(converterIndex) : nullptr;
    renderer = std::make_unique<PianoKeyboardRenderer>(FrequencyConverter::instance(), axis ? *axis : noAxis);
    installEventFilter(this);
}

KeyboardView::~KeyboardView() = default;

ToneDispatcher* KeyboardView::dispatcher() const
{
    return toneDispatcher();
}

// Orientation comes first, then the images if none are loaded, then rendering. The visible range
// is read only after rendering and is raised to 0 if negative; buildMarks() limits its loops to
// it.
bool KeyboardView::paintBitmap()
{
    if (imageValid || image.isNull())
        return false;
    renderer->updateOrientation();
    if (renderer->images.base.isNull())
        renderer->loadImages();
    renderer->render(image.width(), image.height(), 1.0);
    int first = 0, last = 0;
    renderer->visibleKeyRange(&first, &last);
    firstVisibleKey = std::max(0, first);
    lastVisibleKey = std::max(0, last);
    imageValid = true;
    // The atlas belongs to the previous rendering, so paintGL() has to build and upload it again.
    textureReady = false;
    sink.setViewportSize(image.width(), image.height());
    QPainter painter(&image);
    const QImage& keysImage = renderer->baseLayer();
    if (!keysImage.isNull())
        painter.drawImage(QRect(QPoint(0, 0), image.size()), keysImage, QRectF(0, 0, keysImage.width(), keysImage.height()));
    return true;
}

// Copies a key from one cell of the atlas to its place in the pane. Cells lie side by side for a
// vertical keyboard and stacked for a horizontal one, one pane width or height apart: with a
// vertical pane 80 wide, cell 2 is read 160 pixels to the right of the target.
void KeyboardView::addKey(int note, int cell, int shrink)
{
    QRect back, front;
    bool white = false;
    renderer->keyRects(note, &back, &front, &white);
    const bool vert = renderer->isVertical();
    const int slot = vert ? image.width() : image.height();
    auto add = [&](QRect r) {
        // A shrink of 2 takes one pixel off every side. The source is derived from the reduced
        // rectangle, so picture and target stay aligned.
        if (shrink)
            r = QRect(r.x() + shrink / 2, r.y() + shrink / 2, r.width() - shrink, r.height() - shrink);
        if (r.width() <= 0 || r.height() <= 0)
            return;
        const QRect source = r.translated(vert ? cell * slot : 0, vert ? 0 : cell * slot);
        sink.addTexturedRect(r, source);
    };
    add(back);
    if (white)
        add(front);
}

// Refreshes keyState from the tone lists, then collects the textured rectangles. White keys go in
// first so that the marks of black keys come after them. A state of exactly 2, selected but not
// playing, uses cell 2; a playing note uses cell 0 if white and 1 if black. False means there is
// nothing to draw.
bool KeyboardView::buildMarks()
{
    ActiveNotes::collect(dispatcher(), session ? session->toneSelectionOwner() : nullptr, stateScratch_, NoteCount);
    bool any = false;
    for (int n = 0; n < NoteCount; ++n) {
        keyState[static_cast<size_t>(n)] = stateScratch_[static_cast<size_t>(n)];
        any = any || keyState[static_cast<size_t>(n)] != 0;
    }
    sink.clear();
    if (!any)
        return false;
    const int first = std::max(0, firstVisibleKey), last = std::min(NoteCount - 1, lastVisibleKey);
    for (int n = first; n <= last; ++n) {
        const uint32_t s = keyState[static_cast<size_t>(n)];
        if (s == 0 || KPD::isBlack(n))
            continue;
        addKey(n, s == 2 ? 2 : 0, 0);
    }
    // Next to a playing black key one adjacent white key is added again, slightly reduced, with a
    // cell that depends on its own state. In a horizontal pane with only note 61 playing, 61 gets
    // cell 1 and then 60 gets cell 1 as well; were 60 selected, it would get cell 4.
    const int neighbourStep = renderer->isVertical() ? 1 : -1;
    for (int n = first; n <= last; ++n) {
        const uint32_t s = keyState[static_cast<size_t>(n)];
        if (s == 0 || !KPD::isBlack(n))
            continue;
        if (s == 2) {
            addKey(n, 2, 0);
            continue;
        }
        addKey(n, 1, 0);
        const int neighbour = n + neighbourStep;
        if (neighbour < first || neighbour > last)
            continue;
        const uint32_t ns = keyState[static_cast<size_t>(neighbour)];
        addKey(neighbour, ns == 0 ? 1 : (ns == 2 ? 4 : 0), 2);
    }
    sink.buildIndicesForAll();
    return !sink.indices().empty();
}

// Needs the parent window's shader programs, so the sink is set up on the first paint that has a
// host, and tried again later if that fails. The atlas is uploaded only after textureReady was
// cleared, but the marks are rebuilt at every paint.
void KeyboardView::paintGL()
{
    if (!guardedHost || !guardedHost->parentWindow)
        return;
    if (!sinkReady)
        sinkReady = sink.initialize(guardedHost->parentWindow->programCache);
    if (!sinkReady)
        return;
    if (!textureReady) {
        const QImage atlas = renderer->buildAtlas();
        if (atlas.isNull())
            return;
        sink.setImage(atlas, true, false);
        atlasExtent = renderer->isVertical() ? atlas.width() : atlas.height();
        textureReady = true;
    }
    if (!buildMarks())
        return;
    sink.bind(false, true);
    sink.uploadVertices();
    sink.uploadIndices();
    // The null pointer means offset 0 in the bound index buffer, so the indices must be uploaded
    // first, and as 16-bit values.
    glFunctions()->glDrawElements(GL_TRIANGLES, static_cast<int>(sink.indices().size()), GL_UNSIGNED_SHORT, nullptr);
    sink.release();
}

void KeyboardView::contextMenu(QContextMenuEvent* event)
{
    if (session)
        session->showContextMenu(ContextMenuPiano, event->pos() - geometry.topLeft(), this);
}

void KeyboardView::customUIChanged()
{
    renderer->applyCustomUI();
    invalidate();
}

// The bitmap shows the keys without marks, so unlike in Keyboard it stays valid; paintGL()
// collects the notes again by itself.
void KeyboardView::tonesChanged(ToneSelectionOwner*, int, int)
{
    OpenGLChildWindow::invalidateOwnArea();
}

// addKey() reads the atlas at the keys' positions in the pane, so an atlas made for the old axis
// would no longer match.
void KeyboardView::axisChanged()
{
    textureReady = false;
    invalidate();
}

// Key hit tests use the renderer's pixels: at a pixelRatio of 2, the point (10, 20) becomes (20,
// 40).
QPointF KeyboardView::devicePoint(const QPointF& point) const
{
    return point * renderer->pixelRatio;
}

// Unlike in Keyboard, a press off the keys still counts as held, so dragging onto a key then
// starts its tone. noteClicked is sent for a plain press only, not for a Control click or a drag.
void KeyboardView::mousePressed(Qt::KeyboardModifiers modifiers, const QPointF& point)
{
    if (mouseIsPressed)
        return;
    mouseIsPressed = true;
    const QPointF p = devicePoint(point);
    const int k = renderer->keyAt(p.x(), p.y(), nullptr, nullptr, nullptr, true);
    if (k >= 0 && k < NoteCount) {
        ToneDispatcher* d = dispatcher();
        uint32_t& state = keyState[static_cast<size_t>(k)];
        if (modifiers & Qt::ControlModifier) {
            const bool wasSelected = (state & 2u) != 0;
            // Flips only the selection bit: a playing and selected note goes from 3 to 1. The next
            // buildMarks() overwrites this with what the lists say.
            state ^= 2u;
            if (d)
                d->selectTone(this, 0, keyTone(k), !wasSelected, false);
        } else if (k != pressedKey) {
            if (d)
                d->addTone(this, 0, keyTone(k), true);
            emit noteClicked(static_cast<uint8_t>(k));
        }
    }
    pressedKey = k;
    invalidate();
}

// Leaving the keys changes nothing here: the last tone sounds on until another key is reached or
// the button is released.
void KeyboardView::mouseMoved(const QPointF& point)
{
    CursorManager::setCursor(10);
    if (!mouseIsPressed)
        return;
    const QPointF p = devicePoint(point);
    const int k = renderer->keyAt(p.x(), p.y(), nullptr, nullptr, nullptr, true);
    if (k < 0 || k >= NoteCount || k == pressedKey)
        return;
    ToneDispatcher* d = dispatcher();
    if (d && pressedKey >= 0)
        d->removeTone(this, 0, keyTone(pressedKey), false);
    pressedKey = k;
    if (d)
        d->addTone(this, 0, keyTone(k), true);
    invalidate();
}

// pressedKey follows the drag, so this ends the tone of the key reached last.
void KeyboardView::mouseReleased(const QPointF& point)
{
    (void)point;
    if (!mouseIsPressed)
        return;
    mouseIsPressed = false;
    if (pressedKey >= 0) {
        if (ToneDispatcher* d = dispatcher())
            d->removeTone(this, 0, keyTone(pressedKey), true);
        pressedKey = -1;
    }
    invalidate();
}

bool KeyboardView::eventFilter(QObject* watched, QEvent* event)
{
    QMouseEvent* mouse = nullptr;
    if (watched != this || !KPD::mouseEvent(event, mouse))
        return OpenGLBitmapChildWindow::eventFilter(watched, event);
    if (event->type() == QEvent::MouseMove) {
        mouseMoved(mouse->position());
        return true;
    }
    if (mouse->button() != Qt::LeftButton)
        return false;
    if (event->type() == QEvent::MouseButtonPress)
        mousePressed(mouse->modifiers(), mouse->position());
    else
        mouseReleased(mouse->position());
    return true;
}
