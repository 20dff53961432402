/*
 * Builds the text for a device that failed to start and brings it to the user at most once while
 * the same text is pending. The message joins a sentence chosen by use with advice that depends on
 * the state of the JACK server. Reporting enters the text in a list shared between threads under
 * one mutex, then posts the warning to the application object, and the posted call takes the text
 * out again.
 */
#include "engine/audio-io/devices/DeviceStartFailure.h"

#include "engine/audio-io/devices/PortAudioSystem.h"
#include "foundation/CrossThreadCall.h"
#include "foundation/Log.h"

#include <QCoreApplication>
#include <QStringList>

#include <mutex>

namespace DeviceStartFailureDetail {

// Built on first use, which C++ makes safe even when two threads report at once. Hold it for every
// access to the list.
std::mutex& waitingLock()
{
    static std::mutex lock;
    return lock;
}

// Texts queued and not yet shown.
QStringList& waiting()
{
    static QStringList texts;
    return texts;
}

} // namespace DeviceStartFailureDetail

namespace DeviceStartFailure {

QString message(Use use, const QString& device)
{
    QString what;
    switch (use) {
    case Use::Playback:
        what = QCoreApplication::translate("DeviceStartFailure",
                                           "Playback could not start: the output device \"%1\" could not be opened.");
        break;
    case Use::Recording:
        what = QCoreApplication::translate("DeviceStartFailure",
                                           "Recording could not start: the input device \"%1\" could not be opened.");
        break;
    case Use::Tone:
        what = QCoreApplication::translate("DeviceStartFailure",
                                           "The tone could not sound: the output device \"%1\" could not be opened.");
        break;
    case Use::TestSignal:
        what = QCoreApplication::translate(
            "DeviceStartFailure", "The test signal could not play: the output device \"%1\" could not be opened.");
        break;
    }
    // The advice is appended after the device name is filled in, so that substitution cannot touch
    // it.
    return what.arg(device) + QLatin1Char('\n') + advice();
}

QString advice()
{
    if (PortAudioSystem::jackServerGone())
        return QCoreApplication::translate("DeviceStartFailure",
                                           "The JACK sound server has stopped: sound works again once the program "
                                           "has been restarted.");
    return QCoreApplication::translate("DeviceStartFailure",
                                       "Check that the device is connected and not in use by another program, or "
                                       "choose another one in the Device Settings (F3).");
}

void report(const QString& text)
{
    using namespace DeviceStartFailureDetail;
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) {
        showWarning(text, true);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(waitingLock());
        // Whole texts are compared: playback and recording failing on one device give two entries,
        // two playback failures just one.
        if (waiting().contains(text))
            return;
        waiting().append(text);
    }
    // From the event loop: a start may fail under its player's lock, and a box waits for the user.
    CrossThreadCall::post(application, [text] {
        showWarning(text, true);
        // Locked only after showWarning returns, so other reporting threads do not wait on the
        // box; until then the text stays listed and repeats are dropped.
        std::lock_guard<std::mutex> lock(waitingLock());
        waiting().removeAll(text);
    });
}

} // namespace DeviceStartFailure
