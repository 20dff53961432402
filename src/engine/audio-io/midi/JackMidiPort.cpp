#include "engine/audio-io/midi/JackMidiPort.h"

#include "engine/audio-io/devices/PortAudioSystem.h"

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <thread>

namespace JackMidiPortDetail {

// Room for a few hundred messages between two periods; each is a two-byte length and its bytes.
constexpr std::size_t QueueBytes = 16384;
using Length = std::uint16_t;

} // namespace JackMidiPortDetail

JackMidiPort::~JackMidiPort()
{
    close();
}

bool JackMidiPort::open(Direction portDirection, const std::string& clientName, const std::string& portName,
                        const std::string& peer, Receiver messageReceiver, void* receiverContext)
{
    close();
    error.clear();
    direction = portDirection;
    receiver = messageReceiver;
    context = receiverContext;
    connectedOnce = false;
    if (direction == Direction::Receive && !receiver) {
        error = "a receiving MIDI port needs a receiver";
        return false;
    }
    jack_status_t status{};
    client = jack_client_open(clientName.c_str(), JackNoStartServer, &status);
    if (!client) {
        error = "the JACK server cannot be reached (status " + std::to_string(static_cast<int>(status)) + ")";
        return false;
    }
    if (direction == Direction::Send && !(queue = jack_ringbuffer_create(JackMidiPortDetail::QueueBytes))) {
        fail("no memory for the queue of the MIDI port");
        return false;
    }
    const unsigned long flags = direction == Direction::Receive ? JackPortIsInput : JackPortIsOutput;
    port = jack_port_register(client, portName.c_str(), JACK_DEFAULT_MIDI_TYPE, flags, 0);
    if (!port) {
        fail("the JACK server refused the MIDI port " + portName);
        return false;
    }
    if (jack_set_process_callback(client, &JackMidiPort::process, this) != 0 || jack_activate(client) != 0) {
        fail("the JACK server did not activate the MIDI client " + clientName);
        return false;
    }
    if (!peer.empty()) {
        const char* own = jack_port_name(port);
        const int connected = direction == Direction::Receive ? jack_connect(client, peer.c_str(), own)
                                                              : jack_connect(client, own, peer.c_str());
        if (connected != 0 && connected != EEXIST) {
            fail("the MIDI port could not be connected to " + peer);
            return false;
        }
    }
    return true;
}

void JackMidiPort::fail(const std::string& why)
{
    error = why;
    close();
}

void JackMidiPort::letTheQueueGo()
{
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + seconds(1);
    const auto waitUntil = [&](auto done) {
        while (!done() && steady_clock::now() < deadline)
            std::this_thread::sleep_for(milliseconds(1));
    };
    waitUntil([this] { return jack_ringbuffer_read_space(queue) == 0; });
    // The period that took the last message ends, and with it the receivers' turn in it.
    const unsigned taken = periods.load();
    waitUntil([&] { return periods.load() - taken >= 2; });
}

void JackMidiPort::close()
{
    if (client && queue && sent && !PortAudioSystem::jackServerGone())
        letTheQueueGo();
    sent = false;
    if (client) {
        // Closing deactivates first: no period runs the process callback after it.
        if (!PortAudioSystem::jackServerGone())
            jack_client_close(client);
        client = nullptr;
        port = nullptr;
    }
    if (queue) {
        jack_ringbuffer_free(queue);
        queue = nullptr;
    }
}

bool JackMidiPort::send(const unsigned char* bytes, std::size_t count)
{
    using JackMidiPortDetail::Length;
    if (!client || !queue || !bytes || count == 0 || count > 0xFFFF)
        return false;
    if (jack_ringbuffer_write_space(queue) < sizeof(Length) + count)
        return false;
    const Length length = static_cast<Length>(count);
    // The reader takes a message only once its bytes are all there.
    jack_ringbuffer_write(queue, reinterpret_cast<const char*>(&length), sizeof length);
    jack_ringbuffer_write(queue, reinterpret_cast<const char*>(bytes), count);
    sent = true;
    return true;
}

std::string JackMidiPort::fullName() const
{
    return port ? std::string(jack_port_name(port)) : std::string();
}

int JackMidiPort::process(jack_nframes_t frames, void* self)
{
    auto* midi = static_cast<JackMidiPort*>(self);
    if (void* buffer = jack_port_get_buffer(midi->port, frames)) {
        if (midi->direction == Direction::Receive)
            midi->deliver(buffer);
        else
            midi->sendQueued(buffer);
    }
    midi->periods.fetch_add(1, std::memory_order_release);
    return 0;
}

void JackMidiPort::deliver(void* buffer) const
{
    const jack_nframes_t events = jack_midi_get_event_count(buffer);
    for (jack_nframes_t i = 0; i < events; ++i) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, buffer, i) == 0 && event.size > 0)
            receiver(event.buffer, event.size, context);
    }
}

void JackMidiPort::sendQueued(void* buffer)
{
    using JackMidiPortDetail::Length;
    jack_midi_clear_buffer(buffer);
    // A connection made a moment ago takes effect at a period to come: until a period has the
    // port connected, what is queued waits (the first messages of a port, say the instruments set
    // on opening, would be lost otherwise).
    if (!connectedOnce) {
        if (jack_port_connected(port) <= 0)
            return;
        connectedOnce = true;
    }
    while (jack_ringbuffer_read_space(queue) >= sizeof(Length)) {
        Length length = 0;
        jack_ringbuffer_peek(queue, reinterpret_cast<char*>(&length), sizeof length);
        if (jack_ringbuffer_read_space(queue) < sizeof length + length)
            break;
        // A full buffer keeps the rest for the next period; a message that no period's buffer
        // holds is dropped, or it would hold up all behind it.
        // (Asked first: libjack reports a failed reservation on its error output.)
        const bool fits = jack_midi_max_event_size(buffer) >= length;
        if (!fits && jack_midi_get_event_count(buffer) > 0)
            break;
        jack_ringbuffer_read_advance(queue, sizeof length);
        jack_midi_data_t* room = fits ? jack_midi_event_reserve(buffer, 0, length) : nullptr;
        if (room)
            jack_ringbuffer_read(queue, reinterpret_cast<char*>(room), length);
        else
            jack_ringbuffer_read_advance(queue, length);
    }
}
