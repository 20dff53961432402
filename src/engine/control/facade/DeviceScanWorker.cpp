/*
 * Runs one device scan on its own thread and hands the filled device manager back once. The worker
 * and the thread share a State, whose mutex guards the finished flag and the callback. The thread
 * sets the flag, wakes a waiting take and posts the callback to the context's thread. Destruction
 * cancels the callback and joins, while abandon lets an unfinished thread run on.
 */
#include "engine/control/facade/DeviceScanWorker.h"

#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/control/facade/RecorderFactory.h"
#include "engine/audio-io/playback/PlayerBase.h"
#include "foundation/CrossThreadCall.h"
#include "foundation/Log.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

// Held by shared pointer from both sides, so a detached thread still has valid state after the
// worker is gone.
struct DeviceScanWorker::State
{
    std::mutex mutex;
    std::condition_variable finishedChanged;
    bool finished = false;
    // Cleared (under the mutex) when the scan is abandoned: nobody is called back then.
    QObject* context = nullptr;
    std::function<void()> done;
    std::unique_ptr<DeviceOptionsManager> devices;
    std::thread thread;
};

namespace DeviceScanWorkerDetail {

// The questions the set-up after the scan asks the devices, in the same order, so that it finds
// every answer kept (AppEngineImplementation::completeDeviceSetUp: the recorder's input format,
// the tone generator's output rate).
void scan(DeviceOptionsManager& devices, Options::BrisantoGraphOptions& options)
{
    // Switched on before the first question, so that the answers below are kept.
    devices.keepDeviceAnswers(true);
    devices.enumerateDevices(false);
    if (!devices.inputDevices().empty()) {
        const std::unique_ptr<RecorderBase> recorder = createRecorder(devices, options, true);
        if (devices.isToneGeneratorInput())
            devices.chooseToneGeneratorOutputRate();
        if (recorder)
            devices.ensureWorkingInputFormat(*recorder);
    }
    devices.chooseToneGeneratorOutputRate();
}

} // namespace DeviceScanWorkerDetail

DeviceScanWorker::DeviceScanWorker(std::unique_ptr<DeviceOptionsManager> devices,
                                   Options::BrisantoGraphOptions& options, QObject* context,
                                   std::function<void()> done)
    : state(std::make_shared<State>())
{
    state->devices = std::move(devices);
    state->context = context;
    state->done = std::move(done);
    std::shared_ptr<State> shared = state;
    Options::BrisantoGraphOptions* optionsPointer = &options;
    // The thread captures the shared state and not the worker, which may be destroyed first after
    // an abandon.
    state->thread = std::thread([shared, optionsPointer] {
        logMessage("scanning the devices");
        try {
            // An exception leaving a thread function would end the process. After a failure the
            // scan still counts as finished, with whatever the manager holds by then.
            DeviceScanWorkerDetail::scan(*shared->devices, *optionsPointer);
        } catch (const std::exception& error) {
            logPrintf(LogError, "The device scan failed: %s", error.what());
        }
        logMessage("scanned the devices");
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->finished = true;
        shared->finishedChanged.notify_all();
        // Posted under the mutex, so once abandon or the destructor has cleared the context no
        // callback can be posted any more.
        if (shared->context && shared->done)
            CrossThreadCall::post(shared->context, std::move(shared->done));
    });
}

DeviceScanWorker::~DeviceScanWorker()
{
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->context = nullptr;
    }
    // Joined outside the lock, since the thread needs the mutex to finish.
    if (state->thread.joinable())
        state->thread.join();
}

bool DeviceScanWorker::finished() const
{
    std::lock_guard<std::mutex> lock(state->mutex);
    return state->finished;
}

std::unique_ptr<DeviceOptionsManager> DeviceScanWorker::take(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(state->mutex);
    if (timeoutMs < 0)
        state->finishedChanged.wait(lock, [this] { return state->finished; });
    else if (!state->finishedChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return state->finished; }))
        return nullptr;
    // Released before the join, as the thread may still hold or need it. A second take finds no
    // thread to join and returns the emptied pointer.
    lock.unlock();
    if (state->thread.joinable())
        state->thread.join();
    return std::move(state->devices);
}

void DeviceScanWorker::abandon()
{
    std::lock_guard<std::mutex> lock(state->mutex);
    state->context = nullptr;
    state->done = nullptr;
    // A finished thread is left joinable for the destructor; a detached one is not waited for.
    if (!state->finished && state->thread.joinable())
        state->thread.detach();
}
