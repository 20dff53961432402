// One JACK MIDI port in a JACK client of its own. The port is registered before the client is
// activated and leaves with the client: libjack walks an active client's list of ports on the
// client's notification thread (at every change of the server's latencies), so a port registered
// or unregistered while the client is active can crash the process.
//
// A receiving port hands each message to its receiver on JACK's process thread; a sending port
// queues messages in a lock-free ring and writes them into its buffer at the next period (what
// does not fit waits for the period after; until the port's first connection takes effect, all
// of it waits). Opening and closing: one thread (the GUI thread);
// sending: one thread at a time.
#pragma once

#include <jack/ringbuffer.h>
#include <jack/types.h>

#include <atomic>
#include <cstddef>
#include <string>

class JackMidiPort
{
public:
    enum class Direction { Receive, Send };
    // Called on JACK's process thread: it must neither lock nor allocate.
    using Receiver = void (*)(const unsigned char* bytes, std::size_t count, void* context);

    JackMidiPort() = default;
    ~JackMidiPort();
    JackMidiPort(const JackMidiPort&) = delete;
    JackMidiPort& operator=(const JackMidiPort&) = delete;

    // Opens the client and its port portName and connects the port to peer (a full port name;
    // none when empty, for a port others connect to). A receiving port needs a receiver. False,
    // with the reason in errorText() and nothing left open, when the server refuses any step.
    bool open(Direction direction, const std::string& clientName, const std::string& portName, const std::string& peer,
              Receiver receiver = nullptr, void* context = nullptr);
    // Closes the client: once this returns, the receiver is called no more. A sending port first
    // lets the server carry what it queued (for at most a second). A client of a server that went
    // away is left to the process's end (libjack would crash closing it).
    void close();
    bool isOpen() const { return client != nullptr; }
    // A sending port: queues one message of 1 to 65535 bytes; false (dropped) when it is not
    // open or its queue is full.
    bool send(const unsigned char* bytes, std::size_t count);
    // The port's full name ("client:port"); empty while closed.
    std::string fullName() const;
    const std::string& errorText() const { return error; }

private:
    // JACK's process thread: one period of the port.
    static int process(jack_nframes_t frames, void* self);
    void deliver(void* buffer) const;
    void sendQueued(void* buffer);
    void fail(const std::string& why);
    void letTheQueueGo();

    Direction direction = Direction::Receive;
    jack_client_t* client = nullptr;
    jack_port_t* port = nullptr;
    jack_ringbuffer_t* queue = nullptr;
    Receiver receiver = nullptr;
    void* context = nullptr;
    bool sent = false;
    // The process thread's own: whether a period had the sending port connected.
    bool connectedOnce = false;
    // Periods the process callback finished; the sender waits on it when closing.
    std::atomic<unsigned> periods{0};
    std::string error;
};
