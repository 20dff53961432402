#pragma once
// Small array services of the analysis: tone generation, peak normalisation, shifting a curve's
// maximum to 0 dB, scaling to 0..1, cubic B-spline resampling, a Bezier easing curve, a rainbow
// colour, the decimals a step needs and a random seed.

#include "options/ColourValues.h"
#include "kit/AlignedAllocator.h"
#include "kit/KitCore.h"

#include <QPointF>

#include <array>
#include <cstdint>

// out[k] = magnitude * cos(2 pi (frequency / rate) k + phase), k < n; the kit's status (magnitude
// must be positive, frequency / rate within [0, 0.5), phase within [0, 2 pi)).
qdk::Status generateTone(double rate, float frequency, float* out, int n, float magnitude, float phase);
qdk::Status generateTone(double rate, double frequency, double* out, int n, double magnitude, double phase);

// Multiplies every value by peak / max(|min|, |max|); an all-zero array is left unchanged.
void normalizePeak(float* values, int n, double peak);
void normalizePeak(double* values, int n, double peak);

// When the maximum exceeds floor, subtracts it from every value (a curve in dB then peaks at 0).
void shiftPeakToZero(float* values, int n, double floor);
void shiftPeakToZero(double* values, int n, double floor);

// Subtracts the minimum; when max - min > 0 multiplies by 1 / (max - min).
void normalizeRange01(float* values, int n);

// A cardinal cubic B-spline through src[first .. first + count) (first sample at abscissa 0,
// spacing step, end derivatives estimated), sampled at offset + i / (n - 1) for i < n into dst
// (resized to n, at least 2). Fewer than five samples are interpolated linearly, since the end
// derivatives cannot be estimated from them; a range outside src yields zeros.
void resampleCubicBSpline(const FloatVector& src, int first, int count, double step, FloatVector& dst, int n,
                          double offset);

// The y coordinate at t of the cubic Bezier curve of four control points.
double bezierY(const std::array<QPointF, 4>& points, double t);

// Red sin^2(pi p), green sin^2(pi (p + 1/3)), blue sin^2(pi (p + 2/3)) with p = -(x + 0.5), alpha 1.
RgbaF rainbowColor(double x);

// 0 when a equals b; otherwise how often |a - b| must be multiplied by 10 before |a - b| + 1e-8
// reaches 1.
int decimalsForStep(double a, double b);

// A value of the standard random device, drawn under a process-wide mutex.
std::uint32_t randomDeviceSeed();
