/*
 * Gives the process one MIDI input and one MIDI output object, made at the first request on either
 * the ALSA sequencer or JACK. The back end is chosen in make and kept in inUse, so that under
 * automatic choice the second object follows the first; it is open to choice again once both
 * objects are released. Port numbers are positions in the full name list of the back end, while
 * the lists offered for choice leave out the program's own ports. Failures are logged and come
 * back as null, false, -1 or an empty list.
 */
#include "engine/audio-io/midi/RtMidiPorts.h"

#include "engine/audio-io/devices/PortAudioSystem.h"
#include "engine/audio-io/midi/JackMidiPort.h"
#include "foundation/Log.h"

#include <QString>

#include <RtMidi.h>
#include <jack/jack.h>
#include <jack/types.h>

#include <fcntl.h>
#include <unistd.h>

#include <memory>

namespace RtMidiPortsDetail {

using RtMidiPorts::Input;
using RtMidiPorts::Output;
using RtMidiPorts::Receiver;

// These own the objects; the pointers that midiInInstance and midiOutInstance return are valid
// only until the matching release.
std::unique_ptr<Input> input;
std::unique_ptr<Output> output;
RtMidiPorts::Backend requested = RtMidiPorts::Backend::Automatic;
// Automatic here means that no back end is chosen yet.
RtMidiPorts::Backend inUse = RtMidiPorts::Backend::Automatic;
bool unavailableLogged = false;
// On JACK the lists are read through this client of the program's own, which is never activated:
// an active client's thread is woken every period of the server, although no port of it is open.
jack_client_t* lister = nullptr;

constexpr const char* inputClient = "RtMidi Input Client";
constexpr const char* outputClient = "RtMidi Output Client";

// An explicit request wins without a probe, then the back end already in use. Only after that is
// the system asked, ALSA before JACK; Automatic as the answer means that neither is there.
RtMidiPorts::Backend chooseBackend()
{
    if (requested != RtMidiPorts::Backend::Automatic)
        return requested;
    if (inUse != RtMidiPorts::Backend::Automatic)
        return inUse;
    if (lister)
        return RtMidiPorts::Backend::Jack;
    if (RtMidiPorts::alsaSequencerAvailable())
        return RtMidiPorts::Backend::Alsa;
    if (RtMidiPorts::jackServerRunning())
        return RtMidiPorts::Backend::Jack;
    return RtMidiPorts::Backend::Automatic;
}

// The JACK MIDI ports in JACK's order: an input lists the ports that send (JACK's output ports),
// an output those that receive.
std::vector<std::string> jackPortNames(unsigned long flags)
{
    std::vector<std::string> names;
    if (!lister) {
        jack_status_t status{};
        // Opened at the first listing and kept for later ones. JackNoStartServer makes the call
        // fail instead of launching a server; the next listing then tries again.
        lister = jack_client_open("Quorindel MIDI ports", JackNoStartServer, &status);
        if (!lister)
            return names;
    }
    // JACK answers null when no port matches, which leaves the list empty. The array belongs to
    // the caller and has to go back through jack_free.
    if (const char** ports = jack_get_ports(lister, nullptr, JACK_DEFAULT_MIDI_TYPE, flags)) {
        for (const char** port = ports; *port; ++port)
            names.emplace_back(*port);
        jack_free(ports);
    }
    return names;
}

void releaseLister()
{
    if (!lister)
        return;
    // As the ports' clients: one of a server that went away is left to the process's end.
    if (!PortAudioSystem::jackServerGone())
        jack_client_close(lister);
    // The next listing opens a new client.
    lister = nullptr;
}

void onRtMidiError(RtMidiError::Type type, const std::string& text, void*)
{
    logPrintf(LogMessage, "RtMidi %i: %s", static_cast<int>(type), text.c_str());
}

template <typename T>
std::vector<std::string> rtMidiPortNames(T& midi)
{
    // The position of a name is its port number, so no entry may be skipped or sorted here. If the
    // library throws midway, the names read so far are returned.
    std::vector<std::string> names;
    try {
        const unsigned count = midi.getPortCount();
        for (unsigned i = 0; i < count; ++i)
            names.push_back(midi.getPortName(i));
    } catch (const std::exception& e) {
        logPrintf(LogError, "RtMidi: %s", e.what());
    }
    return names;
}

// The ALSA sequencer through RtMidi. With an error callback the library reports through it instead
// of throwing; what it throws still is logged.
class AlsaInput final : public Input
{
public:
    AlsaInput()
        : midi(RtMidi::LINUX_ALSA, inputClient, 100u)
    {
        // The constructor of midi has run before this, so what it throws is not reported here but
        // caught in make.
        midi.setErrorCallback(&onRtMidiError, nullptr);
    }
    ~AlsaInput() override { close(); }
    std::vector<std::string> sourceNames() override { return rtMidiPortNames(midi); }
    bool open(unsigned index, const std::string& portName, Receiver messageReceiver) override
    {
        close();
        // The receiver is stored before the callback is set, because deliver calls it without a
        // check. The callback in turn is set before the port opens, so that the first messages do
        // not land in RtMidi's own queue.
        receiver = messageReceiver;
        try {
            midi.setCallback(&AlsaInput::deliver, this);
            callbackSet = true;
            midi.openPort(index, portName);
        } catch (const std::exception& e) {
            logPrintf(LogError, "openMidi: %s", e.what());
        }
        // The port's state decides, not the absence of an exception: a failure may have gone to
        // the error callback only. close then takes the callback away again.
        if (!midi.isPortOpen()) {
            close();
            return false;
        }
        return true;
    }
    void close() override
    {
        try {
            midi.closePort();
            // Cancelling a callback that was never set would make RtMidi report a warning, and
            // close also runs before each open.
            if (callbackSet)
                midi.cancelCallback();
        } catch (const std::exception& e) {
            logPrintf(LogError, "openMidi: %s", e.what());
        }
        callbackSet = false;
    }
    bool isOpen() const override { return midi.isPortOpen(); }

private:
    // Runs on RtMidi's input thread; the time stamp is dropped and the bytes are passed on
    // unchanged.
    static void deliver(double, std::vector<unsigned char>* message, void* self)
    {
        if (message)
            static_cast<AlsaInput*>(self)->receiver(message->data(), message->size());
    }

    RtMidiIn midi;
    Receiver receiver = nullptr;
    bool callbackSet = false;
};

class AlsaOutput final : public Output
{
public:
    AlsaOutput()
        : midi(RtMidi::LINUX_ALSA, outputClient)
    {
        midi.setErrorCallback(&onRtMidiError, nullptr);
    }
    std::vector<std::string> targetNames() override { return rtMidiPortNames(midi); }
    bool open(unsigned index, const std::string& portName) override
    {
        close();
        try {
            midi.openPort(index, portName);
        } catch (const std::exception& e) {
            logPrintf(LogError, "RtMidi: %s", e.what());
        }
        // As for the input, an error may arrive through the callback without a throw, so the port
        // itself is asked.
        return midi.isPortOpen();
    }
    void close() override
    {
        try {
            midi.closePort();
        } catch (const std::exception& e) {
            logPrintf(LogError, "RtMidi: %s", e.what());
        }
    }
    bool isOpen() const override { return midi.isPortOpen(); }
    void send(const unsigned char* bytes, std::size_t count) override
    {
        try {
            midi.sendMessage(bytes, count);
        } catch (const std::exception& e) {
            logPrintf(LogError, "RtMidi: %s", e.what());
        }
    }

private:
    RtMidiOut midi;
};

// The source or target with that number, or empty (logged).
std::string jackPeer(unsigned long flags, unsigned index, const char* what)
{
    // The list is read afresh and is the unfiltered one, as in indexOf; a position in the list
    // from choosable would not fit here.
    const std::vector<std::string> names = jackPortNames(flags);
    if (index < names.size())
        return names[index];
    logPrintf(LogError, "MIDI: there is no JACK MIDI %s number %u", what, index);
    return {};
}

class JackInput final : public Input
{
public:
    std::vector<std::string> sourceNames() override { return jackPortNames(JackPortIsOutput); }
    bool open(unsigned index, const std::string& portName, Receiver messageReceiver) override
    {
        close();
        const std::string source = jackPeer(JackPortIsOutput, index, "source");
        if (source.empty())
            return false;
        // Set before the port opens, since deliver calls it without a check as soon as messages
        // come in.
        receiver = messageReceiver;
        if (port.open(JackMidiPort::Direction::Receive, inputClient, portName, source, &JackInput::deliver, this))
            return true;
        logPrintf(LogError, "openMidi: %s", port.errorText().c_str());
        return false;
    }
    void close() override { port.close(); }
    bool isOpen() const override { return port.isOpen(); }

private:
    static void deliver(const unsigned char* bytes, std::size_t count, void* self)
    {
        static_cast<JackInput*>(self)->receiver(bytes, count);
    }

    JackMidiPort port;
    Receiver receiver = nullptr;
};

class JackOutput final : public Output
{
public:
    std::vector<std::string> targetNames() override { return jackPortNames(JackPortIsInput); }
    bool open(unsigned index, const std::string& portName) override
    {
        close();
        const std::string target = jackPeer(JackPortIsInput, index, "target");
        if (target.empty())
            return false;
        if (port.open(JackMidiPort::Direction::Send, outputClient, portName, target))
            return true;
        logPrintf(LogError, "RtMidi: %s", port.errorText().c_str());
        return false;
    }
    void close() override { port.close(); }
    bool isOpen() const override { return port.isOpen(); }
    void send(const unsigned char* bytes, std::size_t count) override
    {
        // A closed port drops the message silently; only a message that an open port refuses is
        // logged.
        if (port.isOpen() && !port.send(bytes, count))
            logMessage("MIDI output: a message was dropped (the JACK server did not take the queued ones)");
    }

private:
    JackMidiPort port;
};

// Makes one of the objects on the chosen back end; null (logged once) without one.
template <typename Made, typename Alsa, typename Jack>
std::unique_ptr<Made> make()
{
    // A failed attempt leaves the caller's pointer null, so each later request chooses and probes
    // again, and a server started in the meantime is found.
    const RtMidiPorts::Backend backend = chooseBackend();
    if (backend == RtMidiPorts::Backend::Automatic) {
        if (!unavailableLogged)
            logMessage("MIDI: neither the ALSA sequencer nor a JACK server is available; no MIDI ports.");
        // Keeps those repeated attempts from filling the log; a success clears it, so a later loss
        // of the back end is logged once more.
        unavailableLogged = true;
        return nullptr;
    }
    try {
        std::unique_ptr<Made> made;
        if (backend == RtMidiPorts::Backend::Alsa)
            made = std::make_unique<Alsa>();
        else
            made = std::make_unique<Jack>();
        // Recorded only after the constructor succeeded, so a back end that throws does not bind
        // the other direction.
        inUse = backend;
        unavailableLogged = false;
        return made;
    } catch (const std::exception& e) {
        logPrintf(LogError, "RtMidi: %s", e.what());
        return nullptr;
    }
}

bool ownPort(const std::string& name)
{
    const auto startsWith = [&](const char* client) {
        // The colon ends the client name: "RtMidi Input Client:x" is the program's own port,
        // "RtMidi Input Client 2:x" is not.
        const std::string prefix = std::string(client) + ':';
        return name.compare(0, prefix.size(), prefix) == 0;
    };
    return startsWith(inputClient) || startsWith(outputClient);
}

std::vector<std::wstring> choosable(const std::vector<std::string>& ports)
{
    std::vector<std::wstring> names;
    for (const std::string& name : ports)
        if (!name.empty() && !ownPort(name))
            names.push_back(QString::fromStdString(name).toStdWString());
    return names;
}

// Wants an exact match; of several ports with the same name the first is taken. The search runs
// over the unfiltered names, so the result is a number that open accepts.
int indexOf(const std::vector<std::string>& names, const std::wstring& wanted)
{
    if (wanted.empty())
        return -1;
    const std::string name = QString::fromStdWString(wanted).toStdString();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return static_cast<int>(i);
    return -1;
}

template <typename T>
void release(std::unique_ptr<T>& midi)
{
    // inUse must still hold the back end here, which is why the callers set it back only
    // afterwards.
    if (midi && inUse == RtMidiPorts::Backend::Jack && PortAudioSystem::jackServerGone())
        logMessage("MIDI: the JACK server has gone; its MIDI client is left open");
    midi.reset();
}

} // namespace RtMidiPortsDetail

namespace RtMidiPorts {

Input* midiInInstance()
{
    using namespace RtMidiPortsDetail;
    if (!input)
        input = make<Input, AlsaInput, JackInput>();
    return input.get();
}

Output* midiOutInstance()
{
    using namespace RtMidiPortsDetail;
    if (!output)
        output = make<Output, AlsaOutput, JackOutput>();
    return output.get();
}

void releaseMidiIn()
{
    // The object goes first, then the listing client, which is closed even if the output lives on,
    // as its next listing opens another. With both objects gone inUse returns to Automatic, and
    // the next request chooses anew.
    RtMidiPortsDetail::release(RtMidiPortsDetail::input);
    RtMidiPortsDetail::releaseLister();
    if (!RtMidiPortsDetail::output)
        RtMidiPortsDetail::inUse = Backend::Automatic;
}

void releaseMidiOut()
{
    RtMidiPortsDetail::release(RtMidiPortsDetail::output);
    RtMidiPortsDetail::releaseLister();
    if (!RtMidiPortsDetail::input)
        RtMidiPortsDetail::inUse = Backend::Automatic;
}

std::vector<std::wstring> inputPortNames()
{
    // Asking for the names creates the input object if there is none yet, and with it settles the
    // back end.
    Input* in = midiInInstance();
    return in ? RtMidiPortsDetail::choosable(in->sourceNames()) : std::vector<std::wstring>();
}

std::vector<std::wstring> outputPortNames()
{
    Output* out = midiOutInstance();
    return out ? RtMidiPortsDetail::choosable(out->targetNames()) : std::vector<std::wstring>();
}

int inputPortIndex(const std::wstring& name)
{
    Input* in = midiInInstance();
    return in ? RtMidiPortsDetail::indexOf(in->sourceNames(), name) : -1;
}

int outputPortIndex(const std::wstring& name)
{
    Output* out = midiOutInstance();
    return out ? RtMidiPortsDetail::indexOf(out->targetNames(), name) : -1;
}

void setBackend(Backend backend)
{
    // Takes effect when an object is next made; existing ones keep their back end until they are
    // released.
    RtMidiPortsDetail::requested = backend;
}

Backend backendInUse()
{
    return RtMidiPortsDetail::inUse;
}

bool alsaSequencerAvailable()
{
    // Opening the device for reading and writing shows that it exists and that this process may
    // use it. O_NONBLOCK keeps the probe from waiting, and the descriptor is closed at once.
    const int fd = ::open("/dev/snd/seq", O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool jackServerRunning()
{
    jack_status_t status{};
    // A server is detected by connecting to it for a moment; JackNoStartServer keeps the question
    // from starting one.
    jack_client_t* client = jack_client_open("quorindel-midi-probe", JackNoStartServer, &status);
    if (!client)
        return false;
    jack_client_close(client);
    return true;
}

} // namespace RtMidiPorts
