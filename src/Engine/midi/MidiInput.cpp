#include "Engine/midi/MidiInput.h"

#include "Engine/midi/RtMidiPorts.h"
#include "Engine/midi/ToneDispatcher.h"
#include "foundation/Log.h"

#include <QSocketNotifier>
#include <QString>

#include <RtMidi.h>

#include <sys/eventfd.h>
#include <unistd.h>

namespace MidiInputDetail {

// How many messages may wait for the GUI thread; beyond that they are dropped and counted.
constexpr std::size_t kMaxPending = 8192;

// Where the library's callback delivers. It outlives every relay: RtMidi may still be inside a
// callback while a port closes, and then finds no relay here.
struct Inbox
{
    std::mutex lock;
    MidiInputRelay* relay = nullptr;
};

Inbox& inbox()
{
    static Inbox* shared = new Inbox; // never destroyed: late callbacks at exit still find it
    return *shared;
}

void onMessage(double, std::vector<unsigned char>* message, void* userData)
{
    auto* box = static_cast<Inbox*>(userData);
    if (!box || !message)
        return;
    std::lock_guard<std::mutex> guard(box->lock);
    if (box->relay)
        box->relay->post(message->data(), message->size());
}

void onError(RtMidiError::Type type, const std::string& text, void*)
{
    logPrintf(LogMessage, "RtMidi %i: %s", static_cast<int>(type), text.c_str());
}

} // namespace MidiInputDetail

MidiInputRelay::MidiInputRelay(ToneDispatcher* toneDispatcher)
    : dispatcher(toneDispatcher)
{
    queue.reserve(1024);
    delivering.reserve(1024);
    wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd < 0) {
        logError("MIDI input: eventfd failed; MIDI input unavailable.");
        return;
    }
    notifier = std::make_unique<QSocketNotifier>(wakeFd, QSocketNotifier::Read);
    connect(notifier.get(), &QSocketNotifier::activated, this, [this] {
        std::uint64_t count = 0;
        if (::read(wakeFd, &count, sizeof count) < 0) {
            // EAGAIN: another wake-up was read already; the queue is drained below anyway.
        }
        deliverPending();
    });
}

MidiInputRelay::~MidiInputRelay()
{
    close();
    notifier.reset();
    if (wakeFd >= 0)
        ::close(wakeFd);
}

bool MidiInputRelay::open(const std::wstring& portName)
{
    close();
    RtMidiIn* in = RtMidiPorts::midiInInstance();
    if (!in || wakeFd < 0)
        return false;
    const int index = RtMidiPorts::inputPortIndex(portName);
    if (index < 0) {
        logPrintf(LogError, L"openMidi: no MIDI input port '%s'", portName.c_str());
        return false;
    }
    MidiInputDetail::Inbox& box = MidiInputDetail::inbox();
    {
        std::lock_guard<std::mutex> guard(box.lock);
        box.relay = this;
    }
    try {
        // With an error callback the library reports through it instead of throwing.
        in->setErrorCallback(&MidiInputDetail::onError, nullptr);
        in->setCallback(&MidiInputDetail::onMessage, &box);
        in->openPort(static_cast<unsigned>(index), "RtMidi Input");
        portOpen = in->isPortOpen();
    } catch (const std::exception& e) {
        logPrintf(LogError, "openMidi: %s", e.what());
        portOpen = false;
    }
    if (!portOpen)
        close();
    return portOpen;
}

void MidiInputRelay::close()
{
    MidiInputDetail::Inbox& box = MidiInputDetail::inbox();
    bool mine = false;
    {
        std::lock_guard<std::mutex> guard(box.lock);
        mine = box.relay == this;
        if (mine)
            box.relay = nullptr;
    }
    if (mine) {
        if (RtMidiIn* in = RtMidiPorts::midiInInstance()) {
            try {
                in->closePort();
                in->cancelCallback();
            } catch (const std::exception& e) {
                logPrintf(LogError, "openMidi: %s", e.what());
            }
        }
    }
    portOpen = false;
}

void MidiInputRelay::post(const unsigned char* bytes, std::size_t count)
{
    if (!bytes || count < 3)
        return;
    const std::uint8_t status = bytes[0];
    if (status != 0x90 && status != 0x80)
        return;
    bool wake = false;
    {
        std::lock_guard<std::mutex> guard(queueLock);
        if (queue.size() >= MidiInputDetail::kMaxPending) {
            ++dropped;
            return;
        }
        wake = queue.empty();
        queue.push_back({status, bytes[1], bytes[2]});
    }
    if (wake && wakeFd >= 0) {
        const std::uint64_t one = 1;
        if (::write(wakeFd, &one, sizeof one) < 0) {
            // EAGAIN only when the counter is full, and then the GUI thread is woken already.
        }
    }
}

int MidiInputRelay::deliverPending()
{
    std::size_t lost = 0;
    {
        std::lock_guard<std::mutex> guard(queueLock);
        delivering.swap(queue);
        lost = dropped;
        dropped = 0;
    }
    if (lost > 0)
        logPrintf(LogWarning, "MIDI input: %zu messages dropped (the program did not keep up).", lost);
    const int count = static_cast<int>(delivering.size());
    for (const Message& m : delivering)
        if (dispatcher)
            applyMessage(*dispatcher, m.status, m.note, m.velocity);
    delivering.clear();
    return count;
}

void MidiInputRelay::applyMessage(ToneDispatcher& dispatcher, std::uint8_t status, std::uint8_t note, std::uint8_t velocity)
{
    const bool on = status == 0x90 && velocity > 0;
    const bool off = status == 0x80 || (status == 0x90 && velocity == 0);
    if ((!on && !off) || note > 127)
        return;
    const int index = note < 13 ? 0 : note - 12;
    const SelectedTone tone = SelectedTone::fromNote(index, index);
    if (on)
        dispatcher.addTone(nullptr, 0, tone, true);
    else
        dispatcher.removeTone(nullptr, 0, tone, true);
}
