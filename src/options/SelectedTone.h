#pragma once
// One tone to sound: what the slider lines hand to the tone playback. A plain value.

#include <cmath>
#include <cstdint>

struct SelectedTone
{
    int32_t id = -1;
    float frequency = 0.0f;
    int16_t note = 0;
    int16_t pitchBend = 0;
    int32_t reserved = -1;
    int32_t channel = 0;

    // Pitch bend round(cents / 200 x 8191), halves away from zero, within 16 bits.
    static SelectedTone fromFrequency(int32_t id, float frequency, int note, float cents, int32_t channel)
    {
        SelectedTone tone;
        tone.id = id;
        tone.frequency = frequency;
        tone.note = static_cast<int16_t>(note);
        double bend = std::round(double(cents) / 200.0 * 8191.0);
        if (!(bend >= -32768.0))
            bend = bend > 0.0 ? 32767.0 : (bend < 0.0 ? -32768.0 : 0.0);
        if (bend > 32767.0)
            bend = 32767.0;
        tone.pitchBend = static_cast<int16_t>(bend);
        tone.channel = channel;
        return tone;
    }

    void clear() { *this = SelectedTone(); }
    bool operator==(const SelectedTone&) const = default;
};
