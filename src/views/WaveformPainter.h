#pragma once
// Draws the sound of a waveform pane with OpenGL: one min/max-and-RMS column per pixel when
// zoomed out, an anti-aliased line through the samples when zoomed in (12 frames per pixel or
// fewer), plus the zero line, the hover cross-hair, the selection edges, the play cursor and, on
// the time ruler, the frame of the visible range. Linear or decibel amplitudes, symmetric about
// the zero line or rectified from the bottom edge.
// GUI thread, with the pane's GL context current while painting. A paint allocates nothing once
// the batches reached the pane's size.

#include "render/LineSink.h"
#include "render/SmoothLine.h"

#include <cstdint>
#include <limits>
#include <memory>

class ShaderProgramCache;
class WaveViewModelOutput;
struct SummaryColumn;

// Amplitude to device y on a decibel axis from floor to top: a symmetric display puts the floor
// on the zero line and the top at +-1, a rectified one the floor at -1 and the top at +1.
struct WaveformDbMap
{
    float floorAmplitude = 0.0f;
    float below = 0.0f;  // where samples at or below the floor go
    float scale = 0.0f;
    float offset = 0.0f;

    static WaveformDbMap compute(double floorDb, double topDb, bool symmetric);
    float map(float sample) const;
};

// Heights of one envelope column before the vertical transform: the outer span and the inner
// RMS band.
struct WaveformEnvelopeColumn
{
    float top = 0.0f;
    float bottom = 0.0f;
    float innerTop = 0.0f;
    float innerBottom = 0.0f;

    static WaveformEnvelopeColumn from(const SummaryColumn& column, bool symmetric);
};

// Everything about the pane that one paint needs.
struct WaveformPaintState
{
    int width = 0;
    int height = 0;
    int margin = 0;
    bool symmetric = true;
    bool dB = false;
    WaveformDbMap dbMap;
    float verticalScale = 1.0f;
    int hoverColumn = -1;
    int hoverRow = -1;
    double selectionStart = -1.0;
    double selectionEnd = -1.0;
    bool interactive = true;
    int cursorColumn = -1;
    bool showPlaybackCursor = true;
    // Time-ruler mode: the visible range's marker, pixel columns.
    int markerStart = -1;
    int markerEnd = -1;
    // The pane's pixel columns the paint shows (a pass of a partial frame shows no others): the
    // envelope's columns outside them are left out.
    int drawnLeft = 0;
    int drawnRight = std::numeric_limits<int>::max();
};

class WaveformPainter
{
public:
    enum class Drawn
    {
        Nothing,
        LinearEnvelope,
        DbEnvelope,
        SampleLine,
    };

    WaveformPainter();
    ~WaveformPainter();
    WaveformPainter(const WaveformPainter&) = delete;
    WaveformPainter& operator=(const WaveformPainter&) = delete;

    // Creates the GL objects on first use; false when a program is missing.
    bool initialize(ShaderProgramCache& cache);
    // The colours and widths of the current colour table.
    void reloadColours();
    void setViewport(int width, int height, double pixelRatio);

    // Draws into the current viewport.
    Drawn paint(const WaveformPaintState& state, const WaveViewModelOutput& output);

    // The batches of a paint without drawing them (the geometry alone, for checks).
    void buildEnvelope(const WaveformPaintState& state, const WaveViewModelOutput& output);
    void buildOverlay(const WaveformPaintState& state);
    // How many envelope columns a paint draws.
    static int envelopeColumnCount(const WaveformPaintState& state, const WaveViewModelOutput& output);

    LineSink& lineSink() { return lines_; }
    ScaledDBLineSink& dbSink() { return dbLines_; }

    bool timeRulerMode = false;
    bool initialised = false;

    // Colours, opaque and packed with red in the low byte, and widths in pixels.
    uint32_t minMaxColour = 0;
    uint32_t rmsColour = 0;
    uint32_t rangeMinMaxColour = 0;
    uint32_t rangeRmsColour = 0;
    uint32_t selectionColour = 0;
    uint32_t rangeSliderColour = 0;
    uint32_t playbackColour = 0;
    uint32_t sampleLineColour = 0;
    uint32_t cursorLineColour = 0;
    float selectionWidth = 1.0f;
    float playbackWidth = 1.0f;
    float sampleLineWidth = 1.0f;
    float cursorLineWidth = 1.0f;
    int minMaxEntry = 27;
    int rmsEntry = 28;

private:
    void addZeroLine(const WaveformPaintState& state, bool atTopWhenRectified);
    void addColumns(LineSink& sink, const WaveformPaintState& state, const WaveViewModelOutput& output, int count);
    void addMarker(const WaveformPaintState& state);
    void drawRange(LineSink& sink, int firstIndex, int count);
    // Links the decibel batch's program on first use; false when it cannot draw.
    bool dbSinkReady();
    void drawSampleLine(const WaveformPaintState& state, const WaveViewModelOutput& output);

    ScaledLineSink lines_;
    ScaledDBLineSink dbLines_;
    std::unique_ptr<SmoothLineProgram> lineProgram_;
    ShaderProgramCache* cache_ = nullptr;
    double pixelRatio_ = 1.0;
    int width_ = 0;
    int height_ = 0;
    // Index counts of the zero line and the envelope columns in the current line batch.
    int zeroIndices_ = 0;
    int columnIndices_ = 0;
};
