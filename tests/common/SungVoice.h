#pragma once
// A sung voice whose pitch is known at every instant, for tests that compare what the program
// reads or draws with the truth: phrases of notes that glide into each other, a 5.5 Hz vibrato
// of +-60 cents, twelve harmonics shaped by a vowel's formants, a little breath noise (fixed seed)
// and a short breath between phrases. Written as a 16-bit mono WAV file at any rate.

#include <QString>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace sungVoice {

constexpr double kNoteSeconds = 0.8;
constexpr double kGlideSeconds = 0.12;
constexpr int kNotesPerPhrase = 6;
constexpr double kBreathSeconds = 0.5;
constexpr double kPhraseSeconds = kNotesPerPhrase * kNoteSeconds + kBreathSeconds;
constexpr double kVibratoHz = 5.5;
constexpr double kVibratoCents = 60.0;
// Swell and fade at a phrase's ends.
constexpr double kEdgeSeconds = 0.08;

inline const double kNotes[8] = {220.0, 246.9, 277.2, 329.6, 293.7, 261.6, 196.0, 233.1};

// Where in the voice an instant lies.
struct Place
{
    bool voiced = false;
    int index = 0;       // the note sung (into kNotes)
    double inNote = 0.0; // seconds since the note began
};

inline Place placeAt(double t)
{
    const int phrase = static_cast<int>(t / kPhraseSeconds);
    const double inPhrase = t - phrase * kPhraseSeconds;
    const int note = static_cast<int>(inPhrase / kNoteSeconds);
    if (t < 0.0 || note >= kNotesPerPhrase)
        return {};
    return {true, (phrase * 3 + note) % 8, inPhrase - note * kNoteSeconds};
}

// The note's own pitch without vibrato (Hz), 0 in a breath.
inline double baseAt(double t)
{
    const Place p = placeAt(t);
    if (!p.voiced)
        return 0.0;
    const int phrase = static_cast<int>(t / kPhraseSeconds);
    const int note = static_cast<int>((t - phrase * kPhraseSeconds) / kNoteSeconds);
    const int previous = note > 0 ? (phrase * 3 + note - 1) % 8 : p.index;
    const double glide = std::min(1.0, p.inNote / kGlideSeconds);
    return kNotes[previous] * std::pow(kNotes[p.index] / kNotes[previous], glide);
}

// The sung pitch at t seconds (Hz), 0 in a breath.
inline double pitchAt(double t)
{
    const double base = baseAt(t);
    if (base <= 0.0)
        return 0.0;
    return base * std::exp2(kVibratoCents / 1200.0 * std::sin(2.0 * std::numbers::pi * kVibratoHz * t));
}

// True where the pitch is steady enough to judge a reading: past the glide and away from the
// phrase's swell and fade.
inline bool steadyAt(double t)
{
    const Place p = placeAt(t);
    if (!p.voiced || p.inNote < kGlideSeconds + 0.03)
        return false;
    const double inPhrase = std::fmod(t, kPhraseSeconds);
    return inPhrase > kEdgeSeconds + 0.03 && inPhrase < kNotesPerPhrase * kNoteSeconds - kEdgeSeconds - 0.03;
}

inline std::vector<short> samples(double seconds, int rate)
{
    const double formants[5][2] = {{800, 1200}, {500, 1900}, {300, 2300}, {500, 900}, {320, 800}};
    std::vector<short> out(static_cast<size_t>(seconds * rate));
    std::uint32_t seed = 12345;
    auto noise = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return double(seed >> 8) / double(1u << 24) * 2.0 - 1.0;
    };
    double phase = 0.0;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / rate;
        const Place p = placeAt(t);
        if (!p.voiced) {
            out[i] = static_cast<short>(300.0 * noise());
            continue;
        }
        const double f0 = pitchAt(t);
        phase += 2.0 * std::numbers::pi * f0 / rate;
        const auto& vowel = formants[p.index % 5];
        double s = 0.0;
        for (int h = 1; h <= 12; ++h) {
            const double f = h * f0;
            const double gain = 1.0 / h + 0.8 * std::exp(-std::pow((f - vowel[0]) / 150.0, 2)) +
                                0.5 * std::exp(-std::pow((f - vowel[1]) / 200.0, 2));
            s += gain * std::sin(h * phase);
        }
        const double inPhrase = std::fmod(t, kPhraseSeconds);
        const double envelope =
            std::min({1.0, inPhrase / kEdgeSeconds, (kNotesPerPhrase * kNoteSeconds - inPhrase) / kEdgeSeconds});
        out[i] = static_cast<short>(std::clamp(envelope * 4000.0 * s + 400.0 * noise(), -32000.0, 32000.0));
    }
    return out;
}

inline bool write(const QString& path, double seconds, int rate)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.toUtf8().constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    const std::vector<short> s = samples(seconds, rate);
    const sf_count_t written = sf_writef_short(file, s.data(), static_cast<sf_count_t>(s.size()));
    sf_close(file);
    return written == static_cast<sf_count_t>(s.size());
}

// Cents of a reading against the truth.
inline double centsOff(double reading, double truth)
{
    return 1200.0 * std::log2(reading / truth);
}

} // namespace sungVoice
