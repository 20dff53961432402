// The device lists of the program's start, read on a thread of their own: PortAudio's start, the
// MIDI ports and the input format and output rate checks each wait on the audio server (seconds
// when the server is slow to answer), and the main window must not wait for them. The thread
// works on a device manager of its own, made with the settings of the engine's; the engine takes
// its lists and answers once it has finished (DeviceOptionsManager::takeScan).
//
// While a scan runs, PortAudio and the MIDI ports belong to its thread: every GUI-thread use of
// the devices waits for it first (AppEngineImplementation::completeDeviceSetUp).
#pragma once

#include <QObject>

#include <functional>
#include <memory>

class DeviceOptionsManager;
namespace Options {
class BrisantoGraphOptions;
}

class DeviceScanWorker
{
public:
    // GUI thread. devices holds the settings to scan with; options is passed to the recorder
    // factory, which reads nothing of it. done runs on context's thread once the scan has
    // finished, unless context has gone or the scan was abandoned first.
    DeviceScanWorker(std::unique_ptr<DeviceOptionsManager> devices, Options::BrisantoGraphOptions& options,
                     QObject* context, std::function<void()> done);
    // Waits for the scan (see abandon for a scan that must not be waited for).
    ~DeviceScanWorker();
    DeviceScanWorker(const DeviceScanWorker&) = delete;
    DeviceScanWorker& operator=(const DeviceScanWorker&) = delete;

    bool finished() const;
    // Waits for the scan at most timeoutMs (negative: as long as it takes) and hands over the
    // manager it filled; null when it has not finished in time or was taken already.
    std::unique_ptr<DeviceOptionsManager> take(int timeoutMs);
    // For the program's end: a scan still waiting on its server is left to the process's end
    // (its thread runs on, detached, and calls nobody back).
    void abandon();

private:
    struct State;
    std::shared_ptr<State> state;
};
