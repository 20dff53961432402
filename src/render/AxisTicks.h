#pragma once
// Tick and label spacing of a linear axis: decimal values, or times given in minutes and
// delivered in seconds. The axis painter walks the ticks from firstTick in steps of tickStep and
// counts them from tickCounterStart; a tick whose counter reaches ticksPerLabel carries a label.

struct AxisTicks
{
    int mediumTickEvery = 0;
    int ticksPerLabel = 0;
    int decimals = 0;
    int tickCounterStart = 0;
    double tickStep = 0.0;
    double firstTick = 0.0;
    double rangeStart = 0.0;
    double rangeSpan = 0.0;

    // Decimals a label needs to show steps of `span`: 0 above 1, else ceil(-log10(span)).
    static int decimalsForSpan(double span);

    void setRange(double start, double end);
    void setDecimalsForSpan(double span);
    // False when the labels need more decimals than `decimals` held: `decimals` has been raised,
    // the caller re-measures its labels and calls again. A range that is empty or not finite
    // leaves tickStep 0 (no ticks).
    bool computeDecimalTicks(double minLabelSpacingPx, double extentPx);
    // The range must be in minutes; tickStep and firstTick come out in seconds. False when the
    // labels need more decimals than before the call.
    bool computeTimeTicks(double minLabelSpacingPx, double extentPx);

private:
    // The smallest step that keeps labels apart; 0 when the range is unusable.
    double minimumStep(double minLabelSpacingPx, double extentPx) const;
    void clearTicks();
};
