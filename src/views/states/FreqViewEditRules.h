#pragma once
// The small decisions of the frequency panes' editing states, kept apart so that they read as
// rules: how a dragged slider line snaps, when a grab-handle drag locks to an axis, where the
// filter strength snaps to neutral, how far an envelope drag may take a formant filter, and
// which ruler lies nearest to the pointer. GUI thread only.

#include "render/RulerLists.h"

#include <functional>

struct FilterControlLayout;


namespace FreqViewEditRules {

enum SnapKind : int
{
    Free = 0,
    TemperedNote = 1,
    SpectralPeak = 2,
};

// The snapping of a dragged line for the option "snapMode"; Alt selects the alternative.
int snapKind(int snapMode, bool alt);
// The frequency a dragged line takes for the pointer frequency d. peakAt answers the spectral
// peak near a frequency (below 1 Hz: none found); it is not asked below 1 Hz.
double snappedLineFrequency(int snapMode, bool alt, double d, const std::function<double(double)>& peakAt);

// The axis a grab-handle drag locks to after its moveCount-th move event, the pointer being
// timeDistance and frequencyDistance pixels from the press: 0 undecided, 1 time, 2 frequency.
int lockAxis(int moveCount, int timeDistance, int frequencyDistance);

// The filter strength for a pointer at coordinate c across the frequency axis: clamped to the
// strength slider, snapped to its neutral pixel within the tolerance.
double strengthAt(const FilterControlLayout& layout, int c, double tolerance);

// A formant filter's bandwidth and gain after an envelope drag of d pixels across the
// frequency axis from the values at the press.
double envelopeBandwidth(double startBandwidth, int d);
double envelopeGain(double startGain, int d);

// The ruler whose stored pixel for the slot lies nearest to position, within the tolerance;
// on equal distance the later one (the second list counts after the first).
render::Ruler* nearestRuler(render::RulerLists& rulers, int position, int slot, double tolerance);

} // namespace FreqViewEditRules
