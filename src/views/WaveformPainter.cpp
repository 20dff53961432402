/*
 * Turns one pane's paint state and model output into OpenGL batches and draws them. In summary
 * mode paint() has buildEnvelope() fill the line batch with the zero line, then the columns, then
 * the overlay, uploads it once and draws it in slices under different transforms; decibel columns
 * go into a batch of their own. Otherwise the samples become a smooth line drawn between the zero
 * line and the overlay. The slices are found through zeroIndices_ and columnIndices_, so the order
 * of filling matters. initialize() must have succeeded before paint() draws, and reloadColours()
 * must run again whenever the colour table changes.
 */
#include "views/WaveformPainter.h"

#include "engine/control/viewmodel/WaveViewModelOutput.h"
#include "foundation/ScreenScale.h"
#include "options/ColorTable.h"
#include "render/ShaderProgramCache.h"

#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>

#include <algorithm>
#include <cmath>

namespace WaveformPainterDetail {

// The values are indices into ColorTable and must keep to its numbering. The painter's minMaxEntry
// and rmsEntry start out at the same 27 and 28, but a pane can point them at other entries.
enum ColourEntry : int
{
    PlaybackPositionLine = 3,
    TimeCursorLine = 4,
    SelectionLine = 5,
    OszillogramLine = 24,
    WaveViewMinMax = 27,
    WaveViewRMS = 28,
    TimeRangeSlider = 73,
};

// The screen scale is multiplied in when the width is read, so a changed scale shows only after
// the next reloadColours().
float scaledWidth(int entry)
{
    return static_cast<float>(ColorTable::lineWidthUnscaled(entry) * ScreenScale::pixelScale());
}

// Room for 16-bit indices: eight vertices per column after the zero line, the overlay lines and
// the marker.
constexpr int kMaxColumns = (65535 - 4 - 6 * 4 - 12) / 8;

} // namespace WaveformPainterDetail

// Solves the straight line from decibels to device y once, so that a sample costs one logarithm.
// With floor -35, top -5 and a symmetric axis, h is 1/30 and offset is 20/30 + 1/2 = 1.167: -35 dB
// gives 0 and -5 dB gives 1. Rectified, h doubles to 2/30 and offset is 1.333, so the same ends
// give -1 and 1.
WaveformDbMap WaveformDbMap::compute(double floorDb, double topDb, bool symmetric)
{
    WaveformDbMap m;
    const double range = topDb - floorDb;
    const double below = symmetric ? 0.0 : -1.0;
    // An empty range would divide by zero; h = 0 makes the axis flat instead.
    const double h = range != 0.0 ? (1.0 - below) / range : 0.0;
    m.floorAmplitude = static_cast<float>(std::pow(10.0, floorDb / 20.0));
    m.below = static_cast<float>(below);
    // map() takes the natural logarithm, so the factor 20 / ln 10 that turns it into decibels is
    // folded in here.
    m.scale = static_cast<float>(h * 20.0 / std::log(10.0));
    m.offset = static_cast<float>((0.0 - (floorDb + topDb) / 2.0) * h + (below + 1.0) / 2.0);
    return m;
}

float WaveformDbMap::map(float s) const
{
    // A rectified axis tests the signed sample, so negative samples drop to the floor; a symmetric
    // one tests the magnitude and mirrors the result below.
    const float tested = below < 0.0f ? s : std::fabs(s);
    // This also keeps zero away from the logarithm, as the floor amplitude is never negative.
    if (tested <= floorAmplitude)
        return below;
    const float sign = s < 0.0f ? -1.0f : 1.0f;
    return sign * (std::log(std::fabs(s)) * scale + offset);
}

WaveformEnvelopeColumn WaveformEnvelopeColumn::from(const SummaryColumn& c, bool symmetric)
{
    WaveformEnvelopeColumn e;
    const float band = 0.75f * c.rms;
    // The outer span is stretched to reach zero, so that a column with minimum 0.2 and maximum 0.5
    // runs from 0 to 0.5 and stays joined to the zero line.
    if (symmetric) {
        e.top = std::max(c.maximum, 0.0f);
        e.bottom = std::min(c.minimum, 0.0f);
        // A column wholly on one side of zero has no RMS band to show.
        const bool oneSided = c.minimum >= 0.0f || c.maximum <= 0.0f;
        e.innerTop = oneSided ? 0.0f : band;
        e.innerBottom = oneSided ? 0.0f : -band;
    } else {
        // Rectified columns show the larger magnitude: maximum 0.2 and minimum -0.6 give a top of
        // 0.6. The mirrored lower half falls below the bottom edge once the linear transform has
        // put zero there.
        const float p = std::max(std::fabs(c.maximum), std::fabs(c.minimum));
        e.top = p;
        e.bottom = -p;
        e.innerTop = band;
        e.innerBottom = -band;
    }
    return e;
}

WaveformPainter::WaveformPainter() = default;
WaveformPainter::~WaveformPainter() = default;

// A failed call leaves initialised false, so the next call tries again; after a success further
// calls return at once.
bool WaveformPainter::initialize(ShaderProgramCache& cache)
{
    if (initialised)
        return true;
    cache_ = &cache;
    // The decibel batch's program is linked at the first decibel paint (dbSinkReady).
    if (!lines_.initialize(cache))
        return false;
    // A size set before this program existed reached only the two batches, so it is applied again
    // below once the program is there.
    lineProgram_ = std::make_unique<SmoothLineProgram>(&cache, false, false);
    if (width_ > 0 && height_ > 0)
        setViewport(width_, height_, pixelRatio_);
    reloadColours();
    initialised = true;
    return true;
}

bool WaveformPainter::dbSinkReady()
{
    // Most panes never show decibels, and each program linked on the software renderer keeps
    // about a megabyte. A program that failed is not tried again (the cache keeps the failure).
    if (!dbLines_.program() && cache_)
        dbLines_.initialize(*cache_);
    return dbLines_.program() && dbLines_.program()->isLinked();
}

void WaveformPainter::reloadColours()
{
    using namespace WaveformPainterDetail;
    minMaxColour = ColorTable::color(minMaxEntry);
    rmsColour = ColorTable::color(rmsEntry);
    rangeMinMaxColour = ColorTable::color(WaveViewMinMax);
    rangeRmsColour = ColorTable::color(WaveViewRMS);
    selectionColour = ColorTable::color(SelectionLine);
    selectionWidth = scaledWidth(SelectionLine);
    rangeSliderColour = ColorTable::color(TimeRangeSlider);
    playbackColour = ColorTable::color(PlaybackPositionLine);
    playbackWidth = scaledWidth(PlaybackPositionLine);
    sampleLineColour = ColorTable::color(OszillogramLine);
    sampleLineWidth = scaledWidth(OszillogramLine);
    cursorLineColour = ColorTable::color(TimeCursorLine);
    cursorLineWidth = scaledWidth(TimeCursorLine);
}

void WaveformPainter::setViewport(int width, int height, double pixelRatio)
{
    // At least one pixel is kept, so a collapsed pane still has a usable scale. It also means that
    // a width_ of 0 says no size was ever set.
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
    pixelRatio_ = pixelRatio;
    lines_.setViewportSize(width_, height_);
    dbLines_.setViewportSize(width_, height_);
    if (lineProgram_)
        lineProgram_->setViewport(width_, height_, pixelRatio);
}

int WaveformPainter::envelopeColumnCount(const WaveformPaintState& state, const WaveViewModelOutput& output)
{
    // The stored columns may be fewer than the announced count, and the margin takes room from the
    // pane: 800 columns in a pane 800 wide with margin 50 draw 750. A pane narrower than its
    // margin gives a negative number, clamped to 0; the upper limit of 8186 keeps the vertex
    // numbers within 16 bits.
    const int n = std::min({static_cast<int>(output.columnCount), static_cast<int>(output.columns.size()),
                            state.width - state.margin});
    return std::clamp(n, 0, WaveformPainterDetail::kMaxColumns);
}

void WaveformPainter::addZeroLine(const WaveformPaintState& state, bool atTopWhenRectified)
{
    // Half the line width in device units. At the top of a rectified pane the line is moved down
    // by that much, so its full width stays visible. The linear envelope passes false, because its
    // own transform carries zero to the bottom edge.
    const float h = static_cast<float>(lines_.yScale() * cursorLineWidth / 2.0);
    const float y = (!state.symmetric && atTopWhenRectified) ? 1.0f - h : 0.0f;
    lines_.addQuad(-1.0f, 1.0f, y - h, y + h, cursorLineColour);
}

void WaveformPainter::addColumns(LineSink& sink, const WaveformPaintState& state, const WaveViewModelOutput& output,
                                 int count)
{
    const double px = sink.xScale();
    const int first = output.currentRange.start;
    // Column i covers the pane's pixels margin + i up to the next.
    const int from = std::max(0, state.drawnLeft - state.margin);
    // drawnRight is inclusive, hence the + 1, and defaults to the largest int, hence the 64-bit
    // sum. With margin 50 and drawn pixels 100 to 199, i runs from 50 to 149.
    const int to = static_cast<int>(std::min<long long>(count, static_cast<long long>(state.drawnRight) - state.margin + 1));
    for (int i = from; i < to; ++i) {
        // The columns lie in a ring, so the absolute column number must go through ringSlot(); i
        // itself is not an index into the vector.
        const SummaryColumn& c = output.columns[static_cast<size_t>(output.ringSlot(first + i))];
        const WaveformEnvelopeColumn e = WaveformEnvelopeColumn::from(c, state.symmetric);
        // The marker is given in pane pixels while i counts from the margin. Both marker ends are
        // included, and a negative start means no marker.
        const bool highlighted = timeRulerMode && i >= state.markerStart - state.margin
            && i <= state.markerEnd - state.margin && state.markerStart >= 0;
        const uint32_t outer = highlighted ? rangeMinMaxColour : minMaxColour;
        const uint32_t inner = highlighted ? rangeRmsColour : rmsColour;
        const float x0 = static_cast<float>((state.margin + i) * px - 1.0);
        const float x1 = static_cast<float>((state.margin + i + 1) * px - 1.0);
        const LineVertex v[8] = {{x0, e.top, outer},      {x1, e.top, outer},      {x0, e.innerTop, inner},
                                 {x1, e.innerTop, inner}, {x0, e.innerBottom, inner}, {x1, e.innerBottom, inner},
                                 {x0, e.bottom, outer},   {x1, e.bottom, outer}};
        // Three quads from the top down; the outer two blend between the two colours.
        static constexpr uint16_t quads[18] = {0, 1, 2, 1, 3, 2, 2, 3, 4, 3, 5, 4, 4, 5, 6, 5, 7, 6};
        sink.addTriangles(v, 8, quads, 18);
    }
}

void WaveformPainter::addMarker(const WaveformPaintState& state)
{
    if (!timeRulerMode || state.markerStart < 0 || state.markerEnd < state.markerStart)
        return;
    // Outer top and bottom at +-H, H the whole pixel count nearest 0.9 device units.
    const double halfHeight = height_ / 2.0;
    // Rounding keeps the frame's edges on whole pixels from the middle: a height of 100 gives H =
    // 45, so the frame runs from 5 to 95.
    const double H = std::round(0.9 * halfHeight);
    const float top = static_cast<float>(halfHeight - H);
    const float bottom = static_cast<float>(halfHeight + H);
    const float x0 = static_cast<float>(state.markerStart);
    const float x1 = static_cast<float>(state.markerEnd);
    lines_.addRectFrame(x0 + 1.5f, top + 1.5f, x1 - 1.5f, bottom - 1.5f, 1.5f, rangeSliderColour, false, 0);
    const float mid = static_cast<float>(std::floor(halfHeight));
    // A bar two pixels high through the middle. Rows count down from the top while device y grows
    // upwards, hence the 1 - row * scale.
    lines_.addQuad(static_cast<float>(x0 * lines_.xScale() - 1), static_cast<float>(x1 * lines_.xScale() - 1),
                   static_cast<float>(1 - (mid - 1) * lines_.yScale()), static_cast<float>(1 - (mid + 1) * lines_.yScale()),
                   rangeSliderColour);
}

// Appends to the line batch without clearing it, so it has to run after the zero line and the
// columns. Later shapes cover earlier ones, the marker being the last. Negative positions mean
// absent, and a selection whose end is not beyond its start draws no edges.
void WaveformPainter::buildOverlay(const WaveformPaintState& state)
{
    LineSinkPen cursor{&lines_, cursorLineColour, cursorLineWidth / 2.0f};
    if (state.hoverColumn >= 0)
        cursor.addVerticalBar(static_cast<float>(state.hoverColumn));
    if (state.hoverRow >= 0)
        cursor.addHorizontalBar(static_cast<float>(state.hoverRow));
    if (state.interactive && state.selectionStart >= 0.0 && state.selectionEnd > state.selectionStart) {
        LineSinkPen selection{&lines_, selectionColour, selectionWidth / 2.0f};
        selection.addVerticalBar(static_cast<float>(state.selectionStart));
        selection.addVerticalBar(static_cast<float>(state.selectionEnd));
    }
    if (state.cursorColumn >= 0 && state.showPlaybackCursor) {
        LineSinkPen playback{&lines_, playbackColour, playbackWidth / 2.0f};
        playback.addVerticalBar(static_cast<float>(state.cursorColumn));
    }
    addMarker(state);
}

void WaveformPainter::buildEnvelope(const WaveformPaintState& state, const WaveViewModelOutput& output)
{
    const int n = envelopeColumnCount(state, output);
    lines_.clear();
    dbLines_.clear();
    addZeroLine(state, state.dB);
    zeroIndices_ = static_cast<int>(lines_.indices().size());
    if (state.dB) {
        addColumns(dbLines_, state, output, n);
        // The decibel columns are not in the line batch, so there the overlay follows the zero
        // line directly.
        columnIndices_ = 0;
    } else {
        addColumns(lines_, state, output, n);
        columnIndices_ = static_cast<int>(lines_.indices().size()) - zeroIndices_;
    }
    buildOverlay(state);
}

// Draws from whichever batch is bound, so the caller binds and uploads first. The start is passed
// to OpenGL in bytes: index 6 begins at byte 12.
void WaveformPainter::drawRange(LineSink& sink, int firstIndex, int count)
{
    if (count <= 0)
        return;
    QOpenGLFunctions* f = QOpenGLContext::currentContext()->functions();
    f->glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT,
                      reinterpret_cast<const void*>(static_cast<quintptr>(firstIndex) * sizeof(uint16_t)));
    (void)sink;
}

void WaveformPainter::drawSampleLine(const WaveformPaintState& state, const WaveViewModelOutput& output)
{
    const int count = static_cast<int>(output.samples.size());
    if (count <= 1 || !lineProgram_)
        return;
    const double px = lines_.xScale();
    // Spreads the samples evenly over the model's columns: 100 samples over 800 columns lie 8
    // pixels apart.
    const double step = static_cast<double>(output.columnCount) / count * px;
    const double x0 = state.margin * px - 1.0;
    auto draw = [&](SmoothLineDrawingContext& dc) {
        QMatrix4x4 m;
        // Only linear rectified heights still need moving, from 0..1 to -1..1; the decibel map
        // already gives device heights.
        if (!state.dB && !state.symmetric) {
            m.translate(0.0f, -1.0f);
            m.scale(1.0f, 2.0f);
        }
        lineProgram_->setMatrix(m);
        lineProgram_->setColor(sampleLineColour);
        lineProgram_->setLineWidth(sampleLineWidth);
        for (int i = 0; i < count; ++i) {
            const float s = output.samples[static_cast<size_t>(i)];
            const double y = state.dB ? state.dbMap.map(s) : s * state.verticalScale;
            dc.addPoint(x0 + i * step, y, i == 0);
        }
        dc.draw();
    };
    if (count > 32767) {
        // The larger context is passed as its base type, so both sizes share the one point loop
        // above.
        SmoothLineDrawingContext32 dc(*lineProgram_, count, true);
        draw(dc);
    } else {
        SmoothLineDrawingContext dc(*lineProgram_, count, true);
        draw(dc);
    }
}

WaveformPainter::Drawn WaveformPainter::paint(const WaveformPaintState& state, const WaveViewModelOutput& output)
{
    if (!initialised || state.width <= 0 || state.height <= 0)
        return Drawn::Nothing;
    QOpenGLFunctions* f = QOpenGLContext::currentContext()->functions();
    f->glEnable(GL_BLEND);
    f->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    QMatrix4x4 identity;

    if (output.summaryMode) {
        buildEnvelope(state, output);
        lines_.bind(false);
        const int total = lines_.upload();
        // The line batch is drawn in two halves around the decibel columns, so that the overlay
        // ends up above them. It is released before the other batch is bound, which also leaves
        // nothing bound on the early return.
        if (state.dB) {
            lines_.setTransform(identity);
            drawRange(lines_, 0, zeroIndices_);
            lines_.release();
            if (!dbSinkReady())
                return Drawn::Nothing;
            dbLines_.bind(false);
            // The columns hold plain amplitudes; the program gets the map's four numbers and does
            // the conversion. verticalScale plays no part in decibel mode.
            dbLines_.setDbScaling(state.dbMap.floorAmplitude, state.dbMap.below, state.dbMap.scale,
                                  state.dbMap.offset);
            drawRange(dbLines_, 0, dbLines_.upload());
            dbLines_.release();
            lines_.bind(false);
            lines_.setTransform(identity);
            drawRange(lines_, zeroIndices_, total - zeroIndices_);
            lines_.release();
            return Drawn::DbEnvelope;
        }
        QMatrix4x4 m;
        if (state.symmetric) {
            m.scale(1.0f, state.verticalScale);
        } else {
            // An amplitude a lands at -1 + 2 * verticalScale * a, so 0.25 at scale 2 reaches the
            // middle of the pane.
            m.translate(0.0f, -1.0f);
            m.scale(1.0f, 2.0f * state.verticalScale);
        }
        lines_.setTransform(m);
        drawRange(lines_, 0, zeroIndices_ + columnIndices_);
        // The overlay is already in device units; the amplitude scale would shift and stretch it.
        lines_.setTransform(identity);
        drawRange(lines_, zeroIndices_ + columnIndices_, total - zeroIndices_ - columnIndices_);
        lines_.release();
        return Drawn::LinearEnvelope;
    }

    lines_.clear();
    addZeroLine(state, true);
    zeroIndices_ = static_cast<int>(lines_.indices().size());
    columnIndices_ = 0;
    buildOverlay(state);
    lines_.bind(false);
    const int total = lines_.upload();
    lines_.setTransform(identity);
    drawRange(lines_, 0, zeroIndices_);
    lines_.release();
    // The sample line uses its own program, so the line batch is released before it and bound
    // again for the overlay, which has to lie on top.
    drawSampleLine(state, output);
    lines_.bind(false);
    lines_.setTransform(identity);
    drawRange(lines_, zeroIndices_, total - zeroIndices_);
    lines_.release();
    return Drawn::SampleLine;
}
