#pragma once
// The one parabolic refinement of a sampled maximum, used wherever a peak of a spectrum or of a
// correlation is placed between samples.

// Vertex of the parabola through (-1, left), (0, centre), (1, right): its position relative to
// the centre sample and its height. Three points on a line give offset 0 and the centre value.
struct ParabolicPeak
{
    double offset = 0.0;
    double value = 0.0;
};

inline ParabolicPeak parabolicPeak(double left, double centre, double right)
{
    const double d = left + right - 2.0 * centre;
    if (d == 0.0)
        return {0.0, centre};
    return {(left - right) / (2.0 * d), centre - (left - right) * (left - right) / (8.0 * d)};
}
