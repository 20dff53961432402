// Sounds the temporal overtone slider under the play position while a file plays: the
// fundamental of the slider (when the layout plays its bottom labels) and its selected overtone
// (when it plays its top labels) on the dispatcher's slider channel. GUI thread only (the
// playback tick).
#pragma once

#include "options/SelectedTone.h"

class SliderData;
class ToneDispatcher;

class SliderTonePlayback
{
public:
    // The tone channel the slider tones sound on.
    static constexpr int Channel = 1;

    // Neither is owned; both outlive this follower.
    SliderTonePlayback(ToneDispatcher& dispatcher, SliderData& sliders);
    SliderTonePlayback(const SliderTonePlayback&) = delete;
    SliderTonePlayback& operator=(const SliderTonePlayback&) = delete;

    // The play position moved to timeSeconds: the slider tones under it sound, others end.
    // Nothing happens unless the layout is a temporal one.
    void follow(double timeSeconds);
    // Ends the tones this follower sounds.
    void stop();

    const SliderData& sliderData() const { return sliders; }
    const SelectedTone& toneA() const { return a; }
    const SelectedTone& toneB() const { return b; }

private:
    ToneDispatcher& dispatcher;
    SliderData& sliders;
    SelectedTone a;
    SelectedTone b;
};
