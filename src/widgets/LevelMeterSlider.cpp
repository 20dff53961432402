/*
 * Draws the input slider with a live meter in place of its groove, opens the device menus of both
 * sliders, and sets the input slider's value, label and tool tip. A reading passes from
 * onInputLevel through atomics and the event descriptor to takeReadings, then to levelChanged,
 * which either repaints at once or leaves the values to the lateRepaint timer. Device menus are
 * filled by free functions, and the chosen action is turned back into a device index by its
 * position. The volume comes from a replaceable function shared by all callers.
 */
#include "widgets/LevelMeterSlider.h"

#include "engine/audio-io/devices/DeviceInfo.h"
#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/control/facade/AppEngine.h"
#include "foundation/Log.h"
#include "foundation/ScreenScale.h"
#include "options-gui/BrisantoGraphOptions.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QSocketNotifier>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QWidgetAction>

#include <algorithm>
#include <bit>
#include <cmath>
#include <exception>
#include <thread>

#include <sys/eventfd.h>
#include <unistd.h>

namespace LevelMeterDetail {

// Null stands both for no global engine and for one without an implementation, so callers need a
// single test. They ask again at each use instead of keeping the pointer.
AppEngine* runningEngine()
{
    AppEngine* engine = AppEngine::global();
    return engine && engine->hasImplementation() ? engine : nullptr;
}

// The static is made on first use and returned by reference, so setInputVolumeSource replaces the
// very object that updateInputVolumeSlider calls. It starts out empty.
std::function<int()>& volumeSource()
{
    static std::function<int()> source;
    return source;
}

bool menuTitlesShown()
{
    AppEngine* engine = runningEngine();
    return !engine || engine->options().showContextMenuTitles;
}

// The label is put in a widget action because a plain menu action does not render rich text. The
// title is read as markup too, since it is joined to the rule's tag.
void addMenuTitle(QMenu& menu, const QString& text)
{
    auto* label = new QLabel(text + QStringLiteral("<hr>"), &menu);
    label->setTextFormat(Qt::RichText);
    auto* action = new QWidgetAction(&menu);
    action->setDefaultWidget(label);
    menu.addAction(action);
}

// The action at position i belongs to names[i]; chosenIndex relies on this order. A selected index
// of -1 leaves every entry unchecked.
std::vector<QAction*> addDeviceEntries(QMenu& menu, const QStringList& names, int selected)
{
    std::vector<QAction*> entries;
    for (int i = 0; i < names.size(); ++i) {
        QAction* action = menu.addAction(names[i]);
        action->setCheckable(true);
        action->setChecked(i == selected);
        entries.push_back(action);
    }
    return entries;
}

// Gives -1 for a dismissed menu (null) and for an action that is no device, such as the restart
// entry.
int chosenIndex(const std::vector<QAction*>& entries, QAction* chosen)
{
    const auto it = std::find(entries.begin(), entries.end(), chosen);
    return chosen && it != entries.end() ? static_cast<int>(it - entries.begin()) : -1;
}

QStringList deviceNames(const std::vector<std::unique_ptr<DeviceInfo>>& list)
{
    QStringList names;
    for (const auto& device : list)
        names.append(device->name);
    return names;
}

} // namespace LevelMeterDetail

// ---------------------------------------------------------------------------------------------

LevelMeterSlider::LevelMeterSlider(QWidget* parent, Options::BrisantoGraphOptions* options)
    : HXSlider(parent)
    , optionsRecord(options)
{
    setObjectName(QStringLiteral("LevelMeterSlider"));
    setAttribute(Qt::WA_Hover, true);
    // The cast cuts off the fraction: a factor of 1.5 still gives a pen width of 1.
    meterPenWidth = static_cast<int>(ScreenScale::instance().factorX() * 1.0);
    // Before the engine may call in: onInputLevel wakes through this descriptor.
    wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd >= 0) {
        wakeNotifier = new QSocketNotifier(wakeFd, QSocketNotifier::Read, this);
        connect(wakeNotifier, &QSocketNotifier::activated, this, &LevelMeterSlider::takeReadings);
    } else {
        logError(QStringLiteral("LevelMeterSlider: no event descriptor; the meter shows no input level"));
    }
    if (AppEngine* engine = LevelMeterDetail::runningEngine()) {
        engine->addLevelListener(this);
        // Remembered so that the destructor takes the slider off the engine's list only if it was
        // put there.
        registeredWithEngine = true;
    }
    // Supplies the time when levelChanged is given 0.
    clock.start();
    lateRepaint.setSingleShot(true);
    connect(&lateRepaint, &QTimer::timeout, this, &LevelMeterSlider::showLevels);
    // Runs from the event loop, so a volume source set before then is already used. With this as
    // context, the call is dropped if the slider is destroyed first.
    QTimer::singleShot(0, this, [this] { updateInputVolumeSlider(this); });
}

LevelMeterSlider::~LevelMeterSlider()
{
    // Off the engine's list first: once that returns, no onInputLevel is under way or to come, so
    // the descriptor can go, a wake still pending with it.
    if (registeredWithEngine)
        if (AppEngine* engine = LevelMeterDetail::runningEngine())
            engine->removeLevelListener(this);
    // The notifier goes before the descriptor is closed, so Qt never watches a closed number.
    delete wakeNotifier;
    if (wakeFd >= 0)
        ::close(wakeFd);
}

void LevelMeterSlider::onInputLevel(float average, float newPeak, std::int64_t timeNs)
{
    unsigned before = 0;
    if (timeNs < 0) {
        // The clear voids a reading not yet taken and lets the next reading through.
        lastStored.store(clearedBits);
        before = pendingChanges.exchange(ClearPending);
    } else {
        // A reading equal to the one before changes nothing on screen.
        const std::uint64_t bits =
            (std::uint64_t(std::bit_cast<std::uint32_t>(average)) << 32) | std::bit_cast<std::uint32_t>(newPeak);
        if (lastStored.exchange(bits) == bits)
            return;
        // A count of 4 becomes 5 during the two stores and 6 after them. A separate load and store
        // are enough because calls do not overlap.
        const std::uint32_t sequence = readingSequence.load();
        readingSequence.store(sequence + 1);
        readingBits.store(bits);
        readingTimeNs.store(timeNs);
        readingSequence.store(sequence + 2);
        before = pendingChanges.fetch_or(ReadingPending);
    }
    // Only the change that finds nothing pending wakes the GUI thread; it takes all that follows
    // until it has run.
    if (before == 0 && wakeFd >= 0) {
        // An eventfd takes an eight-byte integer and adds it to its counter, which makes the
        // descriptor readable.
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wakeFd, &one, sizeof one);
    }
}

void LevelMeterSlider::takeReadings()
{
    // The descriptor is emptied before the changes are taken: a change that comes after this
    // finds nothing pending and wakes again.
    std::uint64_t wakes = 0;
    // Reading resets the counter to zero. Being non-blocking, it returns at once even if there is
    // nothing to read.
    [[maybe_unused]] const ssize_t drained = ::read(wakeFd, &wakes, sizeof wakes);
    const unsigned changes = pendingChanges.exchange(0);
    // When both bits are set the clear came first: a clear overwrites the mask, while a reading is
    // added to it. So the clear is applied before the reading.
    if (changes & ClearPending)
        levelChanged(-1.0f, -1.0f, -1);
    if (!(changes & ReadingPending))
        return;
    std::uint64_t bits = 0;
    std::int64_t timeNs = 0;
    // Accepts the pair only if the count is even and the same before and after. A reading stored
    // after the exchange above may be taken here already; its own wake then brings the same values
    // again, and levelChanged drops them if they are shown.
    for (;;) {
        const std::uint32_t sequence = readingSequence.load();
        bits = readingBits.load();
        timeNs = readingTimeNs.load();
        if (!(sequence & 1) && readingSequence.load() == sequence)
            break;
        // The engine's thread is writing a newer one.
        std::this_thread::yield();
    }
    levelChanged(std::bit_cast<float>(std::uint32_t(bits >> 32)), std::bit_cast<float>(std::uint32_t(bits)), timeNs);
}

// The slider's own options win over the engine's, and 10 applies without either. The clamp keeps
// the interval in levelChanged between 0.1 and 1 second and its divisor above zero.
int LevelMeterSlider::repaintRate() const
{
    int rate = 10;
    if (optionsRecord)
        rate = optionsRecord->levelMeterUpdateFreq;
    else if (AppEngine* engine = LevelMeterDetail::runningEngine())
        rate = engine->options().levelMeterUpdateFreq;
    return std::clamp(rate, 1, 10);
}

void LevelMeterSlider::levelChanged(float newLevel, float newPeak, std::int64_t timeNs)
{
    // A clear skips both the comparison and the rate limit, and cancels a waiting repaint that has
    // nothing left to show.
    if (timeNs < 0) {
        level = 0.0f;
        peak = 0.0f;
        lastRepaintNs = 0;
        lateRepaint.stop();
        showLevels();
        return;
    }
    level = newLevel;
    peak = newPeak;
    // The values may have returned to those shown while a repaint was waiting, so that repaint is
    // cancelled.
    if (level == shownLevel && peak == shownPeak) {
        lateRepaint.stop();
        return;
    }
    if (timeNs == 0)
        timeNs = clock.nsecsElapsed();
    // At 10 repaints a second the interval is 0.1 s. A reading 0.04 s after the last repaint is
    // too early and waits about 60 ms.
    const double dt = static_cast<double>(timeNs - lastRepaintNs) * 1e-9;
    const double interval = 1.0 / repaintRate();
    if (dt >= interval) {
        lastRepaintNs = timeNs;
        lateRepaint.stop();
        showLevels();
        return;
    }
    // A time before the last repaint restarts the clock. Should no other reading follow, this
    // one still shows when the interval is up.
    if (dt < 0.0)
        lastRepaintNs = 0;
    // A running timer is not restarted, or a steady stream of readings could put the repaint off
    // for ever. Later readings just replace level and peak, which showLevels picks up when the
    // timer fires.
    if (!lateRepaint.isActive())
        lateRepaint.start(std::max(1, static_cast<int>(std::ceil((dt < 0.0 ? interval : interval - dt) * 1000.0))));
}

// Records the values before asking for the paint, so levelChanged can drop repeats at once.
// update() only schedules, and several requests may end in one paint.
void LevelMeterSlider::showLevels()
{
    shownLevel = level;
    shownPeak = peak;
    update();
}

// With g = 300 and pw = 1, a level of 0.1 is -20 dB, or 40 of 60 steps, giving 201. Zero and
// negative levels skip the logarithm, and all at or below -60 dB gives pw.
double LevelMeterSlider::levelPosition(double v, double g, double pw)
{
    const double db = v > 0.0 ? 20.0 * std::log10(v) + 60.0 : 0.0;
    return std::max(db, 0.0) / 60.0 * g + pw;
}

void LevelMeterSlider::paintMeter(QPainter& painter, double a)
{
    const double W = width();
    const double H = height();
    const double pw = meterPenWidth;
    painter.setPen(QPen(meterFrameColor, pw));
    painter.setRenderHint(QPainter::Antialiasing, true);

    QPainterPath frame;
    frame.addRoundedRect(QRectF(0.5, (H - a + 2.0) * 0.5 - 1.0, W - 1.0, a - 2.0), 4.0, 4.0);
    painter.fillPath(frame, palette().color(QPalette::Base));
    // The track takes 7/11 of the frame height. For a widget 25 high, a is 22, c is 14 and d is
    // 4.5.
    const double c = std::round(a * 7.0 / 11.0);
    const double d = (H - c) * 0.5 - 1.0;
    painter.fillRect(QRectF(0.0, d, W, c), meterTrackColor);
    // The outline comes after the track, which spans the full width and would otherwise cover the
    // frame's sides.
    painter.drawPath(frame);

    const double g = W - 2.0 * pw;
    // The gradient spans the whole meter, not the current bar, so a colour stands for a fixed
    // level: the stop at 0.8 lies at about -12 dB and the yellow one at 0.9 at about -6 dB.
    QLinearGradient gradient(0.0, 0.0, g, 0.0);
    gradient.setColorAt(0.0, meterGradientStart);
    gradient.setColorAt(0.8, QColor(42, 242, 42));
    gradient.setColorAt(0.9, QColor(Qt::yellow));
    gradient.setColorAt(1.0, QColor(Qt::red));
    painter.fillRect(QRectF(pw, d, levelPosition(level, g, pw), c), gradient);
    // The marker is drawn only beyond the bar. Its right edge is at the peak's position, and it
    // takes the gradient's colour there.
    if (peak > level) {
        const double m = std::round(ScreenScale::instance().factorX() * 3.0);
        painter.fillRect(QRectF(std::round(levelPosition(peak, g, pw)) - m, d, m, c), gradient);
    }
}

void LevelMeterSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOptionSlider option;
    initStyleOption(&option);
    paintMeter(painter, height() - 3.0);
    // A disabled slider still shows the meter, but no handle.
    if (!isEnabled())
        return;
    // The meter takes the groove's place: only the handle is drawn by the style.
    option.subControls = QStyle::SC_SliderHandle;
    if (isSliderDown()) {
        option.state |= QStyle::State_Sunken;
        option.activeSubControls = QStyle::SC_SliderHandle;
    } else if (handleHovered) {
        option.activeSubControls = QStyle::SC_SliderHandle;
    } else {
        option.activeSubControls = QStyle::SC_None;
    }
    style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
}

// Keeps handleHovered in step with the pointer for paintEvent, and repaints only when the pointer
// crosses the handle's edge. The event goes on to the base class in every case.
bool LevelMeterSlider::event(QEvent* e)
{
    if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave || e->type() == QEvent::HoverMove) {
        QStyleOptionSlider option;
        initStyleOption(&option);
        const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
        const bool over = handle.contains(static_cast<QHoverEvent*>(e)->position().toPoint());
        if (over != handleHovered) {
            handleHovered = over;
            update();
        }
    }
    return HXSlider::event(e);
}

// Menu positions are indexes into inputDevices(), the same numbering that selectedInputIndex and
// selectInputDevice use here. Without an engine the menu still opens, but no choice has an effect.
// Choosing the device already selected does nothing.
void LevelMeterSlider::contextMenuEvent(QContextMenuEvent* e)
{
    AppEngine* engine = LevelMeterDetail::runningEngine();
    QMenu menu(this);
    QStringList names;
    int selected = -1;
    if (engine) {
        // The lists are whole once the start's device scan has ended.
        engine->completeDeviceSetUp();
        names = LevelMeterDetail::deviceNames(engine->deviceOptions().inputDevices());
        selected = engine->deviceOptions().selectedInputIndex();
    }
    const DeviceMenuEntries entries =
        fillInputDeviceMenu(menu, LevelMeterDetail::menuTitlesShown(), names, selected);
    QAction* chosen = menu.exec(e->globalPos());
    const int index = LevelMeterDetail::chosenIndex(entries.devices, chosen);
    if (engine && chosen && chosen == entries.restart) {
        // The restart entry also switches the meter option on, before the refresh.
        engine->options().enableLevelMeter = true;
        engine->refreshLevelMeter();
    } else if (engine && index >= 0 && index != selected) {
        engine->selectInputDevice(index);
    }
    e->accept();
}

// ---------------------------------------------------------------------------------------------

OutputVolumeSlider::OutputVolumeSlider(QWidget* parent) : HXSlider(parent)
{
    setObjectName(QStringLiteral("OutputVolumeSlider"));
}

void OutputVolumeSlider::contextMenuEvent(QContextMenuEvent* e)
{
    AppEngine* engine = LevelMeterDetail::runningEngine();
    QMenu menu(this);
    QStringList names;
    int selected = -1;
    if (engine) {
        engine->completeDeviceSetUp();
        names = LevelMeterDetail::deviceNames(engine->deviceOptions().outputDevices());
        selected = engine->deviceOptions().selectedOutputIndex();
    }
    const DeviceMenuEntries entries =
        fillOutputDeviceMenu(menu, LevelMeterDetail::menuTitlesShown(), names, selected);
    const int index = LevelMeterDetail::chosenIndex(entries.devices, menu.exec(e->globalPos()));
    if (engine && index >= 0 && index != selected) {
        // Read before the switch, since the resume needs the state from before it.
        const EngineStateId remembered = engine->currentStateId();
        // A playback or recording that ran starts again on the new device, also when the
        // switch throws.
        struct Reenter
        {
            AppEngine* engine;
            EngineStateId state;
            ~Reenter()
            {
                // Destructors are noexcept by default, so an exception leaving this one would end
                // the program, even with no other under way.
                try {
                    engine->resumeState(state);
                } catch (const std::exception& error) {
                    logError(QStringLiteral("OutputVolumeSlider: the transport could not be resumed: %1")
                                 .arg(QString::fromUtf8(error.what())));
                }
            }
        } reenter{engine, remembered};
        // Both calls run while reenter is alive, so the transport resumes after the MIDI
        // reopening, or during unwinding if either call throws.
        engine->deviceOptions().selectOutputDevice(index);
        engine->reopenMidi();
    }
    e->accept();
}

// ---------------------------------------------------------------------------------------------

DeviceMenuEntries fillInputDeviceMenu(QMenu& menu, bool showTitle, const QStringList& names, int selected)
{
    if (showTitle)
        LevelMeterDetail::addMenuTitle(menu, LevelMeterSlider::tr("Input Device"));
    DeviceMenuEntries entries;
    entries.devices = LevelMeterDetail::addDeviceEntries(menu, names, selected);
    menu.addSeparator();
    entries.restart = menu.addAction(LevelMeterSlider::tr("Restart Level Meter"));
    return entries;
}

// Leaves restart null, as this menu has no such entry.
DeviceMenuEntries fillOutputDeviceMenu(QMenu& menu, bool showTitle, const QStringList& names, int selected)
{
    if (showTitle)
        LevelMeterDetail::addMenuTitle(menu, OutputVolumeSlider::tr("Output Device"));
    DeviceMenuEntries entries;
    entries.devices = LevelMeterDetail::addDeviceEntries(menu, names, selected);
    return entries;
}

// Takes effect at the next updateInputVolumeSlider; no slider is refreshed here. An empty function
// takes the source away.
void setInputVolumeSource(std::function<int()> source)
{
    LevelMeterDetail::volumeSource() = std::move(source);
}

void updateInputVolumeSlider(QAbstractSlider* slider)
{
    // Holds to the end of the function, so listeners do not take these changes for the user's.
    const QSignalBlocker block(slider);
    const auto& source = LevelMeterDetail::volumeSource();
    // Calling an empty std::function throws, hence the test.
    const int percent = source ? source() : -1;
    if (percent >= 0) {
        slider->setEnabled(true);
        // The range comes before the value, because setValue clamps to the current range: with
        // Qt's default maximum of 99, 100 would become 99.
        slider->setRange(0, 100);
        slider->setValue(std::min(percent, 100));
    } else {
        slider->setValue(0);
        slider->setEnabled(false);
    }
}

// Both places are filled in one pass, so a device called "Mic %2" keeps its "%2". The percentage
// loses its decimals by rounding: 56.6 shows as 57.
QString inputVolumeLabelText(const QString& deviceName, double percent)
{
    // The device name is outside text: it is inserted as it is, never used as a template.
    return QCoreApplication::translate("LevelMeterSlider", "Input Volume for '%1': %2%")
        .arg(deviceName, QString::number(percent, 'f', 0));
}

void updateInputVolumeLabel(HXSlider* slider)
{
    QString name;
    if (AppEngine* engine = LevelMeterDetail::runningEngine())
        name = engine->deviceOptions().inputDeviceName();
    // A value of 50 with a maximum of 200 is 25 percent. A maximum of 0 gives 0 instead of a
    // division by zero.
    const double percent = slider->maximum() != 0 ? 100.0 * slider->value() / slider->maximum() : 0.0;
    const QString text = inputVolumeLabelText(name, percent);
    slider->setToolTipLabelText(text);
    slider->setToolTip(text);
}
