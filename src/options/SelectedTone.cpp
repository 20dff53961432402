/*
 * Builds tones from a note, a frequency or both, and keeps tone lists sorted by id. setFrequency
 * derives note and bend from the user's tuning tables, while fromNoteAndCents stores what it is
 * given without checking that the parts agree. The search functions compare nothing but the id.
 */
#include "options/SelectedTone.h"

#include "options/FrequencyConverter.h"

#include <algorithm>
#include <cmath>

namespace SelectedToneDetail {

// 1200 / ln 2, which turns the natural logarithm of a frequency ratio into cents.
constexpr double CentsPerNatLog = 1731.2340490667561;
constexpr double SemitoneRatio = 1.0594630943592953;

bool byId(const SelectedTone& a, const SelectedTone& b)
{
    return a.id < b.id;
}

} // namespace SelectedToneDetail

int16_t SelectedTone::pitchBendOf(float cents)
{
    // 100 cents give 4095.5 and so a bend of 4096; 200 cents give 8191.
    double bend = std::round(double(cents) / 200.0 * 8191.0);
    // Only NaN differs from itself. It has to be caught here, since clamp would let it through to
    // the integer conversion.
    if (!(bend == bend))
        return 0;
    return static_cast<int16_t>(std::clamp(bend, -32768.0, 32767.0));
}

SelectedTone SelectedTone::fromNote(int32_t id, int note)
{
    const auto tables = FrequencyConverter::instance().tables();
    SelectedTone tone;
    tone.id = id;
    if (note >= 0 && note < FrequencyConverter::NoteCount)
        tone.frequency = static_cast<float>(tables->temperedFrequencies[static_cast<size_t>(note)]);
    else
        tone.frequency = static_cast<float>(tables->a1Freq *
                                            std::pow(SelectedToneDetail::SemitoneRatio, note - FrequencyConverter::ReferenceNote));
    tone.note = static_cast<int16_t>(std::clamp(note, -32768, 32767));
    return tone;
}

SelectedTone SelectedTone::fromFrequency(int32_t id, float frequency)
{
    SelectedTone tone;
    tone.id = id;
    tone.setFrequency(frequency);
    return tone;
}

SelectedTone SelectedTone::fromNoteAndCents(int32_t id, float frequency, int note, float cents, int32_t side)
{
    SelectedTone tone;
    tone.id = id;
    tone.frequency = frequency;
    tone.note = static_cast<int16_t>(std::clamp(note, -32768, 32767));
    tone.pitchBend = pitchBendOf(cents);
    tone.side = side;
    return tone;
}

void SelectedTone::setFrequency(float f)
{
    const auto tables = FrequencyConverter::instance().tables();
    frequency = f;
    // The index is used on the table unchecked, so noteIndexOf must answer a valid one for every
    // f, zero included.
    const int n = tables->noteIndexOf(f, false);
    note = static_cast<int16_t>(n);
    const double tempered = tables->temperedFrequencies[static_cast<size_t>(n)];
    // The cents are taken as a float before they become a bend, as the players expect them.
    const float cents = (f > 0.0f && tempered > 0.0) ? static_cast<float>(std::log(f / tempered) * SelectedToneDetail::CentsPerNatLog)
                                                    : 0.0f;
    pitchBend = pitchBendOf(cents);
}

bool insertSortedTone(ToneList& list, const SelectedTone& tone)
{
    const auto at = std::lower_bound(list.begin(), list.end(), tone, SelectedToneDetail::byId);
    // A tone already there stays as it is; its frequency or bend is not updated.
    if (at != list.end() && at->id == tone.id)
        return false;
    list.insert(at, tone);
    return true;
}

bool eraseTone(ToneList& list, const SelectedTone& tone)
{
    // Scans the whole list, so unlike the other two functions it does not need the sorting.
    return std::erase_if(list, [&](const SelectedTone& t) { return t.id == tone.id; }) > 0;
}

bool containsTone(const ToneList& list, const SelectedTone& tone)
{
    return std::binary_search(list.begin(), list.end(), tone, SelectedToneDetail::byId);
}
