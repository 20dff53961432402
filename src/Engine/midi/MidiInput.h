// Keys played on a MIDI keyboard. RtMidi calls in on its own input thread; there the message is
// only queued, and the GUI thread turns note-on and note-off messages of the first MIDI channel
// into tones of tone channel 0, so that the dispatcher, the views and the players are never
// touched from two threads.
#pragma once

#include <QObject>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QSocketNotifier;
class ToneDispatcher;

class MidiInputRelay : public QObject
{
    Q_OBJECT
public:
    // Messages for the dispatcher (null: received and dropped). GUI thread.
    explicit MidiInputRelay(ToneDispatcher* dispatcher);
    ~MidiInputRelay() override;

    // Opens the port of that name on the process's RtMidi input under the name "RtMidi Input".
    // False, with the reason logged, when there is no such port or the library refuses.
    bool open(const std::wstring& portName);
    // Closes the port; no message is delivered afterwards.
    void close();
    bool isOpen() const { return portOpen; }

    // Input thread: queues one message as the library delivered it. Messages shorter than three
    // bytes and everything but note-on and note-off are dropped here.
    void post(const unsigned char* bytes, std::size_t count);
    // GUI thread: applies what was queued (the relay does this by itself when the event loop
    // runs); answers how many messages were applied.
    int deliverPending();

    // GUI thread: one note-on (0x90) or note-off (0x80) of MIDI channel 1 as a tone of channel 0;
    // the id is the note index, notes 0 .. 12 share index 0. Anything else is ignored.
    static void applyMessage(ToneDispatcher& dispatcher, std::uint8_t status, std::uint8_t note, std::uint8_t velocity);

private:
    struct Message
    {
        std::uint8_t status;
        std::uint8_t note;
        std::uint8_t velocity;
    };

    ToneDispatcher* dispatcher;
    bool portOpen = false;
    // Wakes the GUI thread; written by the input thread, read by the notifier.
    int wakeFd = -1;
    std::unique_ptr<QSocketNotifier> notifier;
    std::mutex queueLock;
    std::vector<Message> queue;
    std::vector<Message> delivering;
    std::size_t dropped = 0;
};
