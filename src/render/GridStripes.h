#pragma once
// The thin background grid of the GL views: one-device-pixel stripes across the whole pane at
// every tempered note (every 1000 Hz on a linear axis), every decibel step, at slice positions and
// at given pixel rows. The tempered batch is rebuilt only when the visible range, the scale mode or
// the orientation changes. GUI thread with the GL context current.

#include "render/FreqViewPainterInterfaces.h"
#include "foundation/LinearMapping.h"
#include "render/PolygonSinks.h"

#include <vector>

class LinLogConverter;
struct PitchSliceMapping;

// The owner's painter draws the bound batch's indices as triangles.
using StripeDrawer = SpectrumBackground::DrawingContext;

class PolygonDrawingContext
{
public:
    static constexpr int TemperedLineColour = 17;

    explicit PolygonDrawingContext(ShaderProgramCache* cache);

    bool initialize();
    void setViewport(int width, int height, double pixelRatio);
    void refreshColour();
    // frequencyVertical: the frequency axis runs vertically (the stripes are horizontal).
    void update(const LinLogConverter& converter, bool frequencyVertical, StripeDrawer& drawer,
                const LinearMapping* decibels);
    void drawRows(const std::vector<double>* rows);

    // Stripe builders; each adds whole-pane quads and counts them.
    void addTemperedGrid(const LinLogConverter& converter, bool frequencyVertical);
    void addStripes(bool vertical);
    void addDecibelStripes(const LinearMapping& mapping, double step, bool vertical);
    void addStripe(int pixel, bool vertical);

    double cachedLow = 0.0;
    double cachedHigh = 0.0;
    int cachedScaleMode = 0;
    bool cachedOrientation = true;
    bool cachedTempered = false;
    bool cachedHasDecibels = false;
    LinearMapping cachedDecibels;
    double cachedDecibelStep = 0.0;
    MonochromePolygonSink sink;
    int width = 0;
    int height = 0;
    double ndcPerPixelX = 0.0;
    double ndcPerPixelY = 0.0;
    double pixelRatio = 1.0;
    const std::vector<double>* slicePositions = nullptr;
    const PitchSliceMapping* sliceMapping = nullptr;
    int quadCount = 0;

    // 16-bit indices reach this many quads.
    static constexpr int MaxQuads = 16384;
    // The display options read; the process-wide ones unless the owner points elsewhere.
    bool drawTempered() const;
    double decibelStep() const;
    const Options::BrisantoGraphOptions* options = nullptr;

private:
    void finishBatch();
};
