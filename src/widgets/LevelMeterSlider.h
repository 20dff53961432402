#pragma once
// The toolbar's two volume sliders. LevelMeterSlider sets the recording volume and shows, in
// place of the groove, a live meter of the input level (-60 dB to 0 dB, linear in decibels) with
// a peak marker; OutputVolumeSlider sets the playback volume. A right-click on either chooses the
// input or output device. What the values mean is the main window's business. GUI thread only,
// except onInputLevel, which the engine calls from any thread, the audio callback among them.

#include "engine/control/facade/EngineListeners.h"
#include "widgets/HXSlider.h"

#include <QColor>
#include <QElapsedTimer>
#include <QTimer>

#include <atomic>

#include <cstdint>
#include <functional>
#include <vector>

class QAbstractSlider;
class QAction;
class QMenu;
class QSocketNotifier;
namespace Options {
class BrisantoGraphOptions;
}

class LevelMeterSlider : public HXSlider, public InputLevelListener
{
    Q_OBJECT
public:
    // Registers with the global engine when one runs; options null means the engine's options
    // (defaults without an engine).
    explicit LevelMeterSlider(QWidget* parent, Options::BrisantoGraphOptions* options = nullptr);
    ~LevelMeterSlider() override;

    // InputLevelListener, any thread, without allocating or locking: the reading is left in
    // atomics and the GUI thread is woken through an event descriptor, once until it has taken
    // what is pending; it then hands the newest reading to levelChanged, after the clearing one
    // if a clear came in between. A reading equal to the one before wakes nothing. Calls must not
    // overlap (the engine makes them under its listener lock).
    void onInputLevel(float average, float peak, std::int64_t timeNs) override;
    // GUI thread. A negative time clears the meter; 0 means now. Repaints at most at the
    // options' rate, and only when the values differ from those shown; a value that arrives
    // too soon shows when the interval is up.
    void levelChanged(float newLevel, float newPeak, std::int64_t timeNs);

    // Left edge plus the bar width of a level: max(20 log10 v + 60, 0) / 60 * g + pw.
    static double levelPosition(double v, double g, double pw);

    float currentLevel() const { return level; }
    float currentPeak() const { return peak; }
    int penWidth() const { return meterPenWidth; }

    const QColor meterGradientStart{166, 200, 142};
    const QColor meterTrackColor{224, 224, 224};
    const QColor meterFrameColor{109, 109, 109};

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    int repaintRate() const;
    // GUI thread, when the event descriptor is readable: takes what onInputLevel left.
    void takeReadings();
    // Repaints with the current values, which become the ones shown.
    void showLevels();
    void paintMeter(QPainter& painter, double a);

    Options::BrisantoGraphOptions* optionsRecord;
    int meterPenWidth = 1;
    float level = 0.0f;
    float peak = 0.0f;
    QElapsedTimer clock;
    std::int64_t lastRepaintNs = 0;
    // What the meter shows.
    float shownLevel = -1.0f;
    float shownPeak = -1.0f;
    // Handed over from the engine's threads. The newest reading (average and peak bits, and its
    // time) is written under a sequence count that is odd while the writing is under way, so the
    // GUI thread never takes a torn one (every access sequentially consistent). lastStored is the
    // newest reading's bits, or clearedBits after a clear: only a change is handed on.
    // pendingChanges holds what the GUI thread has yet to take (ClearPending, ReadingPending); the
    // one that makes it non-zero wakes the GUI thread.
    static constexpr std::uint64_t clearedBits = ~std::uint64_t(0);
    enum : unsigned { ClearPending = 1, ReadingPending = 2 };
    std::atomic<std::uint32_t> readingSequence{0};
    std::atomic<std::uint64_t> readingBits{clearedBits};
    std::atomic<std::int64_t> readingTimeNs{0};
    std::atomic<std::uint64_t> lastStored{clearedBits};
    std::atomic<unsigned> pendingChanges{0};
    // Non-blocking eventfd, or -1 when none could be made; watched by wakeNotifier.
    int wakeFd = -1;
    QSocketNotifier* wakeNotifier = nullptr;
    QTimer lateRepaint;
    bool handleHovered = false;
    bool registeredWithEngine = false;
};

class OutputVolumeSlider : public HXSlider
{
    Q_OBJECT
public:
    explicit OutputVolumeSlider(QWidget* parent);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
};

// The device menus. A title line (text and a rule) heads the menu when titles are on; then one
// checkable entry per device name, the selected one checked. The input menu ends with a
// separator and "Restart Level Meter".
struct DeviceMenuEntries
{
    std::vector<QAction*> devices;
    QAction* restart = nullptr;
};
DeviceMenuEntries fillInputDeviceMenu(QMenu& menu, bool showTitle, const QStringList& names, int selected);
DeviceMenuEntries fillOutputDeviceMenu(QMenu& menu, bool showTitle, const QStringList& names, int selected);

// The recording device's volume in percent, or a negative value while no volume control is open.
// The owner of the mixer sets it; none set means there is no control.
void setInputVolumeSource(std::function<int()> source);
// With the slider's signals blocked: 0..100 at the control's volume when a control is open,
// else disabled at 0.
void updateInputVolumeSlider(QAbstractSlider* slider);
// "Input Volume for '<device>': 57%" on the floating label and the tool tip.
void updateInputVolumeLabel(HXSlider* slider);
// The same text for a device name and a percentage; the name is shown as it is.
QString inputVolumeLabelText(const QString& deviceName, double percent);
