/*
 * Draws voice ranges as coloured bars along a view's frequency axis, with an optional music staff
 * over them, and sounds a range's tone while the mouse button is held on it. paintBitmap runs
 * layout and then the drawing methods for the axis direction, keeping the result in an image until
 * it is invalidated; paintOverlay adds the sounding tones on top. Mouse events go to two states,
 * which ask rangeAt what lies under the pointer. rangeAt leaves its answer in hoverFrequency and
 * hoverRangeName, which the status bar and the play state read, so it must run before them. A
 * small toolbar appears on mouse movement and is hidden by two timers.
 */
#include "views/AmbitusView.h"

#include "engine/control/facade/UpdateLevels.h"
#include "foundation/ScreenScale.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/ColorTable.h"
#include "options-gui/QColorForms.h"
#include "options-gui/FontTable.h"
#include "options/FrequencyConverter.h"
#include "options/LinLogConverter.h"
#include "options-gui/ProgramObjects.h"
#include "options/SliderLine.h"
#include "options/VoiceRanges.h"
#include "render/ContextMenuKinds.h"
#include "views/MusicFont.h"
#include "views/StatusbarHost.h"
#include "views/ViewSession.h"
#include "views/document/DocumentMainWindow.h"
#include "widgets/CursorManager.h"
#include "widgets/HXSlider.h"
#include "widgets/TopLevelDialogStack.h"
#include "widgets/TopLevelWidgetContainer.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QDialog>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace AmbitusViewDetail {

const QString NoteHead = QString(QChar(0xDF));

// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3, where a plain cast would give 2 and
// -2.
int roundHalfAway(double v)
{
    return static_cast<int>(std::lround(v));
}

// Red sits in the lowest byte and blue in the third, so 0xff8000 gives red 0, green 128 and blue
// 255. The top byte is ignored and the result is opaque.
QColor packedColour(uint32_t c)
{
    return QColor(int(c & 0xff), int((c >> 8) & 0xff), int((c >> 16) & 0xff));
}

// The tone of a voice range under the pointer (id 0), with its nearest note and the bend to it.
SelectedTone toneAt(double frequency)
{
    return SelectedTone::fromFrequency(0, float(frequency));
}

// The program's voice-range profiles, or an empty list without the program-wide objects.
const AmbitusDataSchemaManager& programProfiles()
{
    if (ProgramObjects* objects = ProgramObjects::instance())
        return objects->ambitusProfiles;
    static const AmbitusDataSchemaManager none;
    return none;
}

// Null while there is no main window; the toolbar containers are then created without a parent.
QWidget* mainWidget()
{
    DocumentMainWindow* window = DocumentMainWindow::instance();
    return window ? window->mainWidget() : nullptr;
}

} // namespace AmbitusViewDetail

namespace AVD = AmbitusViewDetail;

// The session may be null. Converter, tone dispatcher and selection owner are then null too, which
// is why the methods below test them before use.
AmbitusView::AmbitusView(ViewSession* s, int converterIndex, MultiOpenGLWindow* host, int id)
    : OpenGLBitmapChildWindow(host, id)
    , MidiInputSource(s ? s->toneDispatcher() : nullptr, s ? s->toneSelectionOwner() : nullptr)
    , AmbitusProfileEditor(AVD::programProfiles(), true)
    , session(s)
    , converter(s ? s->frequencyAxis(converterIndex) : nullptr)
    , frequencies(FrequencyConverter::instance())
{
    registerMusicFont();
    // Both states are registered before the first setState, since states are entered by their id.
    controller.registerState(AmbitusViewStates::StateId::Wait, new AmbitusViewStates::AVWaitState(this));
    controller.registerState(AmbitusViewStates::StateId::PlayActiveRangeTone,
                             new AmbitusViewStates::AVPlayActiveRangeTone(this));
    controller.setState(AmbitusViewStates::StateId::Wait);

    QWidget* parent = AVD::mainWidget();
    // The toolbar containers belong to the main window and not to this pane. They therefore have
    // to be positioned, shown and hidden by hand whenever the pane changes.
    comboContainer = new TopLevelWidgetContainer(parent);
    comboContainer->setWidget(ownedCombo);
    comboContainer->hide();
    QObject::connect(ownedCombo.data(), &QComboBox::currentIndexChanged, this, &AmbitusView::OnCbnSelchangeScheme);
    sliderContainer = new TopLevelWidgetContainer(parent);
    slider = new HXSlider(nullptr);
    slider->setOrientation(Qt::Horizontal);
    // The slider's value is the background's share in the bar colours: at 0 a bar has its own
    // colour, at 255 that of the staff background.
    slider->setRange(0, 255);
    sliderContainer->setWidget(slider);
    sliderContainer->hide();
    QObject::connect(slider.data(), &QSlider::valueChanged, this, &AmbitusView::transparencySliderChanged);
    trackTimer.setInterval(kTrackIntervalMs);
    hideTimer.setInterval(kHideDelayMs);
    QObject::connect(&trackTimer, &QTimer::timeout, this, &AmbitusView::onTrackMouseTimer);
    QObject::connect(&hideTimer, &QTimer::timeout, this, &AmbitusView::onHideToolbarTimer);
    // pointerInside asks for the pointer position through this function object, so another source
    // can be put in its place.
    globalPointer = [] { return QCursor::pos(); };

    refreshControls();
    // Installed last, so that no mouse event reaches the states before the toolbar, timers and
    // colours exist.
    installEventFilter(&controller);
}

AmbitusView::~AmbitusView()
{
    // The combo lives in its container: the editor must not delete it a second time.
    delete comboContainer.data();
    delete sliderContainer.data();
}

void AmbitusView::refreshControls()
{
    // Done before the test for the combo, because painting needs the colours even when there are
    // no controls to refresh.
    readColours();
    if (!combo)
        return;
    fillSchemaCombo(false);
    const Options::AmbitusData* data = profile();
    // The slider belongs to the toolbar only while note lines are shown, since without them
    // paintBitmap ignores the transparency.
    if (sliderContainer && comboContainer)
        sliderContainer->setVisible(data && data->displayNoteLines && comboContainer->isVisible());
    if (slider) {
        // Without the blocker, setValue would run transparencySliderChanged, which writes the
        // option back and invalidates the pane. The tooltip texts are therefore set here as well.
        const QSignalBlocker blocker(slider.data());
        slider->setValue(Options::BrisantoGraphOptions::current().ambitusViewTransparency);
        const QString text = transparencyText(slider->value());
        slider->setToolTip(text);
        slider->setToolTipLabelText(text);
    }
}

void AmbitusView::showSchema(Options::AmbitusData& record)
{
    invalidate();
    if (ProgramObjects* objects = ProgramObjects::instance()) {
        // The list and the chosen record are stored before anybody is notified, because profile()
        // reads voiceRanges from there and a repaint would otherwise still use the previous
        // profile.
        objects->ambitusProfiles = manager;
        objects->voiceRanges = record;
    }
    if (EngineListenerLists* lists = EngineListenerLists::current())
        lists->notifyCustomUIChanged();
    if (session)
        session->requestEngineUpdate(EngineUpdateLevel::Layout);
}

void AmbitusView::onSchemaItemAdded(int row, const std::wstring& name, const Options::AmbitusData& record)
{
    (void)name;
    setItemDescription(row, record);
}

void AmbitusView::fillStatus(StatusRecord& record) const
{
    record = StatusRecord();
    // Written as a negated comparison so that NaN is also treated as no range under the pointer.
    // The record has been cleared by then, so no earlier text remains.
    if (!(hoverFrequency > 0.0))
        return;
    record.frequency = hoverFrequency;
    record.noteLabel =
        QString::fromStdWString(formatLineLabel(false, true, true, 0, float(hoverFrequency), false, -1, 0.0f));
    record.levelText = QString::fromStdWString(hoverRangeName);
}

void AmbitusView::resized(int width, int height)
{
    OpenGLBitmapChildWindow::resized(width, height);
    invalidate();
    // The toolbar lies in its own containers and does not move with the pane by itself.
    placeToolbar();
}

void AmbitusView::applicationDeactivated()
{
    // The pending delay is dropped because the toolbar goes at once.
    hideTimer.stop();
    hideToolbar();
}

void AmbitusView::placeToolbar()
{
    if (!comboContainer || !sliderContainer)
        return;
    const QPoint corner = mapToGlobal(QPoint(0, 0), false);
    // At most the pane's own width: if the scaled 150 comes to 225 pixels and the pane is 180
    // wide, the toolbar is 180 wide. The slider goes directly below the combo at the same width.
    const int width = std::min(geometry.width(), ScreenScale::instance().scaleXRounded(150));
    const int comboHeight = combo ? combo->sizeHint().height() : 0;
    comboContainer->setGeometry(corner.x(), corner.y(), width, comboHeight);
    sliderContainer->setGeometry(corner.x(), corner.y() + comboHeight, width, slider ? slider->sizeHint().height() : 0);
}

// Called on mouse movement while waiting, so it must cope with a toolbar that is already visible.
// It also decides afresh whether the slider belongs to it, as the profile may have changed since.
void AmbitusView::showToolbar()
{
    if (!comboContainer || !sliderContainer)
        return;
    placeToolbar();
    const Options::AmbitusData* data = profile();
    std::vector<TopLevelWidgetContainer*> shown{comboContainer.data()};
    if (data && data->displayNoteLines)
        shown.push_back(sliderContainer.data());
    for (TopLevelWidgetContainer* container : shown) {
        container->show();
        container->raise();
        // Under the program's floating tool windows, which stay on top.
        for (QDialog* dialog : TopLevelDialogStack::dialogs())
            container->stackUnder(dialog);
    }
    TopLevelDialogStack::raiseAll();
}

void AmbitusView::hideToolbar()
{
    if (comboContainer)
        comboContainer->hide();
    if (sliderContainer)
        sliderContainer->hide();
}

// Asks for the global position instead of relying on mouse events, which the pane does not get
// while the pointer is over the toolbar. Where the toolbar covers the pane, the pointer still
// counts as inside.
bool AmbitusView::pointerInside() const
{
    return localRect.contains(mapFromGlobal(globalPointer()));
}

void AmbitusView::pointerMoved(const QPoint& point)
{
    showToolbar();
    // Movement cancels a hide that is already counting down and restarts the polling that notices
    // when the pointer leaves.
    hideTimer.stop();
    trackTimer.start();
    // rangeAt also sets the hover fields, so it has to run before the status bar is refreshed on
    // the next line.
    CursorManager::setCursor(rangeAt(point));
    StatusbarHost::refreshFrom(this);
}

void AmbitusView::onTrackMouseTimer()
{
    if (pointerInside())
        return;
    // The pointer has left: polling ends and the hide delay takes over, so that crossing the edge
    // briefly does not make the toolbar flicker.
    trackTimer.stop();
    hideTimer.start();
}

void AmbitusView::onHideToolbarTimer()
{
    // The pointer came back during the delay. As trackTimer is stopped by now, this timer keeps
    // watching, one delay at a time, until the pointer is outside.
    if (pointerInside()) {
        hideTimer.start();
        return;
    }
    hideTimer.stop();
    hideToolbar();
}

// An override wins over the program's current voice ranges. The result is null when neither
// exists; paintBitmap tests for that, so the drawing methods it calls do not.
const Options::AmbitusData* AmbitusView::profile() const
{
    if (profileOverride)
        return profileOverride;
    ProgramObjects* objects = ProgramObjects::instance();
    return objects ? &objects->voiceRanges : nullptr;
}

void AmbitusView::readColours()
{
    staffBackgroundColour = ColorTable::color(34);
    staffFontColour = ColorTable::color(35);
    staffFontColour2 = ColorTable::color(36);
    QFont label;
    fontTableEntry(3).fillFont(label, 1.0, false);
    // Upper limit for the height of the range names; the drawing methods go below it when the bars
    // are thinner.
    labelFontHeight = QFontMetrics(label).height();
}

void AmbitusView::customUIChanged()
{
    refreshControls();
    invalidate();
}

void AmbitusView::tonesChanged(ToneSelectionOwner*, int, int)
{
    // The staff's notes are drawn in this pane alone.
    OpenGLChildWindow::invalidateOwnArea();
}

void AmbitusView::contextMenu(QContextMenuEvent* event)
{
    // The event position is relative to the host, so the pane's corner is subtracted to get a
    // position inside this pane.
    if (session)
        session->showContextMenu(ContextMenuStaffView, event->pos() - geometry.topLeft(), this);
}

// A flipped axis is one on which frequency runs along y. Drawing, hit testing and note placement
// all choose their direction by this.
bool AmbitusView::vertical() const
{
    return converter && converter->flipped();
}

double AmbitusView::pixelOf(double frequency) const
{
    return converter ? converter->toPixelExact(frequency) : 0.0;
}

QString AmbitusView::transparencyText(int value)
{
    // For example, 128 gives 50.2 and is shown as 50%, while 255 gives 100%.
    return tr("Transparency: %1%").arg(AVD::roundHalfAway(value * 100.0 / 255.0));
}

void AmbitusView::transparencySliderChanged(int value)
{
    // Kept in the shared options, from which paintBitmap takes it as alpha; invalidating the pane
    // makes the bars take on the new value.
    Options::BrisantoGraphOptions::current().ambitusViewTransparency = value;
    const QString text = transparencyText(value);
    if (slider) {
        slider->setToolTip(text);
        slider->setToolTipLabelText(text);
    }
    invalidate();
}

// Lists the centre's octaves across the axis. With centre 440 and an axis from 100 to 1000,
// halving goes 440, 220, 110 and stops as 110 is not above 200; doubling then yields 110, 220, 440
// and 880. axisMin must be above zero so that the halving stops at a positive value. A centre of
// zero is turned away first, since doubling it would never pass axisMax.
std::vector<double> AmbitusView::octaveCentres(double centre, double axisMin, double axisMax)
{
    std::vector<double> centres;
    if (centre <= 0.0)
        return centres;
    while (centre > 2.0 * axisMin)
        centre /= 2.0;
    for (double c = centre; c <= axisMax; c *= 2.0)
        centres.push_back(c);
    return centres;
}

bool AmbitusView::layout()
{
    // Stays false until fonts and widths are complete. The drawing code tests this flag, so after
    // an early return it does not use measurements from an earlier size.
    layoutValid = false;
    const auto& windowLayout = Options::BrisantoGraphOptions::current().windowLayout;
    const double ratio = ScreenScale::devicePixelRatio();
    staveDistancePx = int(windowLayout.staveDistance * ratio);
    double c = 0.0;
    if (vertical()) {
        // c is the distance between two neighbouring staff lines. Notes 52 and 55 are such lines
        // on a vertical axis; on a horizontal one, lines are two staff steps apart.
        c = std::fabs(noteX(52, 2) - noteX(55, 2));
    } else {
        c = 2.0 * staveDistancePx;
    }
    // Turns the line distance into a font size. A stave distance of 4 pixels gives c = 8, then 67
    // after the inner truncation, and 67 / 2.22 gives a size of 30. Zero is rejected because a
    // font's pixel size must be positive.
    const int d = int(int(c * 8.428571428571429 + 0.5) / 2.22);
    if (d <= 0)
        return false;
    staffFont = QFont(musicFontFamily());
    staffFont.setPixelSize(d);
    smallStaffFont = QFont(musicFontFamily());
    smallStaffFont.setPixelSize(std::max(1, int(d / 1.5)));
    const QFontMetrics metrics(staffFont);
    // The widest row in a vertical pane: clef, accidental and note head side by side. If the
    // permitted staff width is smaller, the glyphs are narrowed in proportion, so 30 pixels for a
    // row of 60 gives a scale of 0.5.
    const int w = metrics.horizontalAdvance(QStringLiteral("&#") + AVD::NoteHead) + 3;
    const double g = windowLayout.maxStaffWidth * ratio;
    glyphScale = vertical() && g < w ? g / w : 1.0;
    glyphAscent = metrics.ascent();
    noteHeadWidth = AVD::roundHalfAway(metrics.horizontalAdvance(AVD::NoteHead) * glyphScale);
    halfNoteHeadWidth = noteHeadWidth / 2;
    sharpNoteWidth = AVD::roundHalfAway(metrics.horizontalAdvance(QStringLiteral("#") + AVD::NoteHead) * glyphScale);
    flatNoteWidth = AVD::roundHalfAway(metrics.horizontalAdvance(QStringLiteral("b") + AVD::NoteHead) * glyphScale);
    // In a vertical pane the note heads share one column, which starts to the right of the space
    // for clef and accidental.
    noteColumnX = AVD::roundHalfAway(metrics.horizontalAdvance(QStringLiteral("&#")) * glyphScale);
    layoutValid = true;
    return true;
}

// a is the weight of the background and 255 - a that of the range colour. With channel values 200
// and 100 and a = 128 the result is (200 * 127 + 100 * 128) >> 8 = 149. Shifting by 8 divides by
// 256, so even at a = 0 a channel of 200 comes out as 199.
QColor AmbitusView::blended(const Options::AmbitusRange& range, int a) const
{
    const uint32_t colour = range.rangeColor();
    const uint32_t bg = staffBackgroundColour;
    auto channel = [&](int shift) {
        const int c = int((colour >> shift) & 0xff), b = int((bg >> shift) & 0xff);
        return (c * (255 - a) + b * a) >> 8;
    };
    return QColor(channel(0), channel(8), channel(16));
}

void AmbitusView::drawRangeBar(QPainter& painter, double outerStart, double innerStart, double innerEnd, double outerEnd,
                               const QColor& colour, int bandStart, int bandEnd)
{
    double p[4] = {pixelOf(outerStart), pixelOf(innerStart), pixelOf(innerEnd), pixelOf(outerEnd)};
    // On a flipped axis higher frequencies have smaller pixel values, so the four edges arrive in
    // reverse. Once sorted, the same three steps serve both directions: fade in, solid middle,
    // fade out.
    std::sort(p, p + 4);
    const bool vert = vertical();
    const QColor background = AVD::packedColour(staffBackgroundColour);
    auto rect = [&](double a, double b) {
        return vert ? QRectF(bandStart, a, bandEnd - bandStart, b - a) : QRectF(a, bandStart, b - a, bandEnd - bandStart);
    };
    auto gradient = [&](double a, double b, const QColor& from, const QColor& to) {
        // A fade shorter than a pixel is widened to one, so that a very narrow range remains
        // visible and the gradient has two distinct ends.
        if (b - a < 1.0)
            b = a + 1.0;
        QLinearGradient g(vert ? QPointF(0, a) : QPointF(a, 0), vert ? QPointF(0, b) : QPointF(b, 0));
        g.setColorAt(0, from);
        g.setColorAt(1, to);
        painter.fillRect(rect(a, b), g);
    };
    gradient(p[0], p[1], background, colour);
    // Repeated octaves pass the centre as both inner edges, which leaves no solid part between the
    // two fades.
    if (p[1] < p[2])
        painter.fillRect(rect(p[1], p[2]), colour);
    gradient(p[2], p[3], colour, background);
}

void AmbitusView::drawRangesHorizontal(QPainter& painter, const QColor& text, int alpha, bool staff)
{
    const Options::AmbitusData* data = profile();
    const int n = int(data->ranges.size());
    if (n == 0)
        return;
    // A negative track count means one row for each range.
    const int rows = data->numTracks >= 0 ? data->numTracks : n;
    if (rows <= 0)
        return;
    // Whole pixels only: a height of 100 with 3 rows gives rows of 33, bars of 31 with one pixel
    // free above and below, and one unused pixel at the bottom. Rows under 3 pixels have no room
    // for a bar.
    const int h = image.height() / rows;
    const int b = h - 2;
    if (h < 3)
        return;
    QFont labelFont;
    fontTableEntry(3).fillFontForHeight(labelFont, std::min(labelFontHeight, b));
    const int size = QFontMetrics(labelFont).height();
    const int o = AVD::roundHalfAway((b - size) / 2.0);
    const double axisMin = converter->fromPixel(converter->pixelStart());
    const double axisMax = converter->fromPixel(converter->pixelEnd());
    int k = 0;
    // Goes backwards, so the last range in the profile gets the top row, unless a range names its
    // own track.
    for (auto it = data->ranges.rbegin(); it != data->ranges.rend(); ++it, ++k) {
        const Options::AmbitusRange& r = *it;
        const int row = r.track >= 0 ? r.track : k;
        const int top = row * h + 1;
        if (data->repeatAllOctaves && r.center > 0.0) {
            const QColor colour = AVD::packedColour(r.rangeColor());
            // Turns cents into a frequency ratio. A radius of 100 gives about 1.0595, so the bar
            // around 440 Hz fades out at about 415 and 466 Hz.
            const double f = std::exp2(data->centRadius / 1200.0);
            for (double c : octaveCentres(r.center, std::min(axisMin, axisMax), std::max(axisMin, axisMax)))
                drawRangeBar(painter, c / f, c, c, c * f, colour, top, top + b);
        } else if (r.color == Options::AmbitusRange::GradientColor) {
            // These ranges run from one colour of their own to another between the inner edges and
            // have no fading ends.
            const double x0 = pixelOf(r.innerStart), x1 = pixelOf(r.innerEnd);
            QLinearGradient g(QPointF(x0, 0), QPointF(x1, 0));
            g.setColorAt(0, AVD::packedColour(uint32_t(r.customColor)));
            g.setColorAt(1, AVD::packedColour(uint32_t(r.endColor)));
            painter.fillRect(QRectF(x0, top, x1 - x0, b), g);
        } else if (r.color != Options::AmbitusRange::VoiceColor2) {
            // A range with VoiceColor2 gets no bar, but the loop further down still writes its
            // name.
            drawRangeBar(painter, r.outerStart, r.innerStart, r.innerEnd, r.outerEnd, blended(r, alpha), top, top + b);
        }
    }
    // The staff comes after the bars and before the names, so the notes cover the bars and the
    // names stay readable on top.
    if (staff)
        drawHorizontalStaff(painter);
    painter.setFont(labelFont);
    const QFontMetrics labelMetrics(labelFont);
    k = 0;
    for (auto it = data->ranges.rbegin(); it != data->ranges.rend(); ++it, ++k) {
        const Options::AmbitusRange& r = *it;
        const int x0 = AVD::roundHalfAway(pixelOf(r.outerStart)), x1 = AVD::roundHalfAway(pixelOf(r.outerEnd));
        const int width = labelMetrics.horizontalAdvance(r.displayText);
        const int baseline = k * h + o + labelMetrics.ascent() + 1;
        int x;
        // A name that fits is centred: for a bar from 100 to 180 and a text 50 wide, x is 115. One
        // that does not fit switches to the staff's font colour, because it runs over the
        // background. It starts at the inner edge if the bar is longer than it is thick, else 3
        // pixels to the right of the bar.
        if (width < x1 - x0) {
            painter.setPen(text);
            x = x0 + (x1 - x0 - width) / 2;
        } else {
            painter.setPen(AVD::packedColour(staffFontColour));
            x = b < x1 - x0 ? AVD::roundHalfAway(pixelOf(r.innerStart)) : x1 + 3;
        }
        painter.drawText(QPoint(x, baseline), r.displayText);
    }
}

void AmbitusView::drawRangesVertical(QPainter& painter, const QColor& text, int alpha, bool staff)
{
    const Options::AmbitusData* data = profile();
    const int n = int(data->ranges.size());
    if (n == 0)
        return;
    // One column for each range, from left to right in the profile's order. A width of 62 with 3
    // ranges gives columns of 20 and bars of 18, starting at 1, 21 and 41.
    const int w = image.width() / n;
    const int b = w - 2;
    if (w < 3)
        return;
    const double axisMin = converter->fromPixel(converter->pixelStart());
    const double axisMax = converter->fromPixel(converter->pixelEnd());
    for (int k = 0; k < n; ++k) {
        const Options::AmbitusRange& r = data->ranges[size_t(k)];
        const int left = 1 + k * w;
        if (data->repeatAllOctaves && r.center > 0.0) {
            const QColor colour = AVD::packedColour(r.rangeColor());
            const double f = std::exp2(data->centRadius / 1200.0);
            for (double c : octaveCentres(r.center, std::min(axisMin, axisMax), std::max(axisMin, axisMax)))
                drawRangeBar(painter, c / f, c, c, c * f, colour, left, left + b);
        } else {
            drawRangeBar(painter, r.outerStart, r.innerStart, r.innerEnd, r.outerEnd, blended(r, alpha), left, left + b);
        }
    }
    if (staff)
        drawVerticalStaff(painter);
    QFont labelFont;
    fontTableEntry(3).fillFontForHeight(labelFont, std::min(labelFontHeight, b));
    const QFontMetrics labelMetrics(labelFont);
    const int offset = labelMetrics.ascent() + AVD::roundHalfAway((b - labelMetrics.height()) / 2.0);
    painter.save();
    painter.setFont(labelFont);
    // The names fade along with the bars: fully opaque at alpha 0, invisible at 255.
    painter.setOpacity(1.0 - alpha / 255.0);
    for (int k = 0; k < n; ++k) {
        const Options::AmbitusRange& r = data->ranges[size_t(k)];
        const QString name = QString::fromStdWString(r.name);
        // High frequencies are at the top, so the outer end is the bar's upper edge and e its
        // length in pixels.
        const double y0 = pixelOf(r.outerEnd);
        const double e = pixelOf(r.outerStart) - y0;
        const int width = labelMetrics.horizontalAdvance(name);
        double y;
        if (width <= e) {
            painter.setPen(text);
            // The text is rotated to run upwards from y, so it has to start below the middle. With
            // y0 = 100, e = 80 and a width of 50, y is 165 and the name reaches up to 115.
            y = y0 + e / 2 + width / 2.0;
        } else {
            painter.setPen(AVD::packedColour(staffFontColour));
            y = b < e ? pixelOf(r.innerStart) : y0 - 3;
        }
        painter.save();
        painter.translate(offset + k * w, y);
        painter.rotate(-90);
        painter.drawText(QPointF(0, 0), name);
        painter.restore();
    }
    painter.restore();
}

// The note's place along the frequency axis, which is y in a vertical pane. k selects a boundary
// within the key's grid: callers take 0 and 4 as the note's edges and 2 as its middle.
double AmbitusView::noteX(int note, int k) const
{
    if (!converter)
        return 0.0;
    const int g = frequencies.keyGridPosition(note) + k;
    return vertical() ? frequencies.noteBoundaryPositionFlipped(g, *converter)
                      : frequencies.noteBoundaryPosition(g, *converter);
}

double AmbitusView::noteY(int step) const
{
    if (vertical()) {
        // The centre of the natural note on that staff position, along the vertical axis.
        static constexpr int WhiteSemitone[7] = {0, 2, 4, 5, 7, 9, 11};
        // A step counts natural notes, seven to the octave. Step 18 is two octaves and the fifth
        // natural, 12 * 2 + 7 = 31, the lowest line of the vertical staff. Negative steps are
        // raised to 0 to keep the table index valid.
        const int s = std::max(step, 0);
        return noteX(12 * (s / 7) + WhiteSemitone[s % 7], 2);
    }
    // Here steps are evenly spaced and counted up from the bottom edge: with a height of 200 and a
    // distance of 4, step 18 lies at 200 - 16 * 4 = 136.
    return image.height() - (step - 2) * double(staveDistancePx);
}

void AmbitusView::drawNote(QPainter& painter, int note, const QColor& colour, bool fixedColumn, bool allowAccidental)
{
    int s = frequencies.naturalIndex(note);
    int accidental = 0;
    if (s < 0) {
        if (!allowAccidental)
            return;
        // A black key has no staff position of its own and borrows that of a neighbour: note 1 is
        // written as note 0 with a sharp or as note 2 with a flat, depending on the setting.
        accidental = frequencies.useSharpAccidental() ? 1 : -1;
        s = frequencies.naturalIndex(accidental > 0 ? note - 1 : note + 1);
    }
    double x = noteX(note, 2) - halfNoteHeadWidth;
    // Ledger lines end one pixel inside the note's own key area, so those of adjacent notes do not
    // join into one long line.
    double ledgerFrom = std::max(noteX(note, 0) + 1, x - 3), ledgerTo = std::min(x + noteHeadWidth + 3, noteX(note, 4) - 1);
    if (fixedColumn) {
        x = noteColumnX;
        ledgerFrom = x - 4;
        ledgerTo = x + noteHeadWidth + 4;
    }
    // The outermost notes are written an octave, or 7 steps, nearer to the staves: step 0 appears
    // at 7 and step 47 at 40. drawOctaveMarks labels these two groups, so its end notes must match
    // the limits 10 and 46. With a fixed column the notes keep their true position.
    if (!fixedColumn && s < 10)
        s += 7;
    if (!fixedColumn && s > 46)
        s -= 7;
    const QPen pen = painter.pen();
    painter.setPen(QPen(AVD::packedColour(staffFontColour), 1));
    // Step 28 lies between the two staves, which end at 26 and begin at 30, and needs a single
    // ledger line.
    if (s == 28)
        painter.drawLine(QPointF(ledgerFrom, noteY(28)), QPointF(ledgerTo, noteY(28)));
    // Lines sit on even steps. A note at 14 gets lines at 14 and 16, one at 15 only the line at
    // 16, and 17 none, as it hangs directly below the staff. The next loop mirrors this above step
    // 38.
    for (int step = (s % 2 == 0 ? s : s + 1); s < 18 && step <= 16; step += 2)
        painter.drawLine(QPointF(ledgerFrom, noteY(step)), QPointF(ledgerTo, noteY(step)));
    for (int step = (s % 2 == 0 ? s : s - 1); s > 38 && step >= 40; step -= 2)
        painter.drawLine(QPointF(ledgerFrom, noteY(step)), QPointF(ledgerTo, noteY(step)));
    painter.setPen(colour);
    painter.setFont(staffFont);
    QString glyph = AVD::NoteHead;
    if (accidental > 0) {
        glyph = QStringLiteral("#") + AVD::NoteHead;
        // Moves the start left by the width of the accidental, so that the head itself stays where
        // it would be without one.
        x -= sharpNoteWidth - noteHeadWidth;
    } else if (accidental < 0) {
        glyph = QStringLiteral("b") + AVD::NoteHead;
        x -= flatNoteWidth - noteHeadWidth;
    }
    painter.drawText(QPointF(x, noteY(s)), glyph);
    painter.setPen(pen);
}

void AmbitusView::drawHorizontalStaff(QPainter& painter)
{
    const int h = image.height();
    painter.setPen(QPen(QColor(128, 128, 128), 1));
    for (int note = 0; note <= 120; note += 12)
        painter.drawLine(QPointF(noteX(note, 0), 0), QPointF(noteX(note, 0), h));
    painter.setPen(QPen(AVD::packedColour(staffFontColour), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    // The lower staff spans notes 0 to 48 and the upper one notes 42 to 100, so both are drawn
    // where the registers overlap.
    for (int step : {18, 20, 22, 24, 26})
        painter.drawLine(QPointF(noteX(0, 0), noteY(step)), QPointF(noteX(48, 0), noteY(step)));
    for (int step : {30, 32, 34, 36, 38})
        painter.drawLine(QPointF(noteX(42, 0), noteY(step)), QPointF(noteX(100, 0), noteY(step)));
    painter.setFont(staffFont);
    // The lower clef stays at the left edge while that edge is between notes 1 and 30. Once note
    // 31 reaches the edge, the clef moves out of the pane together with it. If note 0 is at the
    // edge, the clef does not start before that note.
    const int r = converter ? frequencies.noteIndexOf(converter->fromPixel(converter->pixelStart())) : 0;
    double fx = 0.0;
    if (r == 0)
        fx = std::max(0.0, noteX(0, 0));
    else if (r == 31)
        fx = std::min(0.0, noteX(31, 0));
    else if (r > 31)
        fx = noteX(31, 0);
    painter.drawText(QPointF(fx, noteY(24)), QStringLiteral("?"));
    painter.drawText(QPointF(noteX(42, 0), noteY(32)), QStringLiteral("&"));
    for (int note = 0; note <= 97; ++note)
        if (frequencies.naturalIndex(note) >= 0)
            drawNote(painter, note, Qt::black, false, false);
    drawOctaveMarks(painter);
}

void AmbitusView::drawOctaveMarks(QPainter& painter)
{
    painter.save();
    painter.setPen(AVD::packedColour(staffFontColour));
    painter.setFont(smallStaffFont);
    const QFontMetrics metrics(smallStaffFont);
    const int a = metrics.ascent();
    const QString dot = QStringLiteral(". ");
    const int t = AVD::roundHalfAway(3.2 * metrics.horizontalAdvance(dot));
    // A dotted line from `from` leftwards down to the mark's right end; its first dot doubled
    // `second` pixels lower (negative: higher).
    auto dottedLine = [&](double from, double stopAt, double baseline, double second) {
        // Without a positive spacing the dots would not advance to the left. The step limit in the
        // loop additionally bounds the work when the axis is zoomed in far.
        if (t <= 0)
            return;
        double x = from;
        for (int step = 0; step < 200 && x >= stopAt; ++step, x -= t) {
            painter.drawText(QPointF(x, baseline), dot);
            if (step == 0)
                painter.drawText(QPointF(x, baseline + second), dot);
        }
    };
    // The octave-up mark over the upper staff's high notes.
    const QString up = QString(QChar(0xC3));
    // Note 81 is step 47, the first that drawNote writes an octave lower.
    const double upX = noteX(81, 2) - halfNoteHeadWidth;
    painter.drawText(QPointF(upX, noteY(43)), up);
    dottedLine(noteX(96, 4) + 1 - halfNoteHeadWidth, upX + metrics.horizontalAdvance(up), noteY(44), t);
    // The octave-down mark under the lower staff's low notes.
    const QString down = QString(QChar(0xD7));
    const double markHeight = metrics.boundingRect(down).height();
    const double downX = noteX(0, 2) - halfNoteHeadWidth;
    const double downBaseline = noteY(0) - a + markHeight / 3.4;
    painter.drawText(QPointF(downX, downBaseline), down);
    // Note 16 is step 9, the last that drawNote writes an octave higher. The doubled first dot
    // points up here and down at the upper mark, towards the notes in both cases.
    dottedLine(noteX(16, 4) - halfNoteHeadWidth, downX + metrics.horizontalAdvance(down),
               downBaseline - markHeight / 10.0, -t);
    painter.restore();
}

void AmbitusView::drawVerticalStaff(QPainter& painter)
{
    painter.setPen(QPen(AVD::packedColour(staffFontColour), 2.0 * ScreenScale::pixelScale()));
    // The lines lie at the real pitch of the notes they stand for, so they are 3 or 4 semitones
    // apart and not evenly spaced as on the horizontal staff.
    const int w = image.width();
    for (int note : {31, 35, 38, 41, 45, 52, 55, 59, 62, 65})
        painter.drawLine(QPointF(0, noteX(note, 2)), QPointF(w, noteX(note, 2)));
    painter.save();
    painter.setFont(staffFont);
    // Each clef is placed on the line it names, the G line at note 55 and the F line at note 41.
    // Moving the origin there first means the narrowing below affects only the width of the glyph.
    for (const auto& [glyph, note] : {std::pair{QStringLiteral("&"), 55}, std::pair{QStringLiteral("?"), 41}}) {
        painter.save();
        painter.translate(0, noteX(note, 2));
        if (glyphScale < 1.0)
            painter.scale(glyphScale, 1.0);
        painter.drawText(QPointF(0, 0), glyph);
        painter.restore();
    }
    painter.restore();
}

// Returns true only if the image was redrawn; an image that is still valid is left alone.
bool AmbitusView::paintBitmap()
{
    if (imageValid || image.isNull() || !converter)
        return false;
    // The result is read from layoutValid further down, so a failed layout still gives a pane
    // filled with the background colour.
    layout();
    if (guardedHost)
        guardedHost->setTextFont(1, staffFont);
    image.fill(AVD::packedColour(staffBackgroundColour));
    const Options::AmbitusData* data = profile();
    if (data && data->displayVoiceRanges && layoutValid) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool lines = data->displayNoteLines;
        const QColor text = AVD::packedColour(lines ? staffFontColour2 : staffFontColour);
        // Without note lines there is nothing to see through to, so the bars are drawn at full
        // strength.
        const int alpha = lines ? Options::BrisantoGraphOptions::current().ambitusViewTransparency : 0;
        if (vertical())
            drawRangesVertical(painter, text, alpha, lines);
        else
            drawRangesHorizontal(painter, text, alpha, lines);
    }
    // Set even if no ranges were drawn, so an empty pane is not filled again on every frame.
    imageValid = true;
    return true;
}

void AmbitusView::paintOverlay(QPainter* painter)
{
    const ToneDispatcher* d = toneDispatcher();
    // Without a valid layout there are no usable fonts or head widths for drawNote.
    if (!d || !layoutValid)
        return;
    const ToneSelectionOwner* owner = session ? session->toneSelectionOwner() : nullptr;
    // The frame has moved the painter to the pane's corner already.
    painter->save();
    painter->setPen(QPen(AVD::packedColour(staffFontColour), vertical() ? 2 : 1));
    for (int channel = 0; channel < 3; ++channel) {
        // Only channel 0 is asked for with this session's owner; the other two are read with none.
        // Unlike the printed staff, sounding tones may carry accidentals.
        for (const SelectedTone& tone : d->tonesOf(channel == 0 ? owner : nullptr, channel))
            drawNote(*painter, tone.note, tableQColor(2), vertical(), true);
    }
    painter->restore();
}

int AmbitusView::rangeAt(const QPoint& point)
{
    // Cleared first, so that every return of 0 also leaves no frequency or name behind from the
    // previous position.
    hoverFrequency = 0.0;
    hoverRangeName.clear();
    const Options::AmbitusData* data = profile();
    if (!data || !converter)
        return 0;
    const int n = int(data->ranges.size());
    if (n == 0)
        return 0;
    const bool vert = vertical();
    const int w = (vert ? localRect.width() : localRect.height()) / n;
    const int b = w - 2;
    if (b <= 0)
        return 0;
    const double axisMin = converter->fromPixel(converter->pixelStart());
    const double axisMax = converter->fromPixel(converter->pixelEnd());
    auto hitsAlong = [&](double outerStart, double outerEnd) {
        // The two ends may come in either order, depending on the direction of the axis.
        const double a = pixelOf(outerStart), e = pixelOf(outerEnd);
        const double along = vert ? point.y() : point.x();
        return along >= std::min(a, e) && along <= std::max(a, e);
    };
    auto test = [&](const Options::AmbitusRange& r, int k) {
        const int across = vert ? point.x() : point.y();
        if (r.center <= 0.0 || across < 1 + k * w || across > 1 + k * w + b)
            return false;
        if (data->repeatAllOctaves) {
            const double f = std::exp2(data->centRadius / 1200.0);
            for (double c : octaveCentres(r.center, std::min(axisMin, axisMax), std::max(axisMin, axisMax)))
                if (hitsAlong(c / f, c * f)) {
                    // The centre of the octave that was hit is reported and not the pointer's own
                    // pitch. With centre 220 and a radius of 100 cents, pointing at 430 Hz gives
                    // 440.
                    hoverFrequency = c;
                    hoverRangeName = r.name;
                    return true;
                }
            return false;
        }
        if (!hitsAlong(r.outerStart, r.outerEnd))
            return false;
        // A centre outside the inner part is replaced by the middle of that part: for 200 to 400
        // with a centre of 500, the tone is 300.
        hoverFrequency = (r.center >= r.innerStart && r.center <= r.innerEnd) ? r.center
                                                                               : (r.innerStart + r.innerEnd) / 2.0;
        hoverRangeName = r.name;
        return true;
    };
    if (vert) {
        for (int k = 0; k < n; ++k)
            if (test(data->ranges[size_t(k)], k))
                return 10;
    } else {
        // Rows show the profile in reverse, so the top row is tested against the last range.
        for (int k = 0; k < n; ++k)
            if (test(data->ranges[size_t(n - 1 - k)], k))
                return 10;
    }
    return 0;
}

// ----- states --------------------------------------------------------------------------------

namespace AmbitusViewStates {

bool AVWaitState::mouseMoved(int, const QPoint& point)
{
    view_->pointerMoved(point);
    return true;
}

bool AVWaitState::leftButtonPressed(int, const QPoint& point)
{
    // Tested again at the press position, because the play state needs a hover frequency that
    // belongs to this very point.
    const int kind = view_->rangeAt(point);
    CursorManager::setCursor(kind);
    if (kind == 10)
        controller->setState(StateId::PlayActiveRangeTone);
    return true;
}

void AVPlayActiveRangeTone::enter()
{
    // Cleared before the early return below, so that exit does not remove a tone that was never
    // added.
    sounding_ = false;
    // No toolbar while a tone plays.
    view_->hideToolbar();
    if (view_->rangeAt(controller->lastPosition()) != 10) {
        controller->setState(StateId::Wait);
        return;
    }
    // Remembered separately because hoverFrequency changes with every hit test, while the tone has
    // to be removed with the frequency it was added with.
    frequency_ = view_->hoverFrequency;
    CursorManager::setCursor(10);
    if (ToneDispatcher* d = view_->toneDispatcher()) {
        d->addTone(view_, 0, AVD::toneAt(frequency_), true);
        sounding_ = true;
    }
    view_->playingFrequency = frequency_;
}

bool AVPlayActiveRangeTone::mouseMoved(int, const QPoint& point)
{
    // Off the ranges only the cursor changes; the last tone goes on sounding until another range
    // is reached or the button is released.
    if (view_->rangeAt(point) != 10) {
        CursorManager::setCursor(0);
        return true;
    }
    CursorManager::setCursor(10);
    // Moving within one range gives the same hover frequency, so the tone is not restarted at each
    // mouse event.
    if (std::fabs(view_->hoverFrequency - frequency_) <= 0.0001)
        return true;
    if (ToneDispatcher* d = view_->toneDispatcher()) {
        // The old tone has to go before frequency_ is overwritten, since that value is what
        // identifies it.
        if (sounding_)
            d->removeTone(view_, 0, AVD::toneAt(frequency_), true);
        frequency_ = view_->hoverFrequency;
        d->addTone(view_, 0, AVD::toneAt(frequency_), true);
        sounding_ = true;
    }
    view_->playingFrequency = frequency_;
    return true;
}

void AVPlayActiveRangeTone::exit(int)
{
    // The one place where the tone ends for good, so leaving the state for whatever reason
    // silences it.
    if (sounding_)
        if (ToneDispatcher* d = view_->toneDispatcher())
            d->removeTone(view_, 0, AVD::toneAt(frequency_), true);
    sounding_ = false;
    view_->playingFrequency = 0.0;
}

bool AVPlayActiveRangeTone::leftButtonReleased(int, const QPoint&)
{
    // Changing the state is enough here, as exit removes the tone.
    controller->setState(StateId::Wait);
    return true;
}

} // namespace AmbitusViewStates
