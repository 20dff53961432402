#pragma once
// The sung voice of the benchmarks that show the program a file, written as a 16-bit WAV file.
#include <QString>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace sungVoice {

// A sung voice as the program is shown one: phrases of notes that glide into each other, a 5.5 Hz
// vibrato of +-50 cents, twelve harmonics shaped by a vowel's formants that move from note to note,
// breath noise (fixed seed) and a short breath between phrases. A steady tone would leave the
// spectrum pane almost still and the figure far below the real program's.
inline bool write(const QString& path, int seconds, int rate)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.toUtf8().constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    constexpr double kNoteSeconds = 0.8;
    constexpr double kGlideSeconds = 0.12;
    constexpr int kNotesPerPhrase = 6;
    constexpr double kBreathSeconds = 0.5;
    const double notes[] = {220.0, 246.9, 277.2, 329.6, 293.7, 261.6, 196.0, 233.1};
    // First and second formants of a, e, i, o, u.
    const double formants[5][2] = {{800, 1200}, {500, 1900}, {300, 2300}, {500, 900}, {320, 800}};
    constexpr double kPhraseSeconds = kNotesPerPhrase * kNoteSeconds + kBreathSeconds;
    std::vector<short> samples(static_cast<size_t>(seconds) * rate);
    std::uint32_t seed = 12345;
    auto noise = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return double(seed >> 8) / double(1u << 24) * 2.0 - 1.0;
    };
    double phase = 0.0;
    for (size_t i = 0; i < samples.size(); ++i) {
        const double t = double(i) / rate;
        const int phrase = static_cast<int>(t / kPhraseSeconds);
        const double inPhrase = t - phrase * kPhraseSeconds;
        const int note = static_cast<int>(inPhrase / kNoteSeconds);
        if (note >= kNotesPerPhrase) {
            samples[i] = static_cast<short>(300.0 * noise());
            continue;
        }
        const int index = (phrase * 3 + note) % 8;
        const int previous = note > 0 ? (phrase * 3 + note - 1) % 8 : index;
        const double inNote = inPhrase - note * kNoteSeconds;
        const double glide = std::min(1.0, inNote / kGlideSeconds);
        const double base = notes[previous] * std::pow(notes[index] / notes[previous], glide);
        const double f0 = base * std::pow(2.0, 0.5 / 12.0 * std::sin(2.0 * std::numbers::pi * 5.5 * t));
        phase += 2.0 * std::numbers::pi * f0 / rate;
        const auto& vowel = formants[index % 5];
        double s = 0.0;
        for (int h = 1; h <= 12; ++h) {
            const double f = h * f0;
            const double gain = 1.0 / h + 0.8 * std::exp(-std::pow((f - vowel[0]) / 150.0, 2)) +
                                0.5 * std::exp(-std::pow((f - vowel[1]) / 200.0, 2));
            s += gain * std::sin(h * phase);
        }
        // Onsets and ends of the phrase swell and fade.
        const double envelope = std::min({1.0, inPhrase / 0.08, (kNotesPerPhrase * kNoteSeconds - inPhrase) / 0.08});
        samples[i] = static_cast<short>(std::clamp(envelope * 4000.0 * s + 400.0 * noise(), -32000.0, 32000.0));
    }
    const sf_count_t written = sf_writef_short(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(file);
    return written == static_cast<sf_count_t>(samples.size());
}

} // namespace sungVoice
