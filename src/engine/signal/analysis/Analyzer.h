// Base of the analysers (frequency analyser, EGG history analyser) and the FFT geometry they share.
#pragma once

#include <QMutex>

struct SpectrogramColumnRequest;

class Analyzer {
public:
    virtual ~Analyzer() = default;
    // One display column from a sample window. Does nothing by default.
    virtual void analyze(const float* samples, float* out, SpectrogramColumnRequest& request)
    {
        (void)samples;
        (void)out;
        (void)request;
    }
    // Sets the display range (top and range in dB); answers the display scale. 0 by default.
    virtual double setDisplayRange(double top, double range)
    {
        (void)top;
        (void)range;
        return 0.0;
    }

    // Owners lock it around reconfiguration and some analyses; the class never locks it itself.
    QMutex mutex;
};

struct FFTPointsBase {
    double binWidth = 0.0;  // Hz per bin
    double binsPerHz = 0.0; // bins per Hz
    int binCount = 0;       // points / 2

    // Sets all three for a transform of n points at rate; answers the bin width.
    double setSize(double rate, int n)
    {
        binCount = n / 2;
        binWidth = rate / n;
        binsPerHz = n / rate;
        return binWidth;
    }
};
