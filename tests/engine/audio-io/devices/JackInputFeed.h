// A sound source on the test's JACK server: a client of our own with two output ports, each a
// sine of its own frequency (or an EGG on the right), connected to whatever the server's capture ports feed, so that a
// program recording from the server records these two channels (left, right) instead of the
// dummy driver's silence. The sines are computed in the process callback; nothing allocates there.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>

struct _jack_client;
struct _jack_port;

class JackInputFeed
{
public:
    // Amplitudes are of the sines' peaks (1 = full scale).
    JackInputFeed(double leftHz, double leftAmplitude, double rightHz, double rightAmplitude);
    ~JackInputFeed();
    JackInputFeed(const JackInputFeed&) = delete;
    JackInputFeed& operator=(const JackInputFeed&) = delete;

    // Opens the client on the current default server; empty when it runs, else the problem.
    std::string open();
    // Connects the left port to every input port that "system:capture_1" feeds now, the right one
    // to those of "system:capture_2" (a recorder opens its stream when it starts, so call this
    // after recording began). The number of connections made.
    int connectToCapture();
    int sampleRate() const { return rate; }
    // The right channel is the EGG of cycles at its frequency (steep closing, slower opening)
    // instead of a sine. Set before open.
    bool eggOnRight = false;

private:
    static int process(unsigned nframes, void* self);

    _jack_client* client = nullptr;
    _jack_port* ports[2] = {nullptr, nullptr};
    double frequency[2];
    double amplitude[2];
    double phase[2] = {0.0, 0.0};
    int rate = 0;
};
