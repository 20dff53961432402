#pragma once
// The steps of a stepwise tone or of a stepped gradient: the positions (cents above the base
// frequency, or values in a gradient's unit), how long each is held, how long the move to the next
// takes and the eased curve of that move. The sound generator walks it sample by sample; the insert
// command turns its positions into overtone sliders. Rebuilt in place by its owner's thread.

#include <cstdint>
#include <vector>

class SliderData;
struct SliderSnapshot;

class FundamentalSequence
{
public:
    // No walk grows past this many positions (the longest real figure, semitone steps over the
    // whole frequency range and back, stays far below it).
    static constexpr int32_t kMaxPositions = 2000;

    FundamentalSequence();

    // The steps of a tone from `from` to `to` Hz spread over totalLength samples, by the profile's
    // fundamentalType, transitionFraction (0..100) and custom-step sliders (type 11).
    void build(int32_t totalLength, double from, double to, bool returnToStart, int32_t fundamentalType,
               double transitionFraction, const SliderData* sliders);
    // stepCount + 1 evenly spaced values from `from` to `to` (and back with returnToStart).
    void buildEven(int32_t totalLength, double from, double to, bool returnToStart, int32_t stepCount,
                   double transitionFraction);
    // Replaces list by an empty temporal snapshot with one slider per position: base frequency
    // moved by the position, from the middle of the transition into it to the middle of the one
    // out of it, in seconds of a sound of `duration` placed at `offset`.
    void notes(SliderSnapshot& list, double baseFrequency, double duration, double offset) const;

    int32_t stepLength = 0;       // D: samples between two step starts
    int32_t holdLength = 0;       // H = D - T
    int32_t transitionLength = 0; // T
    int32_t totalLength = 0;      // L
    int32_t count = 0;            // positions
    std::vector<double> positions;
    std::vector<double> startTimes; // fraction of L where each position's step starts
    std::vector<double> curve;      // T values rising from 0 to 1
    int32_t firstHold = 0;          // F: the hold of the first position
    double baseFrequency = 0.0;

private:
    void timing(int32_t k, int32_t divisor, double transitionFraction);
};

// The frequencies of the custom-step sliders of a profile (the layout's sliders in order).
std::vector<float> customStepFrequencies(const SliderData& sliders);
