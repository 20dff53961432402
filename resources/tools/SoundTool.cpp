// Build-time tool: writes the speaker-test sound, a 440 Hz tone at -12 dBFS for one second on the
// left channel and then one second on the right, each with 20 ms fades, as Ogg Vorbis.
//   qd_sound_tool <output file>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: qd_sound_tool <output.ogg>\n");
        return 2;
    }
    constexpr int rate = 44100;
    constexpr int segment = rate;  // one second per channel
    constexpr int fade = rate / 50;
    constexpr double frequency = 440.0;
    const double amplitude = std::pow(10.0, -12.0 / 20.0);

    std::vector<float> frames(std::size_t(2 * segment) * 2, 0.0f);
    for (int channel = 0; channel < 2; ++channel) {
        for (int i = 0; i < segment; ++i) {
            double gain = 1.0;
            if (i < fade)
                gain = double(i) / fade;
            else if (i >= segment - fade)
                gain = double(segment - 1 - i) / fade;
            const double value = amplitude * gain * std::sin(2.0 * std::numbers::pi * frequency * i / rate);
            const std::size_t frame = std::size_t(channel * segment + i);
            frames[frame * 2 + std::size_t(channel)] = float(value);
        }
    }

    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* file = sf_open(argv[1], SFM_WRITE, &info);
    if (!file) {
        std::fprintf(stderr, "qd_sound_tool: %s\n", sf_strerror(nullptr));
        return 1;
    }
    double quality = 0.6;
    sf_command(file, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality);
    const sf_count_t count = sf_count_t(frames.size() / 2);
    const bool complete = sf_writef_float(file, frames.data(), count) == count;
    if (!complete)
        std::fprintf(stderr, "qd_sound_tool: %s\n", sf_strerror(file));
    return sf_close(file) == 0 && complete ? 0 : 1;
}
