/*
 * Turns a tone or a gradient into a series of positions and spreads them over a number of samples.
 * build walks a step pattern and buildEven divides a range; both then pass a first-slot count and
 * a divisor to timing, which derives slot length, transition length, start fractions and the
 * easing curve. notes reads those results, so it needs a build first, and it takes the positions
 * as cents, as build leaves them. Each build replaces the earlier result.
 */
#include "options/FundamentalSequence.h"

#include "options/SliderData.h"

#include <QEasingCurve>
#include <QPointF>

#include <algorithm>
#include <array>
#include <cmath>

namespace FundamentalSequenceDetail {

// 1200 / ln 2: a natural-log ratio in cents.
constexpr double kSequenceCentsPerNeper = 1731.2340490667561;

struct Pattern
{
    // Cents per step, repeated cyclically; empty for the figures that build lays out in branches
    // of their own.
    std::vector<double> steps;
    // On a round trip the first, the top and the last note each get two slots.
    bool topHold = false;
    // Adds one slot to the divisor when topHold is off, so that the last note lasts two slots.
    bool tailSlot = true;
};

const std::array<double, 7> kMajorScale = {200, 200, 100, 200, 200, 200, 100};
const std::array<double, 7> kMinorScale = {200, 100, 200, 200, 100, 200, 200};
// Differences, not positions: the running sums go 0, 400, 700, 1200, 1600, 1900 and then down to
// 0. The closing 0 gives that final return a position of its own.
const std::array<double, 13> kIntervalSteps = {400, 300, 500, 400, 300, -200, -300, -300, -400, -200, -300, -200, 0};

// Only type 1 uses interval, as one jump over the whole distance. Type 11 with fewer than two
// sliders has no custom step to take and falls back to the major scale, without the held top of
// type 2.
Pattern patternFor(int32_t type, double interval, std::size_t sliderCount)
{
    switch (type) {
    case 1:
        return {{interval}, false, false};
    case 3:
        return {{kMinorScale.begin(), kMinorScale.end()}, true, true};
    case 4:
        return {{400, 300, 500}, false, true};
    case 5:
        return {{300, 400, 500}, false, true};
    case 8:
        return {{700, 500}, false, true};
    case 9:
        return {{}, false, true};
    case 10:
        return {{100}, true, true};
    case 11:
        if (sliderCount < 2)
            return {{kMajorScale.begin(), kMajorScale.end()}, false, true};
        return {{}, false, true};
    default: // 2 and every other value: the major scale
        return {{kMajorScale.begin(), kMajorScale.end()}, true, true};
    }
}

double sequenceRoundHalfAway(double x)
{
    return x < 0.0 ? -std::floor(-x + 0.5) : std::floor(x + 0.5);
}

} // namespace FundamentalSequenceDetail

FundamentalSequence::FundamentalSequence() = default;

void FundamentalSequence::build(int32_t total, double from, double to, bool returnToStart, int32_t type,
                                double transitionFraction, const SliderData* sliders)
{
    using namespace FundamentalSequenceDetail;
    positions.clear();
    totalLength = total;
    baseFrequency = from;

    double w = 0.0;
    // A frequency that is zero, negative or not finite leaves w at 0, and the pattern walk then
    // yields a single position.
    if (from > 0.0 && to > 0.0 && std::isfinite(from) && std::isfinite(to))
        w = sequenceRoundHalfAway(std::log(to / from) * kSequenceCentsPerNeper);
    // From here on w is only a size; the direction returns at the end by negating the positions.
    // Custom steps carry their own signs.
    const bool descending = w < 0.0 && type != 11;
    w = std::fabs(w);

    const std::vector<float> sliderFrequencies = (type == 11 && sliders) ? customStepFrequencies(*sliders)
                                                                         : std::vector<float>();
    const Pattern pattern = patternFor(type, w, sliderFrequencies.size());

    if (type == 9) {
        double sum = 0.0;
        for (double step : kIntervalSteps) {
            positions.push_back(sum);
            sum += step;
        }
    } else if (type == 11 && sliderFrequencies.size() >= 2) {
        double sum = 0.0;
        positions.push_back(0.0);
        for (std::size_t i = 0; i + 1 < sliderFrequencies.size() && positions.size() < std::size_t(kMaxPositions); ++i) {
            const float a = sliderFrequencies[i];
            const float b = sliderFrequencies[i + 1];
            const float step = (a > 0.0f && b > 0.0f) ? float(kSequenceCentsPerNeper) * std::log(b / a) : 120000.0f;
            sum += step;
            positions.push_back(sum);
        }
        // The positions are relative to the first slider, so it replaces from as the base.
        baseFrequency = sliderFrequencies.front();
    } else {
        std::vector<double> steps = pattern.steps;
        // A downward tone has to meet the same notes as an upward one: 400, 300, 500 becomes 500,
        // 300, 400 from the top.
        if (descending)
            std::reverse(steps.begin(), steps.end());
        positions.push_back(0.0);
        // Walk up the pattern while the next step stays within the interval. A step of 0 cents
        // (a single step onto the same note) would never end the walk: the tone stays put.
        std::size_t j = 0;
        std::size_t lastUsed = 0;
        bool used = false;
        double sum = 0.0;
        double g = std::trunc(steps[0]);
        // A remainder smaller than the next step is left out: 1150 cents on the major scale end at
        // 1100.
        while (g > 0.0 && sum + g <= w && positions.size() < std::size_t(kMaxPositions)) {
            sum += g;
            positions.push_back(sum);
            lastUsed = j;
            used = true;
            j = (j + 1) % steps.size();
            g = std::trunc(steps[j]);
        }
        if (returnToStart && !positions.empty()) {
            if (pattern.topHold)
                positions.push_back(positions.back());
            double h = positions.back();
            std::size_t index = lastUsed;
            // Retraces the steps from the last one used, wrapping to the end of the pattern.
            // Whole-number steps subtract to exactly 0, unless the cap ends the walk first.
            while (used && std::fabs(h) > 1e-11 && positions.size() < std::size_t(kMaxPositions)) {
                h -= std::trunc(steps[index]);
                positions.push_back(h);
                index = index == 0 ? steps.size() - 1 : index - 1;
            }
        }
        // When no step was taken, a held top leaves 0, 0; one of the two goes.
        if (positions.size() >= 2 && positions[positions.size() - 1] == positions[positions.size() - 2])
            positions.pop_back();
    }
    if (descending) {
        for (double& p : positions)
            p = -p;
    }
    count = static_cast<int32_t>(positions.size());
    // Type 2 over 1200 cents and back has 8 positions up, the doubled top and 7 down: count is 16,
    // the divisor 18 and k 2.
    const int32_t k = returnToStart ? (pattern.topHold ? 2 : 1) : 1;
    const int32_t divisor = count + (pattern.topHold ? 2 : (pattern.tailSlot ? 1 : 0));
    timing(k, divisor, transitionFraction);
}

void FundamentalSequence::buildEven(int32_t total, double from, double to, bool returnToStart, int32_t stepCount,
                                    double transitionFraction)
{
    positions.clear();
    totalLength = total;
    baseFrequency = from;
    // With 999 steps a round trip has 1999 positions, just under the cap. The lower limit of 1
    // keeps the division valid.
    const int32_t c = std::clamp(stepCount, 1, kMaxPositions / 2 - 1);
    const double step = (to - from) / c;
    for (int32_t i = 0; i <= c; ++i)
        positions.push_back(from + i * step);
    if (returnToStart && positions.size() >= 2) {
        for (int32_t i = c - 1; i >= 0; --i)
            positions.push_back(from + i * step);
    }
    if (positions.size() >= 2 && positions[positions.size() - 1] == positions[positions.size() - 2])
        positions.pop_back();
    count = static_cast<int32_t>(positions.size());
    timing(1, count, transitionFraction);
}

void FundamentalSequence::timing(int32_t k, int32_t divisor, double f)
{
    const int32_t L = totalLength;
    stepLength = divisor > 0 ? L / divisor : 0;
    const double D = stepLength;
    // An f of 50 moves for 0.75 of a slot. From about 66.7 the whole slot is transition, and f
    // shapes the curve through P instead, from 0.2 up to 0.5 at 100.
    double E = (f - 50.0) * 0.015 + 0.75;
    double P = 0.2;
    if (E >= 1.0) {
        P = (std::max(0.0, std::min(E - 1.0, 1.0)) - 0.25) * 0.6 + 0.35;
        E = 1.0;
    }
    transitionLength = std::max(0, static_cast<int32_t>(std::trunc(D * E)));
    holdLength = stepLength - transitionLength;
    // Taking off half a transition puts the middle of the move on a slot boundary: D = 1000, T =
    // 750 and k = 2 give 1625, and the middle lies at 2000.
    firstHold = static_cast<int32_t>(std::trunc(D * k - transitionLength * 0.5));

    // A sound of one sample or none has no span to place steps in: every step starts at 0.
    const double span = L > 1 ? double(L - 1) : 0.0;
    startTimes.assign(positions.size(), 0.0);
    for (std::size_t j = 1; j < positions.size() && span > 0.0; ++j)
        startTimes[j] = j == 1 ? firstHold / span : startTimes[j - 1] + D / span;

    curve.assign(static_cast<std::size_t>(transitionLength), 0.0);
    if (transitionLength > 1) {
        QEasingCurve easing(QEasingCurve::BezierSpline);
        easing.addCubicBezierSegment(QPointF(1.0 - P, 0.0), QPointF(P, 1.0), QPointF(1.0, 1.0));
        const double last = double(transitionLength - 1);
        for (int32_t i = 0; i < transitionLength; ++i)
            curve[static_cast<std::size_t>(i)] = easing.valueForProgress(i / last);
    }
}

void FundamentalSequence::notes(SliderSnapshot& list, double base, double duration, double offset) const
{
    list.reset(true);
    const double span = totalLength > 1 ? double(totalLength - 1) : 1.0;
    const double u = (transitionLength - 1) / span * 0.5;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        // u is half a transition. The same sum ends one slider and starts the next, so they join
        // without a gap.
        const double start = i == 0 ? 0.0 : startTimes[i] + u;
        const double end = i + 1 < positions.size() ? startTimes[i + 1] + u : 1.0;
        SliderSnapshotEntry entry;
        entry.fundamental = static_cast<float>(base * std::exp2(positions[i] / 1200.0));
        entry.start = static_cast<float>(start * duration + offset);
        entry.end = static_cast<float>(end * duration + offset);
        entry.numOvertones = 0;
        entry.numUndertones = 0;
        list.addSlider(entry);
    }
}

std::vector<float> customStepFrequencies(const SliderData& sliders)
{
    std::vector<float> frequencies;
    // A negative numSliders counts as 0, and one above the vector's size reads only what is there.
    const std::size_t n = std::min(static_cast<std::size_t>(std::max(sliders.numSliders, 0)), sliders.activeSliders.size());
    frequencies.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        frequencies.push_back(sliders.activeSliders[i].fundamental);
    return frequencies;
}
