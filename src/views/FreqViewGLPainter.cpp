#include "views/FreqViewGLPainter.h"

#include "engine/control/facade/UpdateLevels.h"
#include "engine/control/viewmodel/FreqViewModelInput.h"
#include "engine/control/viewmodel/FreqViewModelSpectrogram.h"
#include "options/AnalyzerDisplayType.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options-gui/ColorGradient.h"
#include "options/ColorTable.h"
#include "options/FilterOverlay.h"
#include "options-gui/ProgramObjects.h"
#include "options/SliderData.h"
#include "render/DrawingContext.h"
#include "render/GLFilterDrawContext.h"
#include "render/PainterTextures.h"
#include "render/ShaderProgramCache.h"
#include "render/SmoothLine.h"
#include "machine/display/OpenGLInfo.h"
#include "views/FreqViewSession.h"

#include <QImage>
#include <QOpenGLFunctions>
#include <QOpenGLTexture>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>

namespace FreqViewGLPainterDetail {

constexpr int SelectionLine = 5;
constexpr int BackgroundColour = 7;
constexpr int SelectedBackground = 9;
constexpr int PitchLine = 14;
constexpr int MeanPitchLine = 19;
constexpr int PeaksLine = 20;
constexpr double BreakCents = 800.0;

uint32_t opaque(uint32_t c)
{
    return c | 0xff000000u;
}

} // namespace FreqViewGLPainterDetail

int pitchColourIndex(double f)
{
    if (!(f > 0.0))
        return 0;
    while (f < 110.0)
        f *= 2.0;
    while (f > 220.0)
        f /= 2.0;
    const long i = std::lround(4095.0 / 110.0 * (f - 165.0) + 4095.0 * 0.5);
    return int(std::clamp(i, 0L, 4095L));
}

ColorGradientModel* findGradientProfile(const std::wstring& name)
{
    ProgramObjects* objects = ProgramObjects::instance();
    if (!objects)
        return nullptr;
    auto& profiles = objects->colorGradientProfiles.profiles;
    const auto it = profiles.find(name);
    return it == profiles.end() ? nullptr : &it->second;
}

void FreqViewGLPainter::BackgroundDrawer::draw(int n)
{
    QOpenGLFunctions* f = glFunctions();
    if (!f)
        return;
    if (Options::BrisantoGraphOptions::current().analyzerDisplayType().displaySpectrogram) {
        // The stripes invert what lies under them.
        f->glEnable(GL_BLEND);
        f->glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ONE);
        f->glDrawElements(GL_TRIANGLES, n, GL_UNSIGNED_SHORT, nullptr);
        f->glDisable(GL_BLEND);
    } else {
        f->glDrawElements(GL_TRIANGLES, n, GL_UNSIGNED_SHORT, nullptr);
    }
}

void FreqViewGLPainter::SliderDrawer::draw(int n)
{
    drawSliderTriangles(n, Options::BrisantoGraphOptions::current().drawTransparentSliders);
}

FreqViewGLPainter::FreqViewGLPainter(GLPainterParent* p, FreqViewSession* s, DeviceContextQt* m,
                                     FreqViewModelSpectrogram* spectrogram)
    : parent(p)
    , session(s)
    , mapper(m)
    , frequencyVertical(m ? m->frequencyVertical : true)
    , layer(&p->glResources())
    , model(spectrogram)
    , instancingAvailable(isOpenGL33Available())
    , stripes(&p->glResources())
    , overlay(m ? (m->drawingSlot & 1) : 0, false)
{
    layer.frequencyVertical = frequencyVertical;
    timeAxis = LinearMapping::fromRanges(0.0, 1.0, 0.0, 1.0);
    backgroundDrawer.painter = this;
}

FreqViewGLPainter::~FreqViewGLPainter() = default;

void FreqViewGLPainter::initialiseGL()
{
    ShaderProgramCache& resources = parent->glResources();
    lines.initialize(resources);
    pitchLine = std::make_unique<SmoothLineProgram>(&resources, true, false);
    pitchLine->initialize();
    // The dots' program is linked when dots are first drawn (peaks or the zoomed-out mean pitch):
    // each program linked on the software renderer keeps about a megabyte.
    dots = std::make_unique<InstancedDotSink>();
    stripes.initialize();
    overlay.initialise(resources);
    overlay.setGlyphTexture(parent->glyphAtlas());
    // The layer links only the program of the shading it draws with.
    layer.setShading(hardwareShadingEnabled(Options::BrisantoGraphOptions::current().analyzerDisplayType()));
    layer.prepareGL();
    reloadColours();
    initialised = true;
    resize(width, height, pixelRatio);
    // The first painter to set up describes the driver's context in the log.
    SystemInfo::logOpenGLInfoOnce();
}

void FreqViewGLPainter::resize(int w, int h, double ratio)
{
    // A texture dropped for a new size needs every column again: ask for a full chunk.
    if (layer.columnTexture && session)
        session->inputModel().invalidate(FreqViewChangeLevel::DisplayChanged);
    layer.resize(w, h, ratio);
    if (initialised) {
        lines.setViewportSize(w, h);
        pitchLine->setViewport(w, h, ratio);
        dots->setViewport(w > 0 ? 2.0f / float(w) : 0.0f, h > 0 ? 2.0f / float(h) : 0.0f, ratio);
        stripes.setViewport(w, h, ratio);
        overlay.resize(w, h);
    }
    pixelRatio = ratio;
    width = w;
    height = h;
    pitchReady = false;
}

void FreqViewGLPainter::reloadColours()
{
    using namespace FreqViewGLPainterDetail;
    selectionColour = opaque(ColorTable::color(SelectionLine));
    selectionWidth = ColorTable::lineWidth(SelectionLine);
    pitchColour = opaque(ColorTable::color(PitchLine));
    pitchWidth = ColorTable::lineWidth(PitchLine);
    meanPitchColour = opaque(ColorTable::color(MeanPitchLine));
    meanPitchWidth = ColorTable::lineWidth(MeanPitchLine);
    peaksColour = opaque(ColorTable::color(PeaksLine));
    peaksWidth = ColorTable::lineWidth(PeaksLine);
    selectedBackground = opaque(ColorTable::color(SelectedBackground));
    stripes.refreshColour();
    coloursApplied = false;
}

bool FreqViewGLPainter::paintContent()
{
    if (!initialised)
        initialiseGL();
    SpectrogramColumnStore& store = model->columnStore();
    SpectrogramFrame& frame = store.takeForDisplay();
    paintUpdate(frame);
    return store.releaseDisplayed(false);
}

bool FreqViewGLPainter::paintShownContent()
{
    if (!initialised)
        initialiseGL();
    // The released frame keeps what the columns were drawn with; its columns are in the texture.
    paintUpdate(model->columnStore().shownFrame());
    return false;
}

bool FreqViewGLPainter::waitingColumns(FrameRange& columns)
{
    std::int32_t g = 0;
    // The pitch line appears with the first columns, all along the pane.
    if (!initialised || !pitchReady || !model->columnStore().waitingColumns(columns, g))
        return false;
    // Columns of another hop than the one shown are stretched over the pane.
    const FreqViewModelInput& input = session->inputModel();
    const int h = input.shownHopSize > 0 ? input.shownHopSize : input.hopSize;
    return columns.isEmpty() || g == h;
}

FrameRange FreqViewGLPainter::drawnTimePixels() const
{
    const QRect part = parent->drawnPart();
    if (part.isEmpty())
        return {};
    return frequencyVertical ? FrameRange{part.left(), part.right() + 1} : FrameRange{part.top(), part.bottom() + 1};
}

double FreqViewGLPainter::frequencyPixelFromLow(double value) const
{
    // Distance from the low end of the frequency axis.
    const double p = converter.toPixelExact(value);
    return converter.flipped() ? converter.pixelExtent() - p : p;
}

void FreqViewGLPainter::paintUpdate(SpectrogramFrame& frame)
{
    const Options::AnalyzerDisplayType& display = Options::BrisantoGraphOptions::current().analyzerDisplayType();
    if (!(frame.builtGeneration > 0 && frame.framesPerColumn > 0 && frame.rowMap.columnLength() > 0)) {
        // No columns (nothing recorded yet): the grid follows the pane's own scale.
        converter = session->linLogConverter(0);
        return;
    }
    if (!initialised)
        initialiseGL();
    if (!coloursApplied)
        applyDisplayOptions(display);

    const int columnShift = placeShownFrames(frame);
    const bool fresh = frame.blockCount > 0 || frame.dirty;
    if (fresh) {
        SpectrogramColumnStore& store = model->columnStore();
        store.acceptRingState(frame);
        store.gatherPeaks(frame);
    }
    ShownMarks marks = selectionMarks(frame.framesPerColumn, columnShift);
    if (!drawColumnsOrSelection(frame, display, marks, fresh))
        return;

    PitchTrackSource* track = session->pitchTrack();
    if (track)
        track->sliceMapping(shownFrames, frame.framesPerColumn, sliceMapping);
    // Vibrato cycles as stripes across the time axis.
    stripes.slicePositions = display.showVibratoCycles && track ? track->vibratoCycles() : nullptr;
    stripes.sliceMapping = stripes.slicePositions ? &sliceMapping : nullptr;
    markCycleUnderPointer(track, frame.framesPerColumn, columnShift, marks);
    if (!display.displaySpectrogram)
        stripes.update(converter, frequencyVertical, backgroundDrawer, nullptr);

    drawEdgesAndCursors(marks, frame.framesPerColumn, columnShift);
    peakDotCount = 0;
    if (display.displaySpectrogramPeaks)
        drawPeakDots(frame);
    drawPitchLines(display, track, fresh);
}

void FreqViewGLPainter::applyDisplayOptions(const Options::AnalyzerDisplayType& display)
{
    layer.dropColourMap();
    layer.setShading(hardwareShadingEnabled(display));
    pitchLine->setVertical(frequencyVertical);
    pitchLine->setTextured(display.colorPitchByFrequency && pitchLine->texture);
    pitchLine->setViewport(width, height, pixelRatio);
    dots->setViewport(width > 0 ? 2.0f / float(width) : 0.0f, height > 0 ? 2.0f / float(height) : 0.0f, pixelRatio);
    coloursApplied = true;
}

int FreqViewGLPainter::placeShownFrames(const SpectrogramFrame& frame)
{
    // The frames the view asks for, when the update holds as many columns of the same hop: the
    // columns are then drawn shifted by the difference; else the update's own frames.
    const FreqViewModelInput& input = session->inputModel();
    const int h = input.shownHopSize > 0 ? input.shownHopSize : input.hopSize;
    const int g = frame.framesPerColumn;
    const FrameRange inputFrames{input.shownColumns.start * h, input.shownColumns.end * h};
    const FrameRange updateFrames{frame.currentRange.start * g, frame.currentRange.end * g};
    int columnShift = 0;
    if (inputFrames.length() == updateFrames.length() && h == g) {
        shownFrames = inputFrames;
        columnShift = frame.currentRange.start - input.shownColumns.start;
    } else {
        shownFrames = updateFrames;
    }
    layer.columnShift = columnShift;
    parent->setShownFrameRange(shownFrames);
    timeAxis = LinearMapping::fromRanges(shownFrames.start, shownFrames.end, 0.0, timeExtent());
    converter = frame.rowMap.converter;
    return columnShift;
}

FreqViewGLPainter::ShownMarks FreqViewGLPainter::selectionMarks(int framesPerColumn, int columnShift) const
{
    // In columns relative to the accepted range's start.
    const AcceptedRing& ring = model->columnStore().acceptedRing;
    ShownMarks marks;
    marks.selection = session->selection();
    if (!marks.selection.isEmpty() && framesPerColumn > 0) {
        const int g = framesPerColumn;
        marks.selectionColumns = {int(std::lround(double(marks.selection.start) / g)) - ring.range.start,
                                  int(std::lround(double(marks.selection.end) / g)) - ring.range.start};
        marks.start = double(marks.selection.start) / g - ring.range.start + columnShift;
        marks.end = double(marks.selection.end) / g - ring.range.start + columnShift;
    }
    marks.edgesShown = !marks.selection.isEmpty();
    return marks;
}

bool FreqViewGLPainter::drawColumnsOrSelection(SpectrogramFrame& frame, const Options::AnalyzerDisplayType& display,
                                               const ShownMarks& marks, bool fresh)
{
    const AcceptedRing& ring = model->columnStore().acceptedRing;
    // A generation change rebuilds the texture for the frame's geometry.
    const bool reset = frame.builtGeneration != textureGeneration;
    if (reset && pitchLine->texture && display.colorPitchByFrequency) {
        pitchLine->texture.reset();
        pitchLine->setTextured(false);
    }
    if (display.displaySpectrogram && session->soundLength() > 0 && !ring.range.isEmpty()) {
        layer.reliefStrength = display.reliefStrength;
        if (!layer.paint(frame, marks.selectionColumns, ring.ringLength, fresh ? frame.ringOffset : ring.ringOffset,
                         ring.range, reset, drawnTimePixels()))
            return false;
        textureGeneration = frame.builtGeneration;
    } else if (!marks.selection.isEmpty()) {
        // Without the spectrogram the selection is a band of its own colour.
        lines.bind(true);
        const double scale = double(timeExtent()) / std::max(1, ring.range.length());
        const float a = float(marks.start * scale);
        const float b = float(marks.end * scale);
        if (frequencyVertical)
            addVerticalBand(lines, a, b, selectedBackground);
        else
            addHorizontalBand(lines, a, b, selectedBackground);
        lines.upload();
        if (QOpenGLFunctions* f = glFunctions())
            f->glDrawElements(GL_TRIANGLES, int(lines.indices().size()), GL_UNSIGNED_SHORT, nullptr);
        lines.release();
    }
    return true;
}

void FreqViewGLPainter::markCycleUnderPointer(PitchTrackSource* track, int framesPerColumn, int columnShift,
                                              ShownMarks& marks)
{
    // Without a selection, the vibrato cycle under the pointer is marked like one.
    const Options::BrisantoGraphOptions& options = Options::BrisantoGraphOptions::current();
    const FreqViewModelInput& input = session->inputModel();
    if (!marks.edgesShown && track && input.useHoverCursor && session->vibratoReadoutActive()
        && options.vibratoDisplay.highlightCurrentCycle && framesPerColumn > 0) {
        const FrameRange cycle = track->currentCycleFrames();
        if (!cycle.isEmpty()) {
            const int start = model->columnStore().acceptedRing.range.start;
            marks.start = double(cycle.start) / framesPerColumn - start + columnShift;
            marks.end = double(cycle.end) / framesPerColumn - start + columnShift;
            marks.edgesShown = true;
        }
    }
    currentCycleShown = marks.edgesShown && marks.selection.isEmpty();
}

void FreqViewGLPainter::drawEdgesAndCursors(const ShownMarks& marks, int framesPerColumn, int columnShift)
{
    const AcceptedRing& ring = model->columnStore().acceptedRing;
    lines.clear();
    LineSinkPen pen{&lines, selectionColour, selectionWidth * 0.5f};
    const double columnPixels = double(timeExtent()) / std::max(1, ring.range.length());
    auto edge = [&](double column) {
        if (column < 0.0)
            return;
        const float p = float(column * columnPixels);
        if (frequencyVertical)
            pen.addVerticalBar(p);
        else
            pen.addHorizontalBar(p);
    };
    const FrameRange ltas = session->ltasRange();
    if (!ltas.isEmpty() && !(ltas == marks.selection) && framesPerColumn > 0) {
        edge(double(ltas.start) / framesPerColumn - ring.range.start + columnShift);
        edge(double(ltas.end) / framesPerColumn - ring.range.start + columnShift);
    }
    if (marks.edgesShown) {
        edge(marks.start);
        edge(marks.end);
    }
    parent->drawCursors(lines, 0.0f, false, 0.0f);
    // Bars clear of the part of the pane being drawn (the play line, seen from the strip at the
    // pane's edge) are not sent: the software renderer would work through them for nothing.
    QOpenGLFunctions* f = glFunctions();
    if (!f || lines.indices().empty() || !lines.reaches(parent->drawnPart()))
        return;
    lines.bind(false);
    lines.upload();
    f->glDrawElements(GL_TRIANGLES, int(lines.indices().size()), GL_UNSIGNED_SHORT, nullptr);
    lines.release();
}

void FreqViewGLPainter::drawPitchLines(const Options::AnalyzerDisplayType& display, PitchTrackSource* track,
                                       bool fresh)
{
    if (!display.pitchOnSpectrogram() && !display.showMeanPitchLine)
        return;
    // The lines wait for the first columns, so that they appear with them.
    if (fresh)
        pitchReady = true;
    if (!pitchReady || !track)
        return;
    if (display.colorPitchByFrequency && !pitchLine->texture)
        buildPitchColourTexture(converter);
    // The mean pitch's thinned-out slices are drawn as dots where instancing is available. A
    // context that offers 3.3 without its core functions (a compatibility profile) has no
    // instanced draw: the dot sink would draw nothing, and the line would vanish once the view is
    // zoomed out.
    const bool thinned = sliceMapping.sliceStep != 1 && instancingAvailable && gl33Functions() != nullptr;
    // The pitch itself stays a line at every zoom: with several slices to a pixel column it is
    // drawn through each column's lowest and highest slice, so a vibrato keeps its swing. The
    // mean pitch goes over it.
    const PitchTrackLine lines[2] = {
        {display.pitchOnSpectrogram() ? &track->pitchValues() : nullptr, pitchColour, pitchWidth},
        {display.showMeanPitchLine && !thinned ? &track->meanPitchValues() : nullptr, meanPitchColour, meanPitchWidth},
    };
    drawPitchTracks(lines);
    if (display.showMeanPitchLine && thinned)
        drawPitchDots(track->meanPitchValues(), meanPitchColour, meanPitchWidth);
}

QPointF FreqViewGLPainter::slicePoint(int slice, double value) const
{
    const double along = sliceMapping.toDevice.toPixel(slice);
    if (frequencyVertical) {
        const double y = height > 0 ? frequencyPixelFromLow(value) * 2.0 / height - 1.0 : 0.0;
        return {along, y};
    }
    const double x = width > 0 ? frequencyPixelFromLow(value) * 2.0 / width - 1.0 : 0.0;
    return {x, -along};
}

void FreqViewGLPainter::pitchPolylines(const std::vector<float>& values, int marginPixels)
{
    polylinePoints.clear();
    polylineStarts.clear();
    PitchTrackSource* track = session->pitchTrack();
    if (!track)
        return;
    const std::vector<float>& continuity = track->continuityValues();
    if (values.size() != continuity.size() || int(values.size()) < sliceMapping.endSlice)
        return;
    int k = std::max(sliceMapping.firstSlice, 0);
    int end = sliceMapping.endSlice;
    drawnSlices(marginPixels, int(values.size()), k, end);
    if (sliceMapping.sliceStep > 1) {
        columnEnvelopes(values, continuity, k, end);
        return;
    }
    while (k < end && !(values[size_t(k)] >= 1.0f))
        ++k;
    if (k >= end)
        return;
    int start = k;
    double previous = values[size_t(k)];
    for (int i = k + 1; i < end; ++i) {
        const double v = values[size_t(i)];
        if (v > 1.0 && previous > 1.0 && continuity[size_t(i)] < FreqViewGLPainterDetail::BreakCents) {
            if (start >= 0) {
                polylineStarts.push_back(int(polylinePoints.size()));
                polylinePoints.push_back(slicePoint(start, values[size_t(start)]));
                start = -1;
            }
            if (!polylineStarts.empty())
                polylinePoints.push_back(slicePoint(i, v));
        } else {
            start = v > 1.0 ? i : -1;
        }
        previous = v;
    }
}

void FreqViewGLPainter::drawnSlices(int marginPixels, int count, int& first, int& end) const
{
    // The slices under what the frame draws of the pane (a strip of it, or all of it) and a line's
    // reach beyond: a line that crosses the pane's edge looks alike whether its pixels there were
    // drawn in place or moved there from further in.
    const QRect part = parent->drawnPart();
    const int length = frequencyVertical ? width : height;
    if (length <= 0 || part.isEmpty() || sliceMapping.toDevice.valuesPerPixel == 0.0)
        return;
    const int low = (frequencyVertical ? part.left() : part.top()) - marginPixels;
    const int high = (frequencyVertical ? part.right() : part.bottom()) + 1 + marginPixels;
    // Slices lie along the time axis from -1 to 1 of the pane's device coordinates.
    auto sliceAt = [&](int pixel) { return sliceMapping.toDevice.toValue(pixel * 2.0 / length - 1.0); };
    const double a = sliceAt(low);
    const double b = sliceAt(high);
    first = std::max(0, static_cast<int>(std::floor(std::min(a, b))) - 1);
    end = std::min(count, static_cast<int>(std::ceil(std::max(a, b))) + 2);
}

void FreqViewGLPainter::columnEnvelopes(const std::vector<float>& values, const std::vector<float>& continuity,
                                        int firstDrawn, int endDrawn)
{
    // Per pixel column, the joined slices under it give a stroke from the one reached first of
    // their lowest and highest value to the other, at the column's middle; the strokes of
    // neighbouring columns are joined. Thinning the slices instead would alias a vibrato.
    const int length = frequencyVertical ? width : height;
    if (length <= 0)
        return;
    const double columnsPerDevice = length / 2.0;
    auto columnOf = [&](int slice) {
        // (A slice on a column's edge belongs to the column it starts, whatever the rounding.)
        return static_cast<int>(std::floor((sliceMapping.toDevice.toPixel(slice) + 1.0) * columnsPerDevice + 1e-9));
    };
    auto point = [&](int column, double value) {
        const double along = (column + 0.5) / columnsPerDevice - 1.0;
        const QPointF p = slicePoint(0, value);
        return frequencyVertical ? QPointF(along, p.y()) : QPointF(p.x(), -along);
    };
    int column = 0;
    int lowAt = -1, highAt = -1;
    double low = 0.0, high = 0.0;
    bool open = false; // a polyline is being built
    auto flush = [&] {
        if (lowAt < 0)
            return;
        if (!open) {
            polylineStarts.push_back(int(polylinePoints.size()));
            open = true;
        }
        const bool lowFirst = lowAt <= highAt;
        polylinePoints.push_back(point(column, lowFirst ? low : high));
        if (lowAt != highAt)
            polylinePoints.push_back(point(column, lowFirst ? high : low));
        lowAt = highAt = -1;
    };
    auto close = [&] {
        flush();
        // A lone point is no line.
        if (open && int(polylinePoints.size()) - polylineStarts.back() < 2) {
            polylinePoints.resize(size_t(polylineStarts.back()));
            polylineStarts.pop_back();
        }
        open = false;
    };
    // Only the whole columns of the slices drawn: each of them gets the points the whole line has
    // there (a strip of the pane lies well inside them, its margin past their partial ends).
    const int first = std::max(sliceMapping.firstSlice, 0);
    int from = std::max(firstDrawn, first);
    int to = std::min(endDrawn, sliceMapping.endSlice);
    if (from >= to)
        return;
    while (from > first && columnOf(from - 1) == columnOf(from))
        --from;
    while (to < sliceMapping.endSlice && columnOf(to) == columnOf(to - 1))
        ++to;
    double previous = from > first ? values[size_t(from - 1)] : 0.0;
    for (int i = from; i < to; ++i) {
        const double v = values[size_t(i)];
        if (!(v > 1.0)) {
            close();
            previous = v;
            continue;
        }
        // A jump in the track starts a new line, as at full resolution.
        if (!(previous > 1.0) || !(continuity[size_t(i)] < FreqViewGLPainterDetail::BreakCents))
            close();
        previous = v;
        const int c = columnOf(i);
        if (c != column)
            flush();
        column = c;
        if (lowAt < 0 || v < low) {
            low = v;
            lowAt = i;
        }
        if (highAt < 0 || v > high) {
            high = v;
            highAt = i;
        }
    }
    close();
}

void FreqViewGLPainter::drawPitchTracks(const PitchTrackLine (&tracks)[2])
{
    // Both lines go to the GPU in one batch and are drawn from it one after the other, each in its
    // colour and width, as two batches of their own would draw them.
    std::optional<SmoothLineDrawingContext> batch;
    struct Range
    {
        uint32_t colour = 0;
        float width = 1.0f;
        int first = 0;
        int count = 0;
    };
    std::array<Range, 2> ranges;
    int rangeCount = 0;
    auto drawRanges = [&] {
        const int count = std::exchange(rangeCount, 0);
        if (count == 0 || batch->upload() <= 0)
            return;
        batch->beginRanges();
        for (int i = 0; i < count; ++i) {
            const Range& range = ranges[size_t(i)];
            pitchLine->setColor(range.colour);
            pitchLine->setLineWidth(range.width);
            batch->drawRange(range.first, range.count);
        }
        batch->endRanges();
    };
    for (const PitchTrackLine& track : tracks) {
        if (!track.values)
            continue;
        pitchPolylines(*track.values, 8 + 4 * static_cast<int>(std::ceil(track.width * pixelRatio)));
        if (polylineStarts.empty())
            continue;
        if (!batch) {
            const std::pair<int, int> offset = parent->lineOffset();
            pitchLine->texturedParam = float(frequencyVertical ? offset.first : offset.second);
            int expected = 0;
            for (const PitchTrackLine& t : tracks)
                expected += t.values ? int(t.values->size()) * 2 : 0;
            batch.emplace(*pitchLine, expected, true);
            pitchLine->setMatrix(QMatrix4x4());
            // Only the part of the pane being drawn (and a pixel around it) shows: the line's
            // segments beyond it, there for the joins and ends, need no triangles.
            const QRect part = parent->drawnPart();
            if (!part.isEmpty() && width > 0 && height > 0) {
                const QPointF low((part.left() - 1) * 2.0 / width - 1.0, 1.0 - (part.bottom() + 2) * 2.0 / height);
                const QPointF high((part.right() + 2) * 2.0 / width - 1.0, 1.0 - (part.top() - 1) * 2.0 / height);
                batch->cullOutside(QRectF(low, high));
            }
        } else if (pitchLine->vertices.size() + 2 * polylinePoints.size() > 0x10000) {
            // Past what 16-bit indices reach together: the first line is drawn on its own.
            drawRanges();
            pitchLine->vertices.clear();
            pitchLine->indices16.clear();
        }
        // The segments are culled by the width they are drawn with.
        pitchLine->setLineWidth(track.width);
        const int first = int(pitchLine->indices16.size());
        size_t next = 0;
        for (size_t i = 0; i < polylinePoints.size(); ++i) {
            const bool starts = next < polylineStarts.size() && int(i) == polylineStarts[next];
            if (starts)
                ++next;
            batch->addPoint(polylinePoints[i].x(), polylinePoints[i].y(), starts);
        }
        ranges[size_t(rangeCount++)] = {track.colour, track.width, first, int(pitchLine->indices16.size()) - first};
    }
    if (batch)
        drawRanges();
}

void FreqViewGLPainter::drawPitchDots(const std::vector<float>& values, uint32_t colour, float dotWidth)
{
    if (int(values.size()) < sliceMapping.endSlice)
        return;
    const int step = std::max(sliceMapping.sliceStep, 1);
    dots->begin(true);
    dots->dotSize = dotWidth;
    dots->setColour(colour);
    dots->matrix.setToIdentity();
    for (int k = sliceMapping.firstSlice / step * step; k < sliceMapping.endSlice; k += step) {
        if (k < 0)
            continue;
        const double v = values[size_t(k)];
        if (v > 1.0) {
            const QPointF p = slicePoint(k, v);
            dots->add(float(p.x()), float(p.y()), 1.0f);
        }
    }
    dots->upload();
    dots->draw();
    dots->end();
}

void FreqViewGLPainter::drawPeakDots(const SpectrogramFrame& frame)
{
    SpectrogramColumnStore& store = model->columnStore();
    const AcceptedRing& ring = store.acceptedRing;
    const int perColumn = frame.rowMap.peakCount;
    const int size = ring.ringLength;
    if (perColumn <= 0 || size <= 0)
        return;
    dots->begin(true);
    dots->dotSize = peaksWidth;
    dots->setColour(peaksColour);
    const int shown = std::min(ring.range.length(), size);
    for (int i = 0; i < shown; ++i) {
        int row = i + ring.ringOffset;
        if (row >= size)
            row -= size;
        const size_t at = size_t(row) * size_t(perColumn);
        if (at + size_t(perColumn) > store.peakImage.size())
            break;
        for (int k = 0; k + 1 < perColumn; k += 2) {
            const float frequency = store.peakImage[at + size_t(k)];
            if (!(frequency > 0.0f))
                continue;
            const float intensity = store.peakImage[at + size_t(k) + 1];
            if (frequencyVertical) {
                dots->add(float(i * 2.0 / std::max(width, 1) - 1.0),
                          float(frequencyPixelFromLow(frequency) * 2.0 / std::max(height, 1) - 1.0), intensity);
            } else {
                dots->add(float(frequencyPixelFromLow(frequency) * 2.0 / std::max(width, 1) - 1.0),
                          float(1.0 - i * 2.0 / std::max(height, 1)), intensity);
            }
        }
    }
    QMatrix4x4 m;
    if (frequencyVertical)
        m.translate(float(layer.columnShift) * float(lines.xScale()), 0.0f);
    else
        m.translate(0.0f, -float(layer.columnShift) * 2.0f / float(std::max(height, 1)));
    dots->matrix = m;
    peakDotCount = dots->instanceCount();
    dots->upload();
    dots->draw();
    dots->end();
}

bool FreqViewGLPainter::buildPitchColourTexture(const LinLogConverter& c)
{
    const Options::AnalyzerDisplayType& display = Options::BrisantoGraphOptions::current().analyzerDisplayType();
    ColorGradientModel* gradient = findGradientProfile(display.pitchFrequencyColorMap);
    if (!gradient)
        return false;
    ColorGradientTable table(4096, 0);
    gradient->fillTable(table, ColorTable::color(FreqViewGLPainterDetail::BackgroundColour), 0.0);
    const int n = std::max(frequencyVertical ? height : width, 1);
    QImage image(n, 1, QImage::Format_RGBA8888);
    uchar* line = image.scanLine(0);
    for (int i = 0; i < n; ++i) {
        // Pixel i from the low end of the axis (the strip follows device pixels from the bottom or left).
        const double pixel = c.flipped() ? c.pixelExtent() - i : i;
        const double frequency = c.fromPixel(pixel);
        const int index = pitchColourIndex(frequency);
        const uint32_t colour = index < int(table.colors.size()) ? table.colors[size_t(index)] : 0u;
        line[4 * i] = uchar(colour & 0xff);
        line[4 * i + 1] = uchar((colour >> 8) & 0xff);
        line[4 * i + 2] = uchar((colour >> 16) & 0xff);
        line[4 * i + 3] = 255;
    }
    pitchLine->texture = std::make_unique<QOpenGLTexture>(image, QOpenGLTexture::DontGenerateMipMaps);
    pitchLine->texture->setMinMagFilters(QOpenGLTexture::Linear, QOpenGLTexture::Linear);
    pitchLine->texture->setWrapMode(QOpenGLTexture::ClampToEdge);
    pitchLine->setTextured(true);
    return true;
}

bool FreqViewGLPainter::paintOverlay()
{
    if (!initialised)
        return false;
    const Options::BrisantoGraphOptions& options = Options::BrisantoGraphOptions::current();
    if (options.analyzerDisplayType().displaySpectrogram)
        stripes.update(converter, frequencyVertical, backgroundDrawer, nullptr);
    SliderData* sliders = session->sliderData();
    if (sliders && mapper) {
        double t0 = shownFrames.start * session->secondsPerFrame();
        double t1 = shownFrames.end * session->secondsPerFrame();
        const int32_t key[2] = {shownFrames.start, shownFrames.end};
        const bool moved = sliders->setTimeRange(t0, t1, key, false);
        overlay.drawSliders(*parent, *sliders, *mapper, sliderDrawer, moved);
        if (!sliders->filters.isEmpty()) {
            const int crossExtent = frequencyVertical ? width : height;
            const FilterControlLayout& layout =
                session->overlayGeometry(0, crossExtent, frequencyVertical, overlay.glyphSize);
            {
                FilterDrawContextGL context(&lines);
                FilterPane pane;
                pane.frequencyScale = &session->linLogConverter(0);
                pane.vertical = frequencyVertical;
                pane.width = width;
                pane.height = height;
                pane.layout = &layout;
                pane.context = &context;
                drawFilters(sliders->filters, pane, parent->slidersHighlighted());
                lines.bind(false);
                lines.upload();
                drawSliderTriangles(int(lines.indices().size()), true);
            }
            if (parent->slidersHighlighted()) {
                overlay.frequencyVertical = frequencyVertical;
                overlay.addFilterGlyphs(sliders->filters, session->linLogConverter(0),
                                        FilterButtonGeometry::fromLayout(layout));
                overlay.drawGlyphs();
            }
        }
    }
    return false;
}
