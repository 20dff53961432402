/*
 * Turns the play position into at most two sounding tones, taken from the slider under it. Each
 * follow call works out the wanted pair, compares it by tone id with the pair kept in a and b, and
 * swaps the dispatcher's tones only when they differ.
 */
#include "engine/audio-io/midi/SliderTonePlayback.h"

#include "engine/audio-io/midi/ToneDispatcher.h"
#include "options/SliderData.h"

#include <algorithm>

SliderTonePlayback::SliderTonePlayback(ToneDispatcher& dispatcher, SliderData& sliders)
    : dispatcher(dispatcher), sliders(sliders)
{
}

void SliderTonePlayback::follow(double t)
{
    if (!sliders.temporal)
        return;
    SelectedTone nextA;
    SelectedTone nextB;
    const int count = std::min(sliders.numSliders, static_cast<int>(sliders.activeSliders.size()));
    for (int i = 0; i < count; ++i) {
        OvertoneSlider& s = sliders.activeSliders[static_cast<size_t>(i)];
        // Both ends count as inside and the first match wins: with sliders over 1 to 2 s and 2 to
        // 3 s, t = 2 sounds the one with the lower index.
        if (t < s.start || t > s.end)
            continue;
        if (sliders.playBottomLabels)
            nextA = SliderLineRef(i, &s, 0).toTone();
        if (sliders.playTopLabels) {
            // The first selected overtone, as a focused slider plays it.
            for (int k : s.selectedLines) {
                if (k > 0) {
                    nextB = SliderLineRef(i, &s, k).toTone();
                    break;
                }
            }
        }
        break;
    }
    // A lone tone is kept in a, so an empty a means that nothing should sound.
    if (nextA.id < 0 && nextB.id >= 0)
        std::swap(nextA, nextB);
    if (nextA.id == a.id && nextB.id == b.id)
        return;
    // Taken off without notice; the last add below notifies, so the player gets the new pair in
    // one step.
    for (const SelectedTone* current : {&a, &b})
        if (current->id >= 0)
            dispatcher.removeTone(nullptr, Channel, *current, false);
    a = nextA;
    b = nextB;
    if (a.id < 0) {
        dispatcher.clearTones(Channel, true);
        return;
    }
    dispatcher.addTone(nullptr, Channel, a, b.id < 0);
    if (b.id >= 0)
        dispatcher.addTone(nullptr, Channel, b, true);
}

void SliderTonePlayback::stop()
{
    for (SelectedTone* current : {&a, &b}) {
        if (current->id >= 0)
            dispatcher.removeTone(nullptr, Channel, *current, true);
        // Forgetting the tone lets a later follow start the same slider again.
        current->clear();
    }
}
