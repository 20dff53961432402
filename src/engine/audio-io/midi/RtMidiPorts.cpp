#include "engine/audio-io/midi/RtMidiPorts.h"

#include "engine/audio-io/devices/PortAudioSystem.h"
#include "foundation/Log.h"

#include <QString>

#include <RtMidi.h>
#include <jack/jack.h>
#include <jack/types.h>

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <type_traits>

namespace RtMidiPortsDetail {

std::unique_ptr<RtMidiIn> input;
std::unique_ptr<RtMidiOut> output;
RtMidiPorts::Backend requested = RtMidiPorts::Backend::Automatic;
RtMidiPorts::Backend inUse = RtMidiPorts::Backend::Automatic;
bool unavailableLogged = false;
// On JACK the lists are read through this client of the program's own, which is never activated:
// the library activates its clients when it first lists ports, and an active client's thread is
// woken every period of the server although no port of it is open. The library's objects are
// made when a port opens.
jack_client_t* lister = nullptr;

constexpr const char* inputClient = "RtMidi Input Client";
constexpr const char* outputClient = "RtMidi Output Client";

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

RtMidi::Api apiOf(RtMidiPorts::Backend backend)
{
    return backend == RtMidiPorts::Backend::Alsa ? RtMidi::LINUX_ALSA : RtMidi::UNIX_JACK;
}

// Makes one of the objects on the chosen back end; null (logged once) without one.
template <typename T>
std::unique_ptr<T> make(const char* clientName)
{
    const RtMidiPorts::Backend backend = chooseBackend();
    if (backend == RtMidiPorts::Backend::Automatic) {
        if (!unavailableLogged)
            logMessage("MIDI: neither the ALSA sequencer nor a JACK server is available; no MIDI ports.");
        unavailableLogged = true;
        return nullptr;
    }
    try {
        std::unique_ptr<T> made;
        if constexpr (std::is_same_v<T, RtMidiIn>)
            made = std::make_unique<RtMidiIn>(apiOf(backend), clientName, 100u);
        else
            made = std::make_unique<RtMidiOut>(apiOf(backend), clientName);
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
        const std::string prefix = std::string(client) + ':';
        return name.compare(0, prefix.size(), prefix) == 0;
    };
    return startsWith(inputClient) || startsWith(outputClient);
}

// The JACK MIDI ports the library lists, in its order: an input object lists the ports that send
// (JACK's output ports), an output object those that receive.
std::vector<std::string> jackPortNames(unsigned long flags)
{
    std::vector<std::string> names;
    if (!lister) {
        jack_status_t status{};
        lister = jack_client_open("Quorindel MIDI ports", JackNoStartServer, &status);
        if (!lister)
            return names;
    }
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
    // As the library's clients below: one of a server that went away is left to the process's end.
    if (!PortAudioSystem::jackServerGone())
        jack_client_close(lister);
    lister = nullptr;
}

template <typename T>
std::vector<std::string> portNames(T* midi)
{
    std::vector<std::string> names;
    if (!midi)
        return names;
    try {
        const unsigned count = midi->getPortCount();
        for (unsigned i = 0; i < count; ++i)
            names.push_back(midi->getPortName(i));
    } catch (const std::exception& e) {
        logPrintf(LogError, "RtMidi: %s", e.what());
    }
    return names;
}

std::vector<std::wstring> choosable(const std::vector<std::string>& ports)
{
    std::vector<std::wstring> names;
    for (const std::string& name : ports)
        if (!name.empty() && !ownPort(name))
            names.push_back(QString::fromStdString(name).toStdWString());
    return names;
}

template <typename T>
int indexOf(T* midi, const std::wstring& wanted)
{
    if (wanted.empty())
        return -1;
    const std::string name = QString::fromStdWString(wanted).toStdString();
    const std::vector<std::string> names = portNames(midi);
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return static_cast<int>(i);
    return -1;
}

// A JACK client of a server that went away is never closed (libjack would crash the process in
// jack_client_close): its object is left to the process's end.
template <typename T>
void release(std::unique_ptr<T>& midi)
{
    if (midi && inUse == RtMidiPorts::Backend::Jack && PortAudioSystem::jackServerGone()) {
        logMessage("MIDI: the JACK server has gone; its MIDI client is left open");
        (void)midi.release();
        return;
    }
    midi.reset();
}

} // namespace RtMidiPortsDetail

namespace RtMidiPorts {

RtMidiIn* midiInInstance()
{
    if (!RtMidiPortsDetail::input)
        RtMidiPortsDetail::input = RtMidiPortsDetail::make<RtMidiIn>(RtMidiPortsDetail::inputClient);
    return RtMidiPortsDetail::input.get();
}

RtMidiOut* midiOutInstance()
{
    if (!RtMidiPortsDetail::output)
        RtMidiPortsDetail::output = RtMidiPortsDetail::make<RtMidiOut>(RtMidiPortsDetail::outputClient);
    return RtMidiPortsDetail::output.get();
}

void releaseMidiIn()
{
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
    using namespace RtMidiPortsDetail;
    if (!input && chooseBackend() == Backend::Jack)
        return choosable(jackPortNames(JackPortIsOutput));
    return choosable(portNames(midiInInstance()));
}

std::vector<std::wstring> outputPortNames()
{
    using namespace RtMidiPortsDetail;
    if (!output && chooseBackend() == Backend::Jack)
        return choosable(jackPortNames(JackPortIsInput));
    return choosable(portNames(midiOutInstance()));
}

int inputPortIndex(const std::wstring& name)
{
    return RtMidiPortsDetail::indexOf(midiInInstance(), name);
}

int outputPortIndex(const std::wstring& name)
{
    return RtMidiPortsDetail::indexOf(midiOutInstance(), name);
}

void setBackend(Backend backend)
{
    RtMidiPortsDetail::requested = backend;
}

Backend backendInUse()
{
    return RtMidiPortsDetail::inUse;
}

bool alsaSequencerAvailable()
{
    const int fd = ::open("/dev/snd/seq", O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool jackServerRunning()
{
    jack_status_t status{};
    jack_client_t* client = jack_client_open("quorindel-midi-probe", JackNoStartServer, &status);
    if (!client)
        return false;
    jack_client_close(client);
    return true;
}

} // namespace RtMidiPorts
