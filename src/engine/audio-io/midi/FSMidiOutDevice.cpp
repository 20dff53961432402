/*
 * Plays MIDI notes through FluidSynth into an output player that pulls stereo blocks from the
 * synthesiser. open creates the synthesiser and starts a worker that loads the sound font; the
 * result returns to the GUI thread, and until soundFontId is set there the note methods return
 * early. The first note starts the player, and a timer stops it after a silent spell. The player
 * and the driver share one mutex, so the synthesiser can be detached between blocks. Teardown
 * joins the worker, detaches the synthesiser, stops the player and then frees FluidSynth's
 * objects.
 */
#include "engine/audio-io/midi/FSMidiOutDevice.h"

#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/audio-io/midi/SoundFontLookup.h"
#include "engine/audio-io/playback/PlayerBase.h"
#include "engine/audio-io/playback/PlayerFactory.h"
#include "foundation/Log.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace FSMidiOutDeviceDetail {

// FluidSynth's levels grow as messages get less serious, so the first test takes panics as well as
// errors.
void toLog(int level, const char* message, void*)
{
    const char* text = message ? message : "";
    if (level <= FLUID_ERR)
        logPrintf(LogError, "FluidSynth: %s", text);
    else if (level == FLUID_WARN)
        logPrintf(LogWarning, "FluidSynth: %s", text);
    else
        logPrintf(LogDebug, "FluidSynth: %s", text);
}

// FluidSynth writes its messages to the console unless told otherwise.
void routeLogOnce()
{
    // The log functions are global to FluidSynth, and a static initialiser runs once even if
    // several devices are constructed.
    static const bool routed = [] {
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, &toLog, nullptr);
        return true;
    }();
    (void)routed;
}

void logUnavailable(const QString& path)
{
    logPrintf(LogError, L"Cannot open sound font file %s. MIDI and piano playback unavailable.",
              path.toStdWString().c_str());
}

} // namespace FSMidiOutDeviceDetail

// ---- FluidSynthPortAudioDriver

FluidSynthPortAudioDriver::FluidSynthPortAudioDriver(int latencyMs)
    : latency(latencyMs)
{
}

void FluidSynthPortAudioDriver::setSynth(fluid_synth_t* newSynth)
{
    // Waits for a block being rendered to finish, so once this returns with null the old
    // synthesiser is no longer in use by read and may be deleted.
    std::lock_guard<std::mutex> guard(mutex);
    synth = newSynth;
}

void FluidSynthPortAudioDriver::configure(fluid_settings_t* settings)
{
    double rate = 0.0;
    int period = 0;
    fluid_settings_getnum(settings, "synth.sample-rate", &rate);
    fluid_settings_getint(settings, "audio.period-size", &period);
    frames = period;
    audioFormat.channels = 2;
    audioFormat.sampleRate = static_cast<int32_t>(std::lround(rate));
    audioFormat.bitsPerSample = 32;
}

bool FluidSynthPortAudioDriver::read(float* buffer, unsigned sampleCount, unsigned frameCount)
{
    if (!synth) {
        std::memset(buffer, 0, sizeof(float) * sampleCount);
        return false;
    }
    // Both channels go into the same buffer, left from index 0 and right from index 1, each in
    // steps of 2, which interleaves them.
    fluid_synth_write_float(synth, static_cast<int>(frameCount), buffer, 0, 2, buffer, 1, 2);
    return true;
}

// ---- FSMidiOutDevice

FSMidiOutDevice::FSMidiOutDevice(DeviceOptionsManager* options)
    : deviceOptions(options)
    , synthDriver(std::make_unique<FluidSynthPortAudioDriver>(options ? options->waveGeneratorLatencyMs() : 80))
{
    FSMidiOutDeviceDetail::routeLogOnce();
    // The player locks the driver's own mutex and reads from the driver, so the driver must
    // outlive it. The member order ensures this: player is declared after synthDriver and is
    // destroyed first.
    player = createPlayer(deviceOptions, &synthDriver->mutex, PlayerOutputSynthesizer, 0);
    trackNotes = true;
    player->setSource(synthDriver.get());
    idle.setSingleShot(true);
    idle.setInterval(IdleTimeoutMs);
    connect(&idle, &QTimer::timeout, this, &FSMidiOutDevice::onIdle);
}

FSMidiOutDevice::~FSMidiOutDevice()
{
    close();
}

void FSMidiOutDevice::open(int)
{
    const QString path = SoundFontLookup::soundFontPath();
    if (!QFileInfo::exists(path)) {
        logPrintf(LogError, L"Cannot open sound font file '%s'. MIDI and piano playback unavailable.",
                  path.toStdWString().c_str());
        return;
    }
    logMessage(QStringLiteral("Opening sound font '%1'").arg(path));
    // synth is set while the font is still loading, so a second open during that time starts no
    // second worker.
    if (opened || synth)
        return;
    settings = new_fluid_settings();
    // The rate must be set before the synthesiser exists: FluidSynth 2.3 ignores it afterwards.
    // It is the rate setting unless the output cannot play that (a JACK server runs at its own).
    fluid_settings_setnum(settings, "synth.sample-rate",
                          deviceOptions ? deviceOptions->chooseToneGeneratorOutputRate() : 44100);
    fluid_settings_setstr(settings, "audio.sample-format", "float");
    // Samples are read when a preset is first chosen on a channel, not all at once: a user who
    // never plays a note does not keep the whole General MIDI font (about 140 MB) in memory.
    fluid_settings_setint(settings, "synth.dynamic-sample-loading", 1);
    synth = settings ? new_fluid_synth(settings) : nullptr;
    if (!synth) {
        logError("Cannot create the software synthesizer. MIDI and piano playback unavailable.");
        releaseSynth();
        return;
    }
    synthDriver->setSynth(synth);
    synthDriver->configure(settings);

    // Checking the font's digest and loading its 140 MB both take long: a worker does them.
    cancelLoading = false;
    // The worker carries its own copy of the number, so that its result can be told from that of a
    // later load.
    const int generation = ++loadGeneration;
    fluid_synth_t* target = synth;
    // The previous worker has been joined whenever synth is null, which matters because assigning
    // to a joinable std::thread terminates the program. The worker gets the synthesiser as a
    // copied pointer, and stopLoader joins it before that synthesiser is deleted.
    loader = std::thread([this, target, generation] {
        const QString found = SoundFontLookup::findVerifiedSoundFont(&cancelLoading);
        int id = -1;
        if (!found.isEmpty() && !cancelLoading.load())
            id = fluid_synth_sfload(target, QFile::encodeName(found).constData(), 0);
        {
            std::lock_guard<std::mutex> lock(loadResultMutex);
            loadResult = {true, id, found, generation};
        }
        QMetaObject::invokeMethod(this, "takeLoadResult", Qt::QueuedConnection);
    });
}

void FSMidiOutDevice::takeLoadResult()
{
    LoadResult taken;
    {
        std::lock_guard<std::mutex> lock(loadResultMutex);
        // Taking the result leaves an empty one behind, so if two queued calls find only one
        // result, the second sees ready as false and does nothing.
        taken = std::exchange(loadResult, LoadResult{});
    }
    // A later load's result may already have been taken by an earlier call.
    if (taken.ready)
        finishLoading(taken.id, taken.path, taken.generation);
}

void FSMidiOutDevice::finishLoading(int id, const QString& path, int generation)
{
    // If open made this load number 1 and close then raised the counter to 2, the late result
    // still says 1 and is dropped.
    if (generation != loadGeneration)
        return;
    // The worker queues its call as its last step, so this join is short. It also makes isLoading
    // false.
    if (loader.joinable())
        loader.join();
    if (id < 0) {
        FSMidiOutDeviceDetail::logUnavailable(path.isEmpty() ? SoundFontLookup::soundFontPath() : path);
        // Leaves synth null again, so that a later open can try once more.
        releaseSynth();
        emit loadFinished(false);
        return;
    }
    // From here on the note methods act. No program has been selected yet, so each channel starts
    // at program 0 and selects it with its first note.
    soundFontId = id;
    programs.fill(0);
    selectedPrograms = 0;
    MidiOutDevice::open(1);
    trackNotes = true;
    emit loadFinished(true);
}

bool FSMidiOutDevice::waitUntilLoaded(int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // The join in finishLoading ends this loop, and that runs from the event queue, so events must
    // be processed here; merely sleeping would always run into the timeout.
    while (loader.joinable() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return soundFontLoaded();
}

void FSMidiOutDevice::stopLoader()
{
    // Raised even when no worker runs, since a finished worker's call may still be queued. The
    // flag lets the worker skip loading the font, but a load already begun is waited for.
    ++loadGeneration;
    if (loader.joinable()) {
        cancelLoading = true;
        loader.join();
    }
}

void FSMidiOutDevice::releaseSynth()
{
    // The driver lets go first, so the audio thread cannot render a synthesiser being deleted. The
    // settings go last because the synthesiser uses them.
    synthDriver->setSynth(nullptr);
    if (synth) {
        if (soundFontId >= 0)
            fluid_synth_sfunload(synth, soundFontId, 1);
        delete_fluid_synth(synth);
    }
    if (settings)
        delete_fluid_settings(settings);
    soundFontId = -1;
    synth = nullptr;
    settings = nullptr;
}

void FSMidiOutDevice::close()
{
    // The worker may be loading into the synthesiser, so it has to end before anything is freed. A
    // repeated close, such as the destructor's, returns at the check below.
    stopLoader();
    idle.stop();
    if (!synth)
        return;
    MidiOutDevice::close();
    synthDriver->setSynth(nullptr);
    player->stop(true);
    releaseSynth();
}

void FSMidiOutDevice::setOutputTap(PlayerListener* listener)
{
    player->setListener(listener);
}

void FSMidiOutDevice::programChange(int channel, int program)
{
    if (soundFontId < 0 || !validChannel(channel))
        return;
    prepareChannel(channel);
    // The program is remembered in any case but sent only if the channel has already played;
    // otherwise its first note sends it. A program of 200 is stored as 127.
    programs[static_cast<size_t>(channel)] = std::clamp(program, 0, 127);
    if (selectedPrograms & (1u << channel))
        fluid_synth_program_change(synth, channel, programs[static_cast<size_t>(channel)]);
}

void FSMidiOutDevice::selectProgramOnce(int channel)
{
    // One bit stands for each channel: channel 9 tests and sets 0x200.
    if (selectedPrograms & (1u << channel))
        return;
    selectedPrograms |= 1u << channel;
    // The percussion channel's bank is the drum bank already, as a reset would choose it.
    fluid_synth_program_change(synth, channel, programs[static_cast<size_t>(channel)]);
}

void FSMidiOutDevice::noteOn(int channel, int note, int noteVelocity)
{
    if (soundFontId < 0 || note >= 128 || note < 0 || !validChannel(channel))
        return;
    // A negative velocity asks for the device's current default.
    if (noteVelocity < 0)
        noteVelocity = velocity;
    // The timer is stopped first, so that an earlier silence cannot end the stream under the new
    // note.
    idle.stop();
    player->start(true);
    prepareChannel(channel);
    selectProgramOnce(channel);
    fluid_synth_noteon(synth, channel, note, std::clamp(noteVelocity, 0, 127));
    MidiOutDevice::noteOn(channel, note, noteVelocity);
}

void FSMidiOutDevice::noteOff(int channel, int note)
{
    if (soundFontId < 0 || note >= 128 || note < 0 || !validChannel(channel))
        return;
    fluid_synth_noteoff(synth, channel, note);
    MidiOutDevice::noteOff(channel, note);
    startIdleTimerIfSilent();
}

void FSMidiOutDevice::allNotesOff(int channel)
{
    if (soundFontId < 0 || !validChannel(channel))
        return;
    // Controller 120 is MIDI's All Sound Off: the channel falls silent at once, without the
    // release phase that a normal note-off leaves.
    fluid_synth_cc(synth, channel, 120, 0);
    MidiOutDevice::allNotesOff(channel);
    startIdleTimerIfSilent();
}

void FSMidiOutDevice::pitchBend(int channel, int value)
{
    if (soundFontId < 0 || !validChannel(channel))
        return;
    value = std::clamp(value, -8192, 8191);
    MidiOutDevice::pitchBend(channel, value);
    prepareChannel(channel);
    // FluidSynth counts the bend from 0 to 16383 with 8192 as the centre, so -8192 becomes 0, 0
    // becomes 8192 and 8191 becomes 16383.
    fluid_synth_pitch_bend(synth, channel, value + 8192);
}

void FSMidiOutDevice::controlChange(int channel, int controller, int value)
{
    if (synth)
        fluid_synth_cc(synth, channel, controller, value);
}

void FSMidiOutDevice::startIdleTimerIfSilent()
{
    // Starting a running timer begins its interval anew, so the 12 seconds count from the latest
    // call that found no note sounding.
    if (soundingNotes().empty() && player->isActive(true))
        idle.start();
}

void FSMidiOutDevice::onIdle()
{
    if (!soundingNotes().empty())
        return;
    // A recording in progress takes its blocks from this stream, so the stream keeps running
    // through silence.
    if (PlayerListener* listener = player->listener(); listener && listener->isListening())
        return;
    player->stop(true);
}
