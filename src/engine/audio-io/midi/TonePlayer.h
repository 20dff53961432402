// What sounds the tones of one tone channel: the tone dispatcher hands it the channel's sorted
// list of sounding tones whenever that list changes.
#pragma once

#include "options/SelectedTone.h"

class TonePlayer
{
public:
    virtual ~TonePlayer() = default;
    // Sound exactly these tones from now on (sorted by id). GUI thread.
    virtual void setTones(const ToneList& tones) = 0;
    // Silence everything; hard means at once, without a release. GUI thread.
    virtual void stopAll(bool hard) = 0;
    // Sound again a tone that is already in the list (a key struck a second time). GUI thread.
    virtual void retrigger(const SelectedTone& tone) { (void)tone; }
};

#include <atomic>

// Set by the views while the user drags a tone or a slider, around their notifyTonesMoved: the
// wave tone player then glides to the new frequencies instead of striking them anew.
extern std::atomic<bool> toneGlideActive;
