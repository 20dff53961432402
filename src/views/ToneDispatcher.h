#pragma once
// What the panes that play notes need of the tone playback: the current tone of a channel,
// removing and selecting tones, and the tones that sound or are selected. The tone generator
// implements it; the panes only call it. GUI thread only.

#include "options/SelectedTone.h"

#include <vector>

// A pane that shows sounding or selected tones; told after any change of them (also when a MIDI
// input played a note). GUI thread.
class MidiInputSource
{
public:
    virtual ~MidiInputSource() = default;
    virtual void tonesChanged() = 0;
};

class ToneDispatcher
{
public:
    virtual ~ToneDispatcher() = default;

    // Makes the tone the one sounding on its channel; with notify the listeners are told.
    virtual void setCurrentTone(const SelectedTone& tone, bool notify) = 0;
    // Stops the tone; with notify the listeners are told.
    virtual void removeTone(const SelectedTone& tone, bool notify) = 0;
    // Adds the tone to (select) or removes it from the session's selected tones.
    virtual void selectTone(const SelectedTone& tone, bool select) = 0;
    // The tones sounding on a channel (0 this session's, 1 sliders, 2 MIDI input), written into
    // `out` (cleared first; its capacity is reused so a paint allocates nothing once warm).
    virtual void tonesOf(int channel, std::vector<SelectedTone>& out) const = 0;
    // The session's two lists of selected tones (0 and 1), written like tonesOf.
    virtual void selectedTones(int list, std::vector<SelectedTone>& out) const = 0;

    // The tones of a channel were moved (a slider line was dragged or the focus stepped); a
    // sounding generator follows them. Playback that does not follow moves may ignore it.
    virtual void notifyTonesMoved(int channel) { (void)channel; }

    virtual void addToneListener(MidiInputSource* listener) = 0;
    virtual void removeToneListener(MidiInputSource* listener) = 0;
};

// The tone of a key: the tempered frequency of note `note` on channel 0.
SelectedTone keyTone(int note);
