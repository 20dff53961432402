#pragma once
// One tone to sound or show as selected: a key of a keyboard, a note from a MIDI input, a picked
// frequency, a slider line. A plain value; tone lists keep them sorted by id, one per id.

#include <cstdint>
#include <vector>

struct SelectedTone
{
    int32_t id = -1;          // unique within a list; -1 = no tone
    float frequency = 0.0f;   // Hz
    int16_t note = 0;         // note index of the frequency converter (57 = A4, MIDI note - 12)
    int16_t pitchBend = 0;    // deviation from the tempered note for a bend range of +-2 semitones
    int32_t midiChannel = -1; // the MIDI channel a MIDI tone player assigned; -1 = none
    int32_t side = 0;         // stereo side: 1 the first, anything else the second

    // The tempered tone of a note index (beyond the converter's notes, by equal steps from its
    // reference pitch).
    static SelectedTone fromNote(int32_t id, int note);
    // The nearest note of the user's frequency converter and the bend to the frequency.
    static SelectedTone fromFrequency(int32_t id, float frequency);
    static SelectedTone fromNoteAndCents(int32_t id, float frequency, int note, float cents, int32_t side);
    // A new frequency; note and bend follow it.
    void setFrequency(float f);
    void clear() { *this = SelectedTone(); }

    // round(cents / 200 x 8191), halves away from zero, saturated to 16 bits.
    static int16_t pitchBendOf(float cents);

    bool operator==(const SelectedTone&) const = default;
};

using ToneList = std::vector<SelectedTone>;

// Inserts the tone at its place by id unless a tone with that id is there; true when inserted.
bool insertSortedTone(ToneList& list, const SelectedTone& tone);
// Removes every tone with the tone's id; true when one was removed.
bool eraseTone(ToneList& list, const SelectedTone& tone);
// A binary search by id.
bool containsTone(const ToneList& list, const SelectedTone& tone);
