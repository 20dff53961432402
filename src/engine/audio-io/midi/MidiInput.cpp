#include "engine/audio-io/midi/MidiInput.h"

#include "engine/audio-io/midi/MidiStatus.h"
#include "engine/audio-io/midi/RtMidiPorts.h"
#include "engine/audio-io/midi/ToneDispatcher.h"
#include "foundation/Log.h"

#include <QSocketNotifier>
#include <QString>

#include <fcntl.h>
#include <unistd.h>

#include <thread>

namespace MidiInputDetail {

// Where the back end's callback delivers: the write end of the open relay's pipe. It outlives every
// relay, since the back end may still be inside a callback while a port closes; closing takes the pipe
// away and then waits for a callback that is under way (one write) to leave. Constant-initialised,
// so it exists before any thread, and only its atomics are ever touched.
struct Inbox
{
    std::atomic<int> writeFd{-1};
    std::atomic<int> inside{0};
    std::atomic<unsigned> dropped{0};
};

constinit Inbox sharedInbox;

void onMessage(const unsigned char* bytes, std::size_t count)
{
    sharedInbox.inside.fetch_add(1);
    const int fd = sharedInbox.writeFd.load();
    if (fd >= 0)
        MidiInputRelay::post(fd, bytes, count);
    sharedInbox.inside.fetch_sub(1);
}

constexpr std::size_t MessageBytes = 3;

} // namespace MidiInputDetail

MidiInputRelay::MidiInputRelay(ToneDispatcher* toneDispatcher)
    : dispatcher(toneDispatcher)
{
    int fds[2] = {-1, -1};
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
        logError("MIDI input: no pipe; MIDI input unavailable.");
        return;
    }
    readFd = fds[0];
    writeFd = fds[1];
    notifier = std::make_unique<QSocketNotifier>(readFd, QSocketNotifier::Read);
    connect(notifier.get(), &QSocketNotifier::activated, this, [this] { deliverPending(); });
}

MidiInputRelay::~MidiInputRelay()
{
    close();
    notifier.reset();
    for (int fd : {readFd, writeFd})
        if (fd >= 0)
            ::close(fd);
}

bool MidiInputRelay::open(const std::wstring& portName)
{
    close();
    RtMidiPorts::Input* in = RtMidiPorts::midiInInstance();
    if (!in || writeFd < 0)
        return false;
    const int index = RtMidiPorts::inputPortIndex(portName);
    if (index < 0) {
        logPrintf(LogError, L"openMidi: no MIDI input port '%s'", portName.c_str());
        return false;
    }
    MidiInputDetail::sharedInbox.writeFd.store(writeFd);
    portOpen = in->open(static_cast<unsigned>(index), "RtMidi Input", &MidiInputDetail::onMessage);
    if (!portOpen)
        close();
    return portOpen;
}

void MidiInputRelay::close()
{
    MidiInputDetail::Inbox& box = MidiInputDetail::sharedInbox;
    int mine = writeFd;
    if (mine >= 0 && box.writeFd.compare_exchange_strong(mine, -1)) {
        // A callback that took this pipe before it was taken away finishes its write first.
        while (box.inside.load() != 0)
            std::this_thread::yield();
        if (RtMidiPorts::Input* in = RtMidiPorts::midiInInstance())
            in->close();
    }
    portOpen = false;
}

void MidiInputRelay::post(const unsigned char* bytes, std::size_t count)
{
    post(writeFd, bytes, count);
}

void MidiInputRelay::post(int fd, const unsigned char* bytes, std::size_t count)
{
    if (fd < 0 || !bytes || count < MidiInputDetail::MessageBytes)
        return;
    if (bytes[0] != Midi::NoteOn && bytes[0] != Midi::NoteOff)
        return;
    if (::write(fd, bytes, MidiInputDetail::MessageBytes) != static_cast<ssize_t>(MidiInputDetail::MessageBytes))
        MidiInputDetail::sharedInbox.dropped.fetch_add(1);
}

int MidiInputRelay::deliverPending()
{
    if (const unsigned lost = MidiInputDetail::sharedInbox.dropped.exchange(0))
        logPrintf(LogWarning, "MIDI input: %u messages dropped (the program did not keep up).", lost);
    if (readFd < 0)
        return 0;
    int count = 0;
    // A batch at a time, whole messages only, as they were written; a flood is taken in parts
    // (the notifier fires again while the pipe holds more), so the GUI thread stays responsive.
    std::uint8_t batch[MidiInputDetail::MessageBytes * 128];
    for (int round = 0; round < 64; ++round) {
        const ssize_t n = ::read(readFd, batch, sizeof batch);
        if (n <= 0)
            break;
        for (ssize_t i = 0; i + 2 < n; i += 3, ++count)
            if (dispatcher)
                applyMessage(*dispatcher, batch[i], batch[i + 1], batch[i + 2]);
        if (n < static_cast<ssize_t>(sizeof batch))
            break;
    }
    return count;
}

void MidiInputRelay::applyMessage(ToneDispatcher& dispatcher, std::uint8_t status, std::uint8_t note, std::uint8_t velocity)
{
    const bool on = status == Midi::NoteOn && velocity > 0;
    const bool off = status == Midi::NoteOff || (status == Midi::NoteOn && velocity == 0);
    if ((!on && !off) || note > 127)
        return;
    const int index = note < 13 ? 0 : note - 12;
    const SelectedTone tone = SelectedTone::fromNote(index, index);
    if (on)
        dispatcher.addTone(nullptr, 0, tone, true);
    else
        dispatcher.removeTone(nullptr, 0, tone, true);
}
