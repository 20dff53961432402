/*
 * Records what the program plays through a JACK server and measures it. open() starts the client,
 * connectToPlayback() links its input to the sources of the first playback port, and process()
 * appends each cycle to a buffer that never grows. The JACK thread is the only writer; readers on
 * other threads go by the atomic frame count, which is raised only after the samples are in place.
 * The two free functions work on the copies that frames() returns.
 */
#include "JackOutputTap.h"

#include <jack/jack.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

JackOutputTap::JackOutputTap(double capacitySeconds)
    : buffer(static_cast<std::size_t>(std::max(capacitySeconds, 1.0) * 192000.0))
{
}

JackOutputTap::~JackOutputTap()
{
    if (client) {
        jack_deactivate(client);
        jack_client_close(client);
    }
}

std::string JackOutputTap::open()
{
    jack_status_t status{};
    client = jack_client_open("quorindel-output-tap", JackNoStartServer, &status);
    if (!client)
        return "the tap's JACK client did not open (status " + std::to_string(static_cast<int>(status)) + ")";
    rate = static_cast<int>(jack_get_sample_rate(client));
    port = jack_port_register(client, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    if (!port)
        return "the tap's port was not registered";
    jack_set_process_callback(
        client, [](jack_nframes_t n, void* self) { return process(n, self); }, this);
    if (jack_activate(client) != 0)
        return "the tap's client did not start";
    return {};
}

int JackOutputTap::process(unsigned nframes, void* self)
{
    auto* tap = static_cast<JackOutputTap*>(self);
    const auto* in = static_cast<const float*>(jack_port_get_buffer(tap->port, nframes));
    // Relaxed is enough, as this thread alone writes the count.
    const std::size_t at = tap->written.load(std::memory_order_relaxed);
    // Stored before the count first rises, so a reader that sees a frame also sees its cycle time.
    if (at == 0)
        tap->firstCycle.store(static_cast<long long>(jack_last_frame_time(tap->client)), std::memory_order_release);
    // Clips the last block to the space left; once the buffer is full, n is 0 and the count stands
    // still.
    const std::size_t n = std::min<std::size_t>(nframes, tap->buffer.size() - at);
    if (n > 0) {
        std::memcpy(tap->buffer.data() + at, in, n * sizeof(float));
        // The release pairs with the acquire in frameCount(): a reader that sees the new count
        // sees the copied samples.
        tap->written.store(at + n, std::memory_order_release);
    }
    return 0;
}

int JackOutputTap::connectToPlayback()
{
    if (!client)
        return 0;
    jack_port_t* speaker = jack_port_by_name(client, "system:playback_1");
    if (!speaker)
        return 0;
    int connected = 0;
    if (const char** feeding = jack_port_get_all_connections(client, speaker)) {
        for (const char** name = feeding; *name; ++name)
            if (jack_connect(client, *name, jack_port_name(port)) == 0 || jack_port_connected_to(port, *name))
                ++connected;
        jack_free(feeding);
    }
    return connected;
}

long long JackOutputTap::frameTimeNow() const
{
    return client ? static_cast<long long>(jack_frame_time(client)) : -1;
}

int JackOutputTap::playbackLatency() const
{
    jack_port_t* speaker = client ? jack_port_by_name(client, "system:playback_1") : nullptr;
    if (!speaker)
        return -1;
    jack_latency_range_t range{};
    jack_port_get_latency_range(speaker, JackPlaybackLatency, &range);
    return static_cast<int>(range.max);
}

std::vector<float> JackOutputTap::frames(std::size_t from, std::size_t to) const
{
    // Limits the copy to finished frames, so it never touches the part process() may be writing.
    to = std::min(to, frameCount());
    if (from >= to)
        return {};
    return std::vector<float>(buffer.begin() + static_cast<std::ptrdiff_t>(from), buffer.begin() + static_cast<std::ptrdiff_t>(to));
}

double toneAmplitude(const std::vector<float>& frames, double frequency, int sampleRate)
{
    if (frames.empty() || sampleRate <= 0)
        return 0.0;
    const double w = 2.0 * std::numbers::pi * frequency / sampleRate;
    const double c = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    for (float x : frames) {
        const double s = x + c * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    // A sine of amplitude A over N frames, in whole periods, gives a power of (A * N / 2) squared.
    // With A = 0.5 and N = 4800 the root is 1200, and 2 * 1200 / 4800 gives 0.5 again. Rounding
    // can push a tiny power below zero, hence the max before the root.
    const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    return 2.0 * std::sqrt(std::max(power, 0.0)) / static_cast<double>(frames.size());
}

double rootMeanSquare(const std::vector<float>& frames)
{
    if (frames.empty())
        return 0.0;
    double sum = 0.0;
    for (float x : frames)
        sum += static_cast<double>(x) * x;
    return std::sqrt(sum / static_cast<double>(frames.size()));
}
