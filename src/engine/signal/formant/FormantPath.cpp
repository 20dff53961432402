/*
 * Turns resonance nodes into glide segments and evaluates them at a time fraction. build notes
 * which current filters are enabled and makes one segment per node: the first holds its node's
 * frequencies, each later one glides from the previous node's to its own. formantsAt picks the
 * segment, eases the progress and writes the frequencies into the shared node current. It returns
 * that node by reference, so a later call changes what an earlier one returned. Until build has
 * run with at least one node, formantsAt returns current untouched.
 */
#include "engine/signal/formant/FormantPath.h"

#include "engine/signal/frames/FreqViewModelSpectrum.h"
#include "options/ToneGeneratorOptions.h"

#include <QPointF>

#include <algorithm>
#include <cmath>

namespace formantPathDetail {

constexpr double kCentsPerNeper = 1731.2340490667561; // 1200 / ln 2
constexpr double kNepersPerCent = 0.0005776226504666211; // ln 2 / 1200
// Used when either frequency is not positive and their ratio has no logarithm. It equals 100
// octaves; a start of 0 Hz still stays at 0, because the glide multiplies the start.
constexpr double kUnreachableCents = 120000.0;

// The frequency of the filter at index in a node's list; a list too short for the index (a node
// read from a profile with fewer filters) falls back to the current filter's own frequency.
double filterFrequency(const ResonanceNode& node, int32_t index, const std::vector<Options::FilterParam>& fallback)
{
    // A negative index becomes a huge unsigned value, fails both size checks and yields 0.
    const auto i = static_cast<std::size_t>(index);
    if (i < node.filters().size())
        return node.filters()[i].frequency;
    return i < fallback.size() ? fallback[i].frequency : 0.0;
}

} // namespace formantPathDetail

FormantPath::FormantPath() = default;

void FormantPath::transitionShape(double smoothness, double& fraction, double& curveParameter)
{
    // Smoothness 50 takes 75% of the time to the next node; from about 67 on the whole time, with
    // the curve growing more linear up to about 133.
    double out = 0.0;
    const double share = FreqViewModelSpectrum::formantPathShape(smoothness, out, &curveParameter, 0.2, 0.5);
    // A share of 0 means that the fraction was delivered through out instead.
    fraction = share != 0.0 ? share : out;
}

void FormantPath::build(const Options::ToneGeneratorOptions& options)
{
    using namespace formantPathDetail;
    const FilterSet& currentFilters = options.currentFilters();

    enabledIndices.clear();
    // Filters are matched across nodes by position, so these indices into the current filters also
    // address each node's own list.
    for (std::size_t i = 0; i < currentFilters.filters.size(); ++i)
        if (currentFilters.filters[i].enabled)
            enabledIndices.push_back(static_cast<int32_t>(i));
    const std::size_t e = enabledIndices.size();

    const std::vector<ResonanceNode>& nodes = options.nodes;
    const std::size_t n = nodes.size();
    segments.resize(n);
    if (n == 0)
        return;

    FormantPathSegment& first = segments[0];
    first.constant = true;
    first.start = first.end = 0.0;
    // resize keeps entries from an earlier build. Only the frequency is rewritten below, since the
    // cents are not read while constant is set.
    first.moves.resize(e, {0.0, 100.0});
    for (std::size_t k = 0; k < e; ++k)
        first.moves[k].first = filterFrequency(nodes[0], enabledIndices[k], currentFilters.filters);

    for (std::size_t t = 1; t < n; ++t) {
        FormantPathSegment& segment = segments[t];
        segment.constant = false;
        const double a = nodes[t].timeFraction;
        // The last node has until the end of the sound for its transition.
        const double b = t + 1 < n ? nodes[t + 1].timeFraction : 1.0;

        double fraction = 0.0;
        double d = 0.0;
        transitionShape(nodes[t].smoothness, fraction, d);
        // A nonzero duration overrides the smoothness share. Without one, a last node at 0.4 with
        // share 0.75 takes 0.6 * 0.75 = 0.45 and ends at 0.85.
        const double length = nodes[t].duration != 0.0 ? nodes[t].duration : (b - a) * fraction;
        segment.start = a;
        segment.end = a + length;

        segment.curve = QEasingCurve(QEasingCurve::BezierSpline);
        // The two control points mirror each other, which makes the ease symmetric. With d = 1
        // they fall on the end points and the glide is a straight line; d = 0.5 gives an S shape.
        segment.curve.addCubicBezierSegment(QPointF(1.0 - d, 0.0), QPointF(d, 1.0), QPointF(1.0, 1.0));

        segment.mid = (segment.start + segment.end) / 2.0;
        segment.inverseSpan = segment.end != segment.start ? 1.0 / (segment.end - segment.start) : 0.0;
        segment.progressOffset = 0.5;

        segment.moves.resize(e, {0.0, 100.0});
        for (std::size_t k = 0; k < e; ++k) {
            const double p = filterFrequency(nodes[t - 1], enabledIndices[k], currentFilters.filters);
            const double q = filterFrequency(nodes[t], enabledIndices[k], currentFilters.filters);
            // Working in cents makes the glide even in pitch: 500 to 1000 Hz is 1200 cents.
            const double cents = p > 0.0 && q > 0.0 ? kCentsPerNeper * std::log(q / p) : kUnreachableCents;
            segment.moves[k] = {p, cents};
        }
    }

    current.setFilters(currentFilters);
}

const ResonanceNode& FormantPath::formantsAt(double timeFraction)
{
    using namespace formantPathDetail;
    if (segments.empty())
        return current;

    std::size_t i = 0;
    // The scan stops at the first start not yet passed, so the nodes must be in time order.
    // Exactly at a node's start the previous segment still applies.
    while (i + 1 < segments.size() && timeFraction > segments[i + 1].start)
        ++i;
    const FormantPathSegment& segment = segments[i];
    std::vector<Options::FilterParam>& filters = current.filters();

    double eased = 0.0;
    if (!segment.constant) {
        // Maps start to 0 and end to 1: for 0.4 to 0.85, mid is 0.625 and time 0.85 gives 0.225 /
        // 0.45 + 0.5 = 1. The easing curve limits its input to 0..1, so after the end the
        // frequency rests at the target.
        const double progress = (timeFraction - segment.mid) * segment.inverseSpan + segment.progressOffset;
        eased = segment.curve.valueForProgress(progress);
    }
    for (std::size_t k = 0; k < enabledIndices.size() && k < segment.moves.size(); ++k) {
        const auto index = static_cast<std::size_t>(enabledIndices[k]);
        if (index >= filters.size())
            continue;
        const auto& move = segment.moves[k];
        // Half-way through an octave from 500 Hz this gives 500 * exp(0.5 * 1200 * ln 2 / 1200),
        // about 707 Hz.
        filters[index].frequency =
            segment.constant ? move.first : move.first * std::exp(eased * move.second * kNepersPerCent);
    }
    return current;
}
