/*
 * Plays two computed channels into a JACK server as if they came from its capture ports. open()
 * registers the ports and activates the client; from then on JACK calls process() from its own
 * thread in each cycle. connectToCapture() is a later, separate step, since it copies the
 * connections that exist at that moment. The callback alone changes the phases, and it reads rate,
 * frequency and amplitude without locking, so these are settled before activation.
 */
#include "JackInputFeed.h"

#include <jack/jack.h>

#include <cmath>
#include <numbers>

JackInputFeed::JackInputFeed(double leftHz, double leftAmplitude, double rightHz, double rightAmplitude)
    : frequency{leftHz, rightHz}
    , amplitude{leftAmplitude, rightAmplitude}
{
}

JackInputFeed::~JackInputFeed()
{
    if (client) {
        jack_deactivate(client);
        jack_client_close(client);
    }
}

std::string JackInputFeed::open()
{
    jack_status_t status{};
    client = jack_client_open("quorindel-input-feed", JackNoStartServer, &status);
    if (!client)
        return "the feed's JACK client did not open (status " + std::to_string(static_cast<int>(status)) + ")";
    // Must be known before jack_activate: process() divides by it in the first cycle.
    rate = static_cast<int>(jack_get_sample_rate(client));
    const char* names[2] = {"left", "right"};
    for (int i = 0; i < 2; ++i) {
        ports[i] = jack_port_register(client, names[i], JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        // An early return leaves the client open; the destructor closes it.
        if (!ports[i])
            return std::string("the feed's port ") + names[i] + " was not registered";
    }
    jack_set_process_callback(
        client, [](jack_nframes_t n, void* self) { return process(n, self); }, this);
    if (jack_activate(client) != 0)
        return "the feed's client did not start";
    return {};
}

namespace {

// 0 -> 1 raised-cosine step of width centred at centre (in cycles).
double rise(double phase, double centre, double width)
{
    const double d = phase - centre;
    if (d <= -width / 2)
        return 0.0;
    if (d >= width / 2)
        return 1.0;
    return 0.5 - 0.5 * std::cos(std::numbers::pi * (d + width / 2) / width);
}

// An EGG cycle (phase 0 to 1): the folds close steeply at 0.2 and open more slowly at 0.6;
// -1 open, 1 closed.
double eggCycle(double phase)
{
    // The closing step runs from 0.17 to 0.23, the opening one from 0.525 to 0.675. At phase 0.4
    // this gives 2 * 1 * (1 - 0) - 1 = 1, at 0.8 it gives 2 * 1 * (1 - 1) - 1 = -1.
    return 2.0 * rise(phase, 0.2, 0.06) * (1.0 - rise(phase, 0.6, 0.15)) - 1.0;
}

} // namespace

int JackInputFeed::process(unsigned nframes, void* self)
{
    auto* feed = static_cast<JackInputFeed*>(self);
    for (int c = 0; c < 2; ++c) {
        auto* out = static_cast<float*>(jack_port_get_buffer(feed->ports[c], nframes));
        const double step = 2.0 * std::numbers::pi * feed->frequency[c] / feed->rate;
        const bool egg = c == 1 && feed->eggOnRight;
        double p = feed->phase[c];
        for (unsigned i = 0; i < nframes; ++i) {
            const double v = egg ? eggCycle(std::fmod(p / (2.0 * std::numbers::pi), 1.0)) : std::sin(p);
            out[i] = static_cast<float>(feed->amplitude[c] * v);
            p += step;
        }
        // Carried into the next cycle so that the wave has no jump: 480 Hz at 48000 Hz advances
        // 5.12 periods in 512 frames, and 0.12 of a period is kept.
        feed->phase[c] = std::fmod(p, 2.0 * std::numbers::pi);
    }
    return 0;
}

int JackInputFeed::connectToCapture()
{
    if (!client)
        return 0;
    int connected = 0;
    for (int c = 0; c < 2; ++c) {
        const std::string capture = "system:capture_" + std::to_string(c + 1);
        jack_port_t* source = jack_port_by_name(client, capture.c_str());
        if (!source)
            continue;
        if (const char** fed = jack_port_get_all_connections(client, source)) {
            // A connection that already exists counts too, so a repeated call reports the same
            // number.
            for (const char** name = fed; *name; ++name)
                if (jack_connect(client, jack_port_name(ports[c]), *name) == 0 || jack_port_connected_to(ports[c], *name))
                    ++connected;
            jack_free(fed);
        }
    }
    return connected;
}
