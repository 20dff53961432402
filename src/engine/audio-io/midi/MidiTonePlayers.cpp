/*
 * Turns successive tone lists into note messages by comparing each new list with the one now
 * sounding. Both lists are walked together in ascending id order: an id found only in the old list
 * ends, one found only in the new list starts, and one found in both goes on. The first player
 * sends everything on channel 0, the second takes a channel from a chain of free ones for each
 * tone and puts it back when the tone ends. Lists that are not sorted by id would break the
 * comparison.
 */
#include "engine/audio-io/midi/MidiTonePlayers.h"

#include "engine/audio-io/midi/MidiOutDevice.h"

namespace MidiTonePlayersDetail {
constexpr int kNoteOffset = 12;
constexpr int kPercussionChannel = 9;
} // namespace MidiTonePlayersDetail

// ---- PianoMidiPlayer

PianoMidiPlayer::PianoMidiPlayer(MidiOutDevice* d) : device(d) {}

void PianoMidiPlayer::setTones(const ToneList& tones)
{
    using MidiTonePlayersDetail::kNoteOffset;
    if (!device)
        return;
    next.clear();
    auto a = current.begin();
    auto b = tones.begin();
    while (a != current.end() || b != tones.end()) {
        if (b == tones.end() || (a != current.end() && a->id < b->id)) {
            device->noteOff(0, a->note + kNoteOffset);
            ++a;
        } else if (a == current.end() || b->id < a->id) {
            device->noteOn(0, b->note + kNoteOffset, device->defaultVelocity());
            next.push_back(*b);
            ++b;
        } else {
            // A held key is not struck again; no message goes out for it.
            next.push_back(*b);
            ++a;
            ++b;
        }
    }
    // The swap makes the new list the sounding one; the old one is cleared at the next call.
    current.swap(next);
}

void PianoMidiPlayer::stopAll(bool)
{
    if (device)
        device->allNotesOff(0);
    current.clear();
}

void PianoMidiPlayer::retrigger(const SelectedTone& tone)
{
    using MidiTonePlayersDetail::kNoteOffset;
    if (!device)
        return;
    device->noteOff(0, tone.note + kNoteOffset);
    device->noteOn(0, tone.note + kNoteOffset, device->defaultVelocity());
}

void PianoMidiPlayer::setProgram(int program)
{
    if (device)
        device->programChange(0, program);
}

// ---- MidiTonePlayer2

MidiTonePlayer2::MidiTonePlayer2(MidiOutDevice* d) : device(d)
{
    resetFreeChain();
}

void MidiTonePlayer2::resetFreeChain()
{
    // 1 -> 2 -> ... -> 8 -> 10 -> ... -> 15 -> end: the piano's channel and percussion stay out.
    for (int c = 0; c < 16; ++c)
        nextFree[static_cast<size_t>(c)] = c + 1;
    // The link of 8 jumps to 10, and the link of 15 is 16, which is kEndOfChain.
    nextFree[MidiTonePlayersDetail::kPercussionChannel - 1] = MidiTonePlayersDetail::kPercussionChannel + 1;
    nextFree[0] = 1;
    firstFree = 1;
}

void MidiTonePlayer2::setTones(const ToneList& tones)
{
    using MidiTonePlayersDetail::kNoteOffset;
    if (!device)
        return;
    next.clear();
    auto a = current.begin();
    auto b = tones.begin();
    while (a != current.end() || b != tones.end()) {
        if (b == tones.end() || (a != current.end() && a->id < b->id)) {
            const int c = a->midiChannel;
            device->noteOff(c, a->note + kNoteOffset);
            // The freed channel becomes the head of the chain and is the next one handed out. With
            // 3 at the head, freeing 1 gives 1 -> 3 -> 4.
            nextFree[static_cast<size_t>(c)] = firstFree;
            firstFree = c;
            ++a;
        } else if (a == current.end() || b->id < a->id) {
            // With the chain empty the tone is left out of next, so a later list that still holds
            // it counts it as new and tries again. Channels freed by smaller ids in this same pass
            // can be used already.
            if (firstFree < kEndOfChain && firstFree <= 15) {
                const int c = firstFree;
                firstFree = nextFree[static_cast<size_t>(c)];
                // The bend goes first, so that the note starts at its final pitch.
                device->pitchBend(c, b->pitchBend);
                device->noteOn(c, b->note + kNoteOffset, device->defaultVelocity());
                SelectedTone started = *b;
                started.midiChannel = c;
                next.push_back(started);
            }
            ++b;
        } else {
            // The tone keeps its channel. If only the bend differs, the sounding note glides
            // without a new attack; if the note differs, the old one ends before the bend changes
            // and the new one starts after it.
            const int c = a->midiChannel;
            const bool noteChanged = a->note != b->note;
            if (noteChanged)
                device->noteOff(c, a->note + kNoteOffset);
            device->pitchBend(c, b->pitchBend);
            if (noteChanged)
                device->noteOn(c, b->note + kNoteOffset, device->defaultVelocity());
            SelectedTone moved = *b;
            moved.midiChannel = c;
            next.push_back(moved);
            ++a;
            ++b;
        }
    }
    current.swap(next);
}

void MidiTonePlayer2::stopAll(bool)
{
    if (!device)
        return;
    for (int c = 1; c <= 15; ++c)
        device->allNotesOff(c);
    current.clear();
    resetFreeChain();
}

void MidiTonePlayer2::retrigger(const SelectedTone& tone)
{
    using MidiTonePlayersDetail::kNoteOffset;
    if (!device)
        return;
    // The channel is known only from the sounding list, so the tone is looked up by id; one that
    // is not sounding is ignored.
    for (const SelectedTone& t : current) {
        if (t.id == tone.id) {
            device->noteOff(t.midiChannel, t.note + kNoteOffset);
            device->noteOn(t.midiChannel, t.note + kNoteOffset, device->defaultVelocity());
            return;
        }
    }
}

void MidiTonePlayer2::setProgram(int program)
{
    if (!device)
        return;
    for (int c = 1; c <= 15; ++c)
        if (c != MidiTonePlayersDetail::kPercussionChannel)
            device->programChange(c, program);
}
