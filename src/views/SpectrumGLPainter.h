#pragma once
// The OpenGL painter of a spectrum pane: tempered and decibel stripes, the current spectrum as a
// curve and a filled area, the unfiltered and smoothed curves, the resonance curve with its marks,
// the long-term average spectra, the cursors with the pitch mark and read-out (through its pane),
// and the overtone sliders and frequency filters. Everything is drawn
// in the overlay pass. The spectrum model's front buffer is read without a lock: only the GUI
// thread swaps it.
// GUI thread inside the pane's paint, with the window's GL context current.

#include "foundation/LinearMapping.h"
#include "render/FreqViewPainterInterfaces.h"
#include "render/GridStripes.h"
#include "render/LineSink.h"
#include "render/PolygonSinks.h"
#include "render/SmoothLine.h"
#include "views/FreqViewSession.h"
#include "views/SlidersForeground.h"

#include <memory>
#include <vector>

class DeviceContextQt;
class FreqViewModelSpectrum;
struct SpectrumResult;

// top - range lies at -1 and top at +1; normalised spectra run from -range to 0.
struct SpectrumIntensityTransform
{
    double centre = 0.0;
    double scale = 0.0;

    static SpectrumIntensityTransform of(double top, double range);
    double toNdc(double value) const { return (value - centre) * scale; }
};

class SpectrumGLPainter : public FreqViewGLPainterBase
{
public:
    SpectrumGLPainter(GLPainterParent* parent, FreqViewSession* session, DeviceContextQt* mapper);
    ~SpectrumGLPainter() override;

    void resize(int width, int height, double pixelRatio) override;
    bool paintContent() override { return false; }
    bool paintShownContent() override { return false; }
    bool paintOverlay() override;
    bool isSpectrumPainter() override { return true; }
    // A spectrum is one picture: whatever changes redraws all of it.
    bool waitingColumns(FrameRange&) override { return false; }
    void reloadColours() override;
    bool isFrequencyVertical() override { return frequencyVertical; }

    // The intensity range the curves are drawn with.
    SpectrumIntensityTransform intensityTransform() const;
    // Which parts "spectrumType2" draws.
    static void spectrumParts(unsigned type, bool& curve, bool& fill);
    void prepareFill();
    // The fill's edges per row and its bands (in the frequency-vertical layout).
    void buildFill(const std::vector<float>& values, const std::vector<float>& positions);
    // The resonance level mapping across the frequency axis, in pane pixels (from the left when
    // the frequency axis is vertical, else from the top).
    double resonanceLevelPixel(double level) const;
    // A frequency's distance in pixels from the low end of the frequency axis.
    double frequencyFromLow(double frequency) const;

    GLPainterParent* parent;
    FreqViewSession* session;
    DeviceContextQt* mapper;
    FreqViewModelSpectrum* spectrumModel;
    bool initialised = false;
    bool fillReady = false;
    bool frequencyVertical;
    float ndcPerPixelX = 0.02f;
    float ndcPerPixelY = 0.02f;
    float width = 100.0f;
    float height = 100.0f;
    float pixelRatio = 1.0f;
    uint32_t spectrumColour = 0, unfilteredColour = 0, smoothedColour = 0, resonanceColour = 0;
    float spectrumWidth = 1.0f, averageWidth = 1.0f, unfilteredWidth = 1.0f, smoothedWidth = 1.0f,
          resonanceWidth = 1.0f;
    std::unique_ptr<PolygonSink> fillSink;
    FillEdges fillEdges;
    std::vector<PolygonVertex> fillCurve;
    SmoothLineProgram curveLine;
    std::unique_ptr<SmoothLineProgram> unfilteredLine;
    LineSink lines;
    PolygonDrawingContext stripes;
    SlidersForeground overlay;
    LineSink filterLines;
    // What the last paint drew (for checks).
    bool drewCurve = false;
    bool drewFill = false;
    int fillKind = 0;
    int averageCurves = 0;
    int resonanceMarks = 0;

private:
    struct BackgroundDrawer : SpectrumBackground::DrawingContext
    {
        void draw(int indexCount) override;
    };
    struct SliderDrawer : SlidersForeground::DrawingContext
    {
        void draw(int indexCount) override;
    };
    // Draws the long-term averages that belong in this pane.
    struct AverageDrawer : AverageSpectrumVisitor
    {
        SpectrumGLPainter* painter = nullptr;
        void averageSpectrum(AverageSpectrum& average) override;
    };
    // False when there were fewer than two points to draw.
    bool drawCurve(const std::vector<float>& values, const std::vector<float>& positions, uint32_t colour,
                   float lineWidth, bool unfiltered);
    void drawFill(const std::vector<float>& values, const std::vector<float>& positions);
    void drawResonance();

    BackgroundDrawer backgroundDrawer;
    SliderDrawer sliderDrawer;
    AverageDrawer averageDrawer;
};
