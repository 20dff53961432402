// Recorders of what the tone dispatcher tells its players, sources and observer.
#pragma once

#include "engine/audio-io/midi/ToneDispatcher.h"
#include "engine/audio-io/midi/TonePlayer.h"

#include <string>
#include <vector>

namespace ToneRecorders {

inline std::vector<int> idsOf(const ToneList& tones)
{
    std::vector<int> ids;
    for (const SelectedTone& t : tones)
        ids.push_back(t.id);
    return ids;
}

// The ids of every list handed over, the retriggered ids and the stops.
struct Player : TonePlayer
{
    // One entry per setTones call, so an empty list handed over still shows up as an empty vector
    // and the number of calls can be read from the size.
    std::vector<std::vector<int>> lists;
    std::vector<int> retriggered;
    std::vector<bool> stops;
    void setTones(const ToneList& tones) override { lists.push_back(idsOf(tones)); }
    void stopAll(bool hard) override { stops.push_back(hard); }
    void retrigger(const SelectedTone& tone) override { retriggered.push_back(tone.id); }
};

struct Source : MidiInputSource
{
    // The defaulted equality lets a test compare whole vectors of notices; owners are compared by
    // address and are not dereferenced here.
    struct Notice
    {
        ToneSelectionOwner* owner;
        int channel;
        int change;
        bool operator==(const Notice&) const = default;
    };
    explicit Source(ToneDispatcher* d)
        : MidiInputSource(d, nullptr)
    {
    }
    void tonesChanged(ToneSelectionOwner* owner, int channel, int change) override { notices.push_back({owner, channel, change}); }
    // An empty `moved` doubles as the answer "not handled", so this recorder cannot report a
    // handled move that ends in no tones. The question is counted before that check, so refused
    // calls count too.
    bool tonesMoved(int channel, ToneList& tones, ToneSelectionOwner*) override
    {
        ++movedAsked;
        if (moved.empty())
            return false;
        (void)channel;
        tones = moved;
        return true;
    }
    std::vector<Notice> notices;
    ToneList moved;  // what this source answers to tonesMoved (empty: not handled)
    int movedAsked = 0;
};

struct Observer : ToneDispatcher::Observer
{
    // Both callbacks write into one list, which keeps their relative order visible. A cleared
    // selection on channel 3 reads "selection 3 empty".
    std::vector<std::string> calls;
    void onToneSourceChanged(int channel) override { calls.push_back("source " + std::to_string(channel)); }
    void onToneSelectionChanged(int channel, bool empty) override
    {
        calls.push_back("selection " + std::to_string(channel) + (empty ? " empty" : " left"));
    }
};

} // namespace ToneRecorders
