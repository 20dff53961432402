#pragma once
// The OpenGL painter of a spectrogram pane: the spectrogram ring texture through its colour map,
// the selection and long-term-average edges, the cursors (through its pane), spectral-peak dots,
// the pitch and mean-pitch tracks, the tempered stripes and, in its overlay pass, the overtone
// sliders and frequency filters. The painter only reads the display side of the spectrogram
// model's column store; it never locks the model.
// GUI thread inside the pane's paint, with the window's GL context current.

#include "engine/signal/pitch/PitchCache.h"
#include "foundation/LinearMapping.h"
#include "options/LinLogConverter.h"
#include "render/FreqViewPainterInterfaces.h"
#include "render/GridStripes.h"
#include "render/LineSink.h"
#include "views/SlidersForeground.h"
#include "views/SpectrogramTextureLayer.h"

#include <memory>
#include <vector>

class DeviceContextQt;
class FreqViewModelSpectrogram;
class FreqViewSession;
class SmoothLineProgram;
class SpectrogramFrame;
class ColorGradientModel;
class PitchTrackSource;
namespace Options {
class AnalyzerDisplayType;
}

// The colour-map entry (0..4095) of a pitch: the colour depends only on the pitch class, 110 Hz
// at 0 and 220 Hz at 4095.
int pitchColourIndex(double frequency);
// The gradient profile of that name, or null.
ColorGradientModel* findGradientProfile(const std::wstring& name);

class FreqViewGLPainter : public FreqViewGLPainterBase
{
public:
    FreqViewGLPainter(GLPainterParent* parent, FreqViewSession* session, DeviceContextQt* mapper,
                      FreqViewModelSpectrogram* model);
    ~FreqViewGLPainter() override;

    void resize(int width, int height, double pixelRatio) override;
    bool paintContent() override;
    bool paintShownContent() override;
    bool paintOverlay() override;
    bool isSpectrumPainter() override { return false; }
    bool waitingColumns(FrameRange& columns) override;
    void reloadColours() override;
    bool isFrequencyVertical() override { return frequencyVertical; }

    void paintUpdate(SpectrogramFrame& frame);
    // The pitch colour strip along the frequency axis; false when the gradient is unknown.
    bool buildPitchColourTexture(const LinLogConverter& converter);
    // Positions of the polylines of a pitch track in device coordinates, as drawn: the points of
    // all polylines, and the index of each polyline's first point. The lists are reused.
    // The polylines of the pitch values that the part being drawn can show, with a margin of
    // `marginPixels` either side along the time axis for the line's width and joins.
    void pitchPolylines(const std::vector<float>& values, int marginPixels);
    std::vector<QPointF> polylinePoints;
    std::vector<int> polylineStarts;

    bool initialised = false;
    bool coloursApplied = false;
    GLPainterParent* parent;
    FreqViewSession* session;
    DeviceContextQt* mapper;
    bool frequencyVertical;
    int width = 0;
    int height = 100;
    double pixelRatio = 1.0;
    SpectrogramTextureLayer layer;
    FreqViewModelSpectrogram* model;
    bool instancingAvailable;
    uint32_t selectionColour = 0, pitchColour = 0, meanPitchColour = 0, peaksColour = 0, selectedBackground = 0;
    float selectionWidth = 1.0f, pitchWidth = 1.0f, meanPitchWidth = 1.0f, peaksWidth = 1.0f;
    bool pitchReady = false;
    LineSink lines;
    std::unique_ptr<SmoothLineProgram> pitchLine;
    std::unique_ptr<InstancedDotSink> dots;
    PolygonDrawingContext stripes;
    SlidersForeground overlay;
    FrameRange shownFrames;
    LinearMapping timeAxis;
    PitchSliceMapping sliceMapping;
    LinLogConverter converter;
    // The column-store generation the column texture was built for.
    int textureGeneration = -1;
    // How the last frames were drawn (for checks): peak dots added.
    int peakDotCount = 0;
    bool currentCycleShown = false;

private:
    struct BackgroundDrawer : SpectrumBackground::DrawingContext
    {
        FreqViewGLPainter* painter = nullptr;
        void draw(int indexCount) override;
    };
    struct SliderDrawer : SlidersForeground::DrawingContext
    {
        void draw(int indexCount) override;
    };

    // Where a frame's selection (or the vibrato cycle marked in its place) lies, in columns from
    // the accepted range's start with the frame's shift.
    struct ShownMarks
    {
        FrameRange selection;
        FrameRange selectionColumns;
        double start = 0.0;
        double end = 0.0;
        bool edgesShown = false;
    };

    void initialiseGL();
    // The steps of paintUpdate, in their order.
    void applyDisplayOptions(const Options::AnalyzerDisplayType& display);
    // Sets the shown frames, time axis and frequency scale; returns the column shift.
    int placeShownFrames(const SpectrogramFrame& frame);
    ShownMarks selectionMarks(int framesPerColumn, int columnShift) const;
    // False when the column texture could not be drawn (nothing more is drawn then).
    bool drawColumnsOrSelection(SpectrogramFrame& frame, const Options::AnalyzerDisplayType& display,
                                const ShownMarks& marks, bool fresh);
    void markCycleUnderPointer(PitchTrackSource* track, int framesPerColumn, int columnShift, ShownMarks& marks);
    void drawEdgesAndCursors(const ShownMarks& marks, int framesPerColumn, int columnShift);
    void drawPitchLines(const Options::AnalyzerDisplayType& display, PitchTrackSource* track, bool fresh);
    // The part of the time axis this drawing of the pane redraws, in pane pixels.
    FrameRange drawnTimePixels() const;
    // The pane's extent along the time axis.
    int timeExtent() const { return frequencyVertical ? width : height; }
    // A pitch track drawn as a line (none without values).
    struct PitchTrackLine
    {
        const std::vector<float>* values = nullptr;
        uint32_t colour = 0;
        float width = 1.0f;
    };
    // The lines in their order, the later over the earlier.
    void drawPitchTracks(const PitchTrackLine (&tracks)[2]);
    void drawPitchDots(const std::vector<float>& values, uint32_t colour, float width);
    // Sets [first, end) to the slices of [0, count) under the part of the pane being drawn, with a
    // margin of marginPixels either side (past the pane's edges too); leaves them as they are when
    // the pane has no extent or no mapping.
    void drawnSlices(int marginPixels, int count, int& first, int& end) const;
    // pitchPolylines with several slices to a pixel column: each column's range of the track, for
    // the columns of the slices [firstDrawn, endDrawn).
    void columnEnvelopes(const std::vector<float>& values, const std::vector<float>& continuity, int firstDrawn,
                         int endDrawn);
    void drawPeakDots(const SpectrogramFrame& frame);
    QPointF slicePoint(int slice, double value) const;
    double frequencyPixelFromLow(double value) const;

    BackgroundDrawer backgroundDrawer;
    SliderDrawer sliderDrawer;
};
