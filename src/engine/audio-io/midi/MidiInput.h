// Keys played on a MIDI keyboard. The MIDI back end calls in on its own input thread (RtMidi's on
// ALSA, the real-time process thread on JACK); there the three bytes of a note message are only written into a
// pipe, and the GUI thread reads them and turns note-on and note-off messages of the first MIDI
// channel into tones of tone channel 0. So the dispatcher, the views and the players are never
// touched from two threads, and the input thread neither locks nor allocates.
#pragma once

#include <QObject>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class QSocketNotifier;
class ToneDispatcher;

class MidiInputRelay : public QObject
{
    Q_OBJECT
public:
    // Messages for the dispatcher (null: received and dropped). GUI thread.
    explicit MidiInputRelay(ToneDispatcher* dispatcher);
    ~MidiInputRelay() override;

    // Opens the port of that name on the process's MIDI input under the name "RtMidi Input".
    // False, with the reason logged, when there is no such port or the back end refuses.
    bool open(const std::wstring& portName);
    // Closes the port; no message is delivered afterwards.
    void close();
    bool isOpen() const { return portOpen; }

    // Any thread: queues one message as the back end delivered it. Messages shorter than three
    // bytes and everything but note-on and note-off are dropped here, and so is a message that
    // finds the pipe full (counted, and logged when the GUI thread catches up).
    void post(const unsigned char* bytes, std::size_t count);
    // The same into a pipe's write end (the back end's callback).
    static void post(int fd, const unsigned char* bytes, std::size_t count);
    // GUI thread: applies what was queued (the relay does this by itself when the event loop
    // runs); answers how many messages were applied.
    int deliverPending();

    // GUI thread: one note-on or note-off of MIDI channel 1 as a tone of channel 0;
    // the id is the note index, notes 0 .. 12 share index 0. Anything else is ignored.
    static void applyMessage(ToneDispatcher& dispatcher, std::uint8_t status, std::uint8_t note, std::uint8_t velocity);

private:
    ToneDispatcher* dispatcher;
    bool portOpen = false;
    // Three bytes a message; writes of up to PIPE_BUF bytes are never split or interleaved.
    int readFd = -1;
    int writeFd = -1;
    std::unique_ptr<QSocketNotifier> notifier;
};
