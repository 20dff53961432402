// The built-in software synthesiser: FluidSynth with the General MIDI sound font, rendered into
// the program's own PortAudio output player (FluidSynth's audio drivers are never used). The
// output stream runs from the first note-on until 12 s after the last note ended.
#pragma once

#include "engine/store/audio/AudioFormat.h"
#include "engine/audio-io/midi/MidiOutDevice.h"
#include "engine/audio-io/playback/PlayerSource.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

class DeviceOptionsManager;
class PlayerBase;
typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_synth_t fluid_synth_t;

// Renders the synthesiser into the output player's buffers (interleaved stereo floats).
class FluidSynthPortAudioDriver : public PlayerSource
{
public:
    explicit FluidSynthPortAudioDriver(int latencyMs);

    // The synthesiser to render, or null for silence; taken under the player mutex, so a
    // synthesiser is never removed while it renders.
    void setSynth(fluid_synth_t* synth);
    // Reads the sample rate and period size back from the synthesiser's settings.
    void configure(fluid_settings_t* settings);

    // Audio callback thread, player mutex held.
    bool read(float* buffer, unsigned sampleCount, unsigned frameCount) override;
    const PlaybackFormat* format() override { return &audioFormat; }
    int latencyMs() override { return latency; }
    int framesPerBuffer() override { return frames; }

    // The player mutex of the synthesiser's player.
    std::mutex mutex;

private:
    PlaybackFormat audioFormat;
    int latency;
    int frames = 0;
    fluid_synth_t* synth = nullptr;
};

class FSMidiOutDevice : public QObject, public MidiOutDevice
{
    Q_OBJECT
public:
    static constexpr int IdleTimeoutMs = 12000;

    // The output player comes from the player factory on the options' output device; the
    // latency is the option "waveGeneratorLatency", the rate "waveGeneratorSamplingRate2".
    explicit FSMidiOutDevice(DeviceOptionsManager* deviceOptions);
    ~FSMidiOutDevice() override;

    // Verifies and loads the sound font on a worker thread; notes do nothing until it is loaded
    // (soundFontLoaded tells when). A missing file is logged at once.
    void open(int port) override;
    void close() override;
    void setOutputTap(PlayerListener* listener) override;
    void programChange(int channel, int program) override;
    void noteOn(int channel, int note, int velocity) override;
    void noteOff(int channel, int note) override;
    void allNotesOff(int channel) override;
    void pitchBend(int channel, int value) override;

    bool soundFontLoaded() const { return soundFontId >= 0; }
    bool isLoading() const { return loader.joinable(); }
    // Runs the event loop until a load that is under way has finished; true when the font is
    // loaded. For callers that need the synthesiser at once (tests, tools).
    bool waitUntilLoaded(int timeoutMs);
    PlayerBase* outputPlayer() const { return player.get(); }
    // The synthesiser, null unless open; GUI thread.
    fluid_synth_t* synthesizer() const { return synth; }
    FluidSynthPortAudioDriver* driver() const { return synthDriver.get(); }
    const QTimer& idleTimer() const { return idle; }
    // The idle timer's handler: stops the output stream unless notes sound or the output is
    // being recorded.
    void onIdle();

signals:
    // The sound font finished loading (ok) or failed; GUI thread.
    void loadFinished(bool ok);

protected:
    void controlChange(int channel, int controller, int value) override;

private:
    // GUI thread, queued by the loader: takes the loader's result.
    Q_INVOKABLE void takeLoadResult();
    void finishLoading(int id, const QString& path, int generation);
    void stopLoader();
    void releaseSynth();
    void startIdleTimerIfSilent();
    // Selects the channel's program in the synthesiser before its first note: the font's samples
    // are read when a preset is selected, so a channel that never sounds costs nothing.
    void selectProgramOnce(int channel);

    DeviceOptionsManager* deviceOptions;
    int soundFontId = -1;
    // Programs asked for, selected on a channel once it plays (bit set).
    std::array<int, 16> programs{};
    std::uint32_t selectedPrograms = 0;
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    std::unique_ptr<FluidSynthPortAudioDriver> synthDriver;
    std::unique_ptr<PlayerBase> player;
    QTimer idle;
    std::thread loader;
    std::atomic<bool> cancelLoading{false};
    // Results of a load that was given up come back stale.
    int loadGeneration = 0;
    // What the loader found, handed to the GUI thread under a lock of its own: the queued call
    // that tells the GUI thread carries nothing, so that no state of ours crosses threads only
    // through Qt's event queue.
    struct LoadResult
    {
        bool ready = false;
        int id = -1;
        QString path;
        int generation = 0;
    };
    std::mutex loadResultMutex;
    LoadResult loadResult;
};
