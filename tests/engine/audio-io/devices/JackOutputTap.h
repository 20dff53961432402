// A listener on the test's JACK server: a client of our own whose input port is connected to
// whatever feeds "system:playback_1", so a test hears what the program sends to the speakers.
// The buffer is made before the client starts; the process callback only copies into it.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

struct _jack_client;
struct _jack_port;

class JackOutputTap
{
public:
    // capacitySeconds: how much sound the tap keeps; what comes later is dropped.
    explicit JackOutputTap(double capacitySeconds = 20.0);
    ~JackOutputTap();
    JackOutputTap(const JackOutputTap&) = delete;
    JackOutputTap& operator=(const JackOutputTap&) = delete;

    // Opens the client on the current default server; empty when it runs, else the problem.
    std::string open();
    // Connects to every output port that feeds "system:playback_1" now (a player opens its
    // stream when it starts, so call this after the sound began). The number of ports connected.
    int connectToPlayback();
    // Frames heard so far (the tap's own clock: silence counts too).
    std::size_t frameCount() const { return written.load(std::memory_order_acquire); }
    // A copy of frames [from, to) of what was heard.
    std::vector<float> frames(std::size_t from, std::size_t to) const;
    int sampleRate() const { return rate; }
    // The server's frame time now (interpolated within the cycle), and that of the cycle that
    // brought the tap's first frame (-1 before it): tap frame i went to the speakers' port in the
    // cycle starting at firstFrameTime() + i (a synchronous server loses no cycle).
    long long frameTimeNow() const;
    long long firstFrameTime() const { return firstCycle.load(std::memory_order_acquire); }
    // The playback latency the server reports for "system:playback_1" in frames: how long what
    // reaches that port in a cycle takes from the cycle's start to the output.
    int playbackLatency() const;

private:
    static int process(unsigned nframes, void* self);

    _jack_client* client = nullptr;
    _jack_port* port = nullptr;
    std::vector<float> buffer;
    std::atomic<std::size_t> written{0};
    std::atomic<long long> firstCycle{-1};
    int rate = 0;
};

// The magnitude of frequency f in the frames, as the amplitude of a sine would be (Goertzel).
double toneAmplitude(const std::vector<float>& frames, double frequency, int sampleRate);
// Root mean square of the frames.
double rootMeanSquare(const std::vector<float>& frames);
