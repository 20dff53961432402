#pragma once
// The formant filters of the tone generator along its resonance nodes: one segment per node, the
// enabled filters' frequencies gliding from one node to the next in cents along an eased curve
// whose shape follows the node's smoothness. Widths and gains stay those of the current filters.
// Used from one thread (the tone generator's stream or the path timeline).

#include "options/ResonanceNode.h"

#include <QEasingCurve>

#include <cstdint>
#include <utility>
#include <vector>

namespace Options {
class ToneGeneratorOptions;
}

struct FormantPathSegment
{
    bool constant = true;
    double start = 0.0;
    double end = 0.0;
    QEasingCurve curve{QEasingCurve::BezierSpline};
    double mid = 0.5;
    double inverseSpan = 1.0;
    double progressOffset = 0.5;
    // Per enabled filter: start frequency (Hz) and change in cents.
    std::vector<std::pair<double, double>> moves;
};

class FormantPath
{
public:
    FormantPath();

    // Rebuilds the segments from the options' resonance nodes; without nodes the current set is
    // left as it was.
    void build(const Options::ToneGeneratorOptions& options);
    // The filters in force at a time fraction of the sound (0 start, 1 end).
    const ResonanceNode& formantsAt(double timeFraction);

    const std::vector<int32_t>& enabledFilterIndices() const { return enabledIndices; }
    const std::vector<FormantPathSegment>& pathSegments() const { return segments; }
    const ResonanceNode& currentNode() const { return current; }

    // The transition share of (b - a) and the curve parameter for a node's smoothness.
    static void transitionShape(double smoothness, double& fraction, double& curveParameter);

private:
    std::vector<int32_t> enabledIndices;
    std::vector<FormantPathSegment> segments;
    ResonanceNode current;
};
