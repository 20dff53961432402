/*
 * Draws the spectrum pane over its background: tempered stripes, the spectrum as curve and fill,
 * smoothed and average curves, the resonance curve with its marks, cursors, sliders and filters.
 * paintOverlay drives it all; its first run creates the GL objects and replays the stored size
 * through resize. Bin values reach the screen through one SpectrumIntensityTransform, which curve
 * and fill share so that their edges agree, and bin positions in pixels are scaled by ndcPerPixelX
 * or ndcPerPixelY. frequencyVertical decides throughout which screen axis carries frequency and
 * which carries level. Changing colours only clears fillReady, so the fill is set up again at the
 * next paint.
 */
#include "views/SpectrumGLPainter.h"

#include "engine/signal/formant/FormantEstimator.h"
#include "engine/signal/frames/FreqViewModelSpectrum.h"
#include "engine/control/viewmodel/FreqViewModelInput.h"
#include "options/AnalyzerDisplayType.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/ColorTable.h"
#include "options/FilterOverlay.h"
#include "options/ResonanceNode.h"
#include "options/SliderData.h"
#include "render/DocumentHost.h"
#include "render/DrawingContext.h"
#include "render/GLFilterDrawContext.h"
#include "render/PainterTextures.h"
#include "render/PolygonSinks.h"
#include "render/ShaderProgramCache.h"
#include "views/FreqViewSession.h"

#include <QColor>
#include <QOpenGLFunctions>

#include <cmath>

namespace SpectrumPainterDetail {

// Entries of ColorTable. reloadColours reads colours and line widths by them, except SpectrumFill,
// which goes to the monochrome fill sink. AverageLine supplies only a width, because each average
// brings its own colour.
constexpr int SpectrumLine = 10;
constexpr int SpectrumFill = 11;
constexpr int UnfilteredLine = 12;
constexpr int AverageLine = 13;
constexpr int ResonanceLine = 21;
constexpr int SmoothedLine = 22;
// The resonance mark's glyph in the atlas.
constexpr int ResonanceGlyph = 3;

// Red goes in the lowest byte and alpha in the highest: red 255, green 128, blue 0, alpha 255 give
// 0xff0080ff. colourOfPacked is the exact inverse, and both must keep the same byte order.
uint32_t packedOf(const QColor& c)
{
    return uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16 | uint32_t(c.alpha()) << 24;
}

QColor colourOfPacked(uint32_t c)
{
    return QColor(int(c & 0xff), int((c >> 8) & 0xff), int((c >> 16) & 0xff), int((c >> 24) & 0xff));
}

} // namespace SpectrumPainterDetail

// Stores the middle of the range and the factor that makes half a range one unit, so (level -
// centre) * scale runs from -1 to 1. Top 0 and range 60 give centre -30 and scale 1/30: level 0
// becomes 1 and level -60 becomes -1. An empty range gives scale 0 instead of a division by zero.
SpectrumIntensityTransform SpectrumIntensityTransform::of(double top, double range)
{
    SpectrumIntensityTransform t;
    t.centre = top - range / 2.0;
    t.scale = range != 0.0 ? 2.0 / range : 0.0;
    return t;
}

// Draws n 16-bit indices from the start of the index buffer bound at the time, so the caller must
// have its geometry bound. Without GL functions nothing is drawn.
void SpectrumGLPainter::BackgroundDrawer::draw(int n)
{
    if (QOpenGLFunctions* f = glFunctions())
        f->glDrawElements(GL_TRIANGLES, n, GL_UNSIGNED_SHORT, nullptr);
}

// The transparency option is read at every draw, so a change shows at the next paint without any
// reload. The filter shapes in paintOverlay pass true instead and do not follow this option.
void SpectrumGLPainter::SliderDrawer::draw(int n)
{
    drawSliderTriangles(n, Options::BrisantoGraphOptions::current().drawTransparentSliders);
}

// p is dereferenced at once and must be valid. m may be null: frequency then runs vertically and
// the sliders are not drawn. s is tested here only for the model; painting uses the session
// without a check.
SpectrumGLPainter::SpectrumGLPainter(GLPainterParent* p, FreqViewSession* s, DeviceContextQt* m)
    : parent(p)
    , session(s)
    , mapper(m)
    , spectrumModel(s ? s->spectrumModel() : nullptr)
    , frequencyVertical(m ? m->frequencyVertical : true)
    , curveLine(&p->glResources(), false, false)
    , stripes(&p->glResources())
    , overlay(m ? (m->drawingSlot & 1) : 0, true)
{
    // The drawer calls back through this raw pointer while the session visits the averages, so the
    // painter must stay at the same address for as long as the drawer is used.
    averageDrawer.painter = this;
}

SpectrumGLPainter::~SpectrumGLPainter() = default;

// Type 0 is the curve alone, types 1 and 3 the fill alone, and 2 or any higher value both.
// prepareFill chooses the kind of fill from the same number, so the two must be changed together.
void SpectrumGLPainter::spectrumParts(unsigned type, bool& curve, bool& fill)
{
    curve = type != 1 && type != 3;
    fill = type != 0;
}

// A normalised spectrum has its top at 0 and takes only the range from the options; otherwise top
// and range are those of the colour map in the session's input model. It is read afresh for every
// curve and fill.
SpectrumIntensityTransform SpectrumGLPainter::intensityTransform() const
{
    const Options::BrisantoGraphOptions& options = Options::BrisantoGraphOptions::current();
    if (options.analyzerDisplayType().normalizeSpectrum)
        return SpectrumIntensityTransform::of(0.0, options.analyzerData.normalizedSpectrumRange);
    const FreqViewModelInput& input = session->inputModel();
    return SpectrumIntensityTransform::of(input.colorMapTop, input.colorMapRange);
}

void SpectrumGLPainter::reloadColours()
{
    using namespace SpectrumPainterDetail;
    spectrumColour = ColorTable::color(SpectrumLine);
    spectrumWidth = ColorTable::lineWidth(SpectrumLine);
    averageWidth = ColorTable::lineWidth(AverageLine);
    unfilteredColour = ColorTable::color(UnfilteredLine);
    unfilteredWidth = ColorTable::lineWidth(UnfilteredLine);
    smoothedColour = ColorTable::color(SmoothedLine);
    smoothedWidth = ColorTable::lineWidth(SmoothedLine);
    resonanceColour = ColorTable::color(ResonanceLine);
    resonanceWidth = ColorTable::lineWidth(ResonanceLine);
    // The fill sink takes its colours from the options only in prepareFill, so it has to run again
    // before the next fill is drawn.
    fillReady = false;
}

// The scale factors turn pixels into the 2 units of normalised device coordinates: 800 pixels give
// 0.0025 a pixel. An empty side gives 0 rather than a division by zero.
void SpectrumGLPainter::resize(int w, int h, double ratio)
{
    ndcPerPixelX = w > 0 ? 2.0f / float(w) : 0.0f;
    ndcPerPixelY = h > 0 ? 2.0f / float(h) : 0.0f;
    width = float(w);
    height = float(h);
    pixelRatio = float(ratio);
    // Before the first paint the GL helpers are not initialised, so only the numbers are kept;
    // paintOverlay calls resize again once they are.
    if (!initialised)
        return;
    lines.setViewportSize(w, h);
    filterLines.setViewportSize(w, h);
    curveLine.setViewport(w, h, ratio);
    if (unfilteredLine)
        unfilteredLine->setViewport(w, h, ratio);
    if (fillSink)
        fillSink->setViewport(w, h, ratio);
    stripes.setViewport(w, h, ratio);
    overlay.resize(w, h);
}

// Types 1 and 2 fill in one colour, the others from a texture. The sink is replaced only when its
// kind no longer matches; a new one gets the stored size here, because resize reaches only a sink
// that already exists. The options are applied each time, to a kept sink as well.
void SpectrumGLPainter::prepareFill()
{
    using namespace SpectrumPainterDetail;
    const Options::BrisantoGraphOptions& options = Options::BrisantoGraphOptions::current();
    const unsigned t = options.analyzerDisplayType().spectrumType2;
    const bool monochrome = t == 1 || t == 2;
    if (!fillSink || !fillSink->isKind(monochrome ? 1 : 3)) {
        ShaderProgramCache* cache = &parent->glResources();
        if (monochrome)
            fillSink = std::make_unique<MonochromePolygonSinkWithOrientation>(cache, SpectrumFill, frequencyVertical);
        else
            fillSink = std::make_unique<TexturedPolygonSink>(cache, frequencyVertical);
        fillSink->initialize();
        fillSink->setViewport(int(width), int(height), pixelRatio);
    }
    fillKind = monochrome ? 1 : 3;
    fillSink->applyOptions(options);
    stripes.refreshColour();
    fillReady = true;
}

// Runs the layers in a fixed order, so that later ones are drawn over earlier ones. The return
// value is false whatever was drawn; drewCurve, drewFill, averageCurves and resonanceMarks record
// what this paint did.
bool SpectrumGLPainter::paintOverlay()
{
    const Options::BrisantoGraphOptions& options = Options::BrisantoGraphOptions::current();
    const Options::AnalyzerDisplayType& display = options.analyzerDisplayType();
    if (!initialised) {
        reloadColours();
        ShaderProgramCache& resources = parent->glResources();
        lines.initialize(resources);
        filterLines.initialize(resources);
        curveLine.initialize();
        stripes.initialize();
        overlay.initialise(resources);
        overlay.setGlyphTexture(parent->glyphAtlas());
        initialised = true;
        // The size may have arrived before the helpers existed, so it is handed to them now.
        // initialised must already be set, or resize would return before reaching them.
        resize(int(width), int(height), pixelRatio);
    }
    if (!fillReady)
        prepareFill();

    const SpectrumIntensityTransform transform = intensityTransform();
    if (options.drawTempered) {
        const double length = frequencyVertical ? width : height;
        // The range is recovered from the scale, which is 2 / range. With a range of 60 and a
        // length of 600 pixels the mapping has 10 pixels per value, 0.1 values per pixel and its
        // centre at pixel 300.
        const double range = transform.scale != 0.0 ? 2.0 / transform.scale : 0.0;
        LinearMapping decibels;
        decibels.centre = transform.centre;
        decibels.centrePixel = length / 2.0;
        decibels.pixelsPerValue = range != 0.0 ? length / range : 0.0;
        decibels.valuesPerPixel = length != 0.0 ? range / length : 0.0;
        decibels.valueSpan = range;
        stripes.update(session->linLogConverter(1), frequencyVertical, backgroundDrawer, &decibels);
    }

    drewCurve = drewFill = false;
    SpectrumResult* r = spectrumModel ? spectrumModel->frontBuffer() : nullptr;
    // The conditional yields a temporary vector, a copy of the model's positions or an empty one,
    // which the reference keeps alive until the function returns.
    const std::vector<float>& positions = spectrumModel ? spectrumModel->binMap.pointPosition : std::vector<float>();
    // A result whose minimum equals its maximum has no shape to show and is skipped, as is one
    // with an empty spectrum.
    if (display.displaySpectrum && r && !r->spectrum.empty() && r->minimum < r->maximum) {
        bool curve = true;
        bool fill = true;
        spectrumParts(display.spectrumType2, curve, fill);
        // The mapped values must be made before the fill and the curve, which both read
        // mappedSpectrum. The unfiltered curve comes first, then the fill, then the main curve, so
        // the main curve ends up over both.
        r->mapSpectrum(spectrumModel->binMap);
        if (display.unfilteredSpectrum && r->mapSecond(spectrumModel->binMap))
            drawCurve(r->mappedSecond, positions, unfilteredColour, unfilteredWidth, true);
        if (fill)
            drawFill(r->mappedSpectrum, positions);
        if (curve)
            drewCurve = drawCurve(r->mappedSpectrum, positions, spectrumColour, spectrumWidth, false);
    }
    // Does not depend on displaySpectrum: the smoothed curve can be shown with the spectrum itself
    // switched off.
    if (display.displaySmoothedCurve && r && r->mapDisplay(spectrumModel->binMap))
        drawCurve(r->mappedDisplay, positions, smoothedColour, smoothedWidth, false);

    const float pitch = r && display.pitchOnSpectrum() && r->pitch > 0.0 ? float(r->pitch) : 0.0f;
    resonanceMarks = 0;
    if (display.resonanceCurve)
        drawResonance();
    averageCurves = 0;
    if (display.displayAverageSpectrum || display.displaySmoothedAverageSpectra)
        session->visitAverageSpectra(averageDrawer);

    // The cursors are only collected by drawCursors; upload sends them to the buffers, and the
    // draw then reads the indices from offset 0 while the batch is still bound.
    lines.bind(true);
    parent->drawCursors(lines, pitch, true, r ? r->peak : 0.0f);
    lines.upload();
    if (QOpenGLFunctions* f = glFunctions(); f && !lines.indices().empty())
        f->glDrawElements(GL_TRIANGLES, int(lines.indices().size()), GL_UNSIGNED_SHORT, nullptr);
    lines.release();

    SliderData* sliders = session->sliderData();
    if (sliders && mapper && !sliders->temporal)
        overlay.drawSliders(*parent, *sliders, *mapper, sliderDrawer, false);
    if (sliders && !sliders->filters.isEmpty()) {
        // The layout is made for the pane's extent across the frequency axis. The filter shapes
        // and their buttons below use the same layout, so that they line up.
        const FilterControlLayout& layout =
            session->overlayGeometry(1, frequencyVertical ? int(width) : int(height), frequencyVertical, overlay.glyphSize);
        {
            FilterDrawContextGL context(&filterLines);
            FilterPane pane;
            pane.frequencyScale = &session->linLogConverter(1);
            pane.vertical = frequencyVertical;
            pane.width = int(width);
            pane.height = int(height);
            pane.layout = &layout;
            pane.context = &context;
            drawFilters(sliders->filters, pane, parent->slidersHighlighted());
            filterLines.upload();
            drawSliderTriangles(int(filterLines.indices().size()), true);
        }
        if (parent->slidersHighlighted()) {
            overlay.frequencyVertical = frequencyVertical;
            overlay.addFilterGlyphs(sliders->filters, session->linLogConverter(1),
                                    FilterButtonGeometry::fromLayout(layout));
            overlay.drawGlyphs();
        }
    }
    return false;
}

// Called for each average the session visits. Positions come from the average's own map, not from
// the current model, so its values and positions belong together. The smoothed version uses a
// slightly lighter shade of the same colour, which tells the two apart when both are shown.
void SpectrumGLPainter::AverageDrawer::averageSpectrum(AverageSpectrum& a)
{
    // Averages still being computed, and those another view asked for, are not ours to show.
    if (a.pending || !(a.global || a.viewNumber == painter->session->viewNumber()) || !a.result || !a.map)
        return;
    const Options::AnalyzerDisplayType& display = Options::BrisantoGraphOptions::current().analyzerDisplayType();
    SpectrumResult& r = *a.result;
    const std::vector<float>& positions = a.map->pointPosition;
    if (display.displayAverageSpectrum && !r.spectrum.empty()) {
        r.mapSpectrum(*a.map);
        painter->averageCurves += painter->drawCurve(r.mappedSpectrum, positions, a.colour, painter->averageWidth, false);
    }
    if (display.displaySmoothedAverageSpectra && r.mapDisplay(*a.map)) {
        const uint32_t lighter = SpectrumPainterDetail::packedOf(SpectrumPainterDetail::colourOfPacked(a.colour).lighter(111));
        painter->averageCurves += painter->drawCurve(r.mappedDisplay, positions, lighter, painter->smoothedWidth, false);
    }
}

// Distance in pixels from the low end of the frequency axis, whichever way the converter counts.
// With an extent of 800, a flipped converter's pixel 200 becomes 600.
double SpectrumGLPainter::frequencyFromLow(double frequency) const
{
    const LinLogConverter& c = session->linLogConverter(1);
    const double p = c.toPixelExact(frequency);
    return c.flipped() ? c.pixelExtent() - p : p;
}

// Places a level in pane pixels with the same top and range as the resonance curve, so the marks
// sit on its scale. For top 0, range 60 and a length of 600, level 0 falls on pixel 600 (right
// edge) with vertical frequency, and on pixel 0 (top edge) otherwise, since y grows downwards. A
// zero range puts every level in the middle.
double SpectrumGLPainter::resonanceLevelPixel(double level) const
{
    const Options::AnalyzerData& analyzer = Options::BrisantoGraphOptions::current().analyzerData;
    const double range = analyzer.resonanceIntensityRange;
    const double centre = analyzer.resonanceIntensityTop - range / 2.0;
    const double length = frequencyVertical ? width : height;
    // Levels grow to the right, or upwards: the top of the range at the right or top edge.
    const double factor = range != 0.0 ? (frequencyVertical ? length : -length) / range : 0.0;
    return (level - centre) * factor + length / 2.0;
}

void SpectrumGLPainter::drawResonance()
{
    FormantEstimator* estimator = session->formantEstimator();
    if (!estimator)
        return;
    const auto& levels = estimator->modelResponseDb();
    const double step = estimator->binWidth;
    const int n = int(levels.size());
    const Options::AnalyzerData& analyzer = Options::BrisantoGraphOptions::current().analyzerData;
    // The resonance has its own top and range, separate from intensityTransform, so its curve does
    // not move with the spectrum's scale.
    const SpectrumIntensityTransform t =
        SpectrumIntensityTransform::of(analyzer.resonanceIntensityTop, analyzer.resonanceIntensityRange);
    // Bin 0 is left out below, so three bins are the fewest that still give a line of two points.
    // The negated comparison also rejects a NaN step.
    if (n < 3 || !(step > 0.0))
        return;
    {
        curveLine.setColor(resonanceColour);
        curveLine.setLineWidth(resonanceWidth);
        SmoothLineDrawingContext batch(curveLine, n - 1, true);
        curveLine.setMatrix(QMatrix4x4());
        // Bin 0 (0 Hz) has no place on a logarithmic axis: the curve starts at the first step.
        for (int i = 1; i < n; ++i) {
            const double along = frequencyFromLow(i * step);
            const double level = t.toNdc(levels[size_t(i)]);
            if (frequencyVertical)
                batch.addPoint(level, along * ndcPerPixelY - 1.0, i == 1);
            else
                batch.addPoint(along * ndcPerPixelX - 1.0, level, i == 1);
        }
        batch.draw();
    }

    // The marks: rulers bound to an enabled formant filter of the current resonance node.
    render::RulerLists* rulers = session->frequencyRulers();
    const std::vector<Options::FilterParam>* filters = session->resonanceFilters();
    // Cleared before the checks below, so marks of an earlier paint are not left in the list when
    // there are no rulers or filters.
    overlay.glyphs.clear();
    overlay.glyphQuads = 0;
    if (!rulers || !filters)
        return;
    const int G = overlay.glyphSize;
    const QPoint cell = overlay.glyphCell(SpectrumPainterDetail::ResonanceGlyph, 0);
    for (const std::list<render::Ruler>* list : {&rulers->numberedRulers, &rulers->freeRulers}) {
        for (const render::Ruler& ruler : *list) {
            // The negative test has to come before the cast to size_t, and the size test before
            // the access; a ruler whose number has no filter is passed over.
            if (ruler.number < 0 || size_t(ruler.number) >= filters->size()
                || !(*filters)[size_t(ruler.number)].enabled)
                continue;
            const int level = int(std::lround(resonanceLevelPixel(ruler.intensity)));
            const double along = frequencyFromLow(ruler.value);
            const int x = frequencyVertical ? level : int(std::lround(along));
            // Glyph rows count from the top while frequency is measured from the low end at the
            // bottom: 200 pixels up in a pane of 800 is y 600.
            const int y = frequencyVertical ? int(std::lround(height - along)) : level;
            // Half the glyph size is taken off both coordinates to centre the mark on its point.
            overlay.addGlyph(cell.x(), cell.y(), G, G, x - G / 2, y - G / 2, G, G, false);
            ++overlay.glyphQuads;
            ++resonanceMarks;
        }
    }
    if (resonanceMarks > 0) {
        // One quad was added for each mark, so the indices are built for exactly that many.
        overlay.glyphs.buildIndices(resonanceMarks);
        overlay.drawGlyphs();
    }
}

// Draws a line through the points that have both a value and a position and returns whether it
// did; fewer than two points draw nothing. Positions are pixels from the low end of the axis:
// pixel 200 of 800 becomes 200 * 0.0025 - 1 = -0.5.
bool SpectrumGLPainter::drawCurve(const std::vector<float>& values, const std::vector<float>& positions,
                                  uint32_t colour, float lineWidth, bool unfiltered)
{
    const size_t n = std::min(values.size(), positions.size());
    if (n < 2)
        return false;
    SmoothLineProgram* program = &curveLine;
    if (unfiltered) {
        // Made at first use, after resize may already have run, so it gets the current size here;
        // later sizes reach it through resize.
        if (!unfilteredLine) {
            unfilteredLine = std::make_unique<SmoothLineProgram>(&parent->glResources(), false, true);
            unfilteredLine->initialize();
            unfilteredLine->setViewport(int(width), int(height), pixelRatio);
        }
        program = unfilteredLine.get();
    }
    const SpectrumIntensityTransform t = intensityTransform();
    program->setColor(colour);
    program->setLineWidth(lineWidth);
    SmoothLineDrawingContext batch(*program, int(n), true);
    program->setMatrix(QMatrix4x4());
    for (size_t i = 0; i < n; ++i) {
        const double v = t.toNdc(values[i]);
        if (frequencyVertical)
            batch.addPoint(v, positions[i] * ndcPerPixelY - 1.0, i == 0);
        else
            batch.addPoint(positions[i] * ndcPerPixelX - 1.0, v, i == 0);
    }
    batch.draw();
    return true;
}

// Works out the filled area on the CPU in device pixels, always with frequency along the rows;
// drawFill turns the result for a horizontal axis. With a width of 400, a pixel ratio of 2 and
// vertical frequency, the value extent is 800 and a level in the middle of the range lands at 400.
void SpectrumGLPainter::buildFill(const std::vector<float>& values, const std::vector<float>& positions)
{
    fillSink->vertices.clear();
    fillSink->indices.clear();
    const size_t n = std::min(values.size(), positions.size());
    const SpectrumIntensityTransform t = intensityTransform();
    const float along = frequencyVertical ? ndcPerPixelY : ndcPerPixelX;
    const float rowExtent = (frequencyVertical ? height : width) * pixelRatio;
    const float valueExtent = (frequencyVertical ? width : height) * pixelRatio;
    // The curve in pane pixels, as the renderer would place its vertices.
    fillCurve.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const float x = float(t.toNdc(values[i]));
        const float y = positions[i] * along - 1.0f;
        fillCurve[i] = {(x + 1.0f) * 0.5f * valueExtent, (y + 1.0f) * 0.5f * rowExtent};
    }
    // The area between the curve and the low end of the intensity axis.
    fillEdges.build(fillCurve.data(), n, int(std::lround(rowExtent)));
    fillEdges.addBands(*fillSink, valueExtent);
}

// The sink must be bound before its geometry is built and uploaded, and it stays bound until after
// the draw. fillEdges is bound only around the draw call, which reads it together with the sink.
void SpectrumGLPainter::drawFill(const std::vector<float>& values, const std::vector<float>& positions)
{
    if (values.size() < 2 || positions.size() < 2 || !fillSink)
        return;
    fillSink->setHorizontal(frequencyVertical);
    const std::pair<int, int> offset = parent->lineOffset();
    fillSink->setTexturedParam(float(frequencyVertical ? offset.first : offset.second));
    fillSink->bind(true);
    buildFill(values, positions);
    fillSink->setUniforms();
    fillSink->setFillEdges(QPointF(offset.first, offset.second), !frequencyVertical);
    if (!frequencyVertical) {
        // Built with frequency along y: rotate and mirror so frequency runs along x.
        QMatrix4x4 m;
        // The rotation acts on a vertex first, then the mirror. Together they swap the axes: a
        // vertex at value 0.5 and frequency -0.25 turns into (-0.25, -0.5 * -1), that is x -0.25
        // and y 0.5.
        m.scale(-1.0f, 1.0f);
        m.rotate(90.0f, 0.0f, 0.0f, 1.0f);
        fillSink->setMatrix(m);
    }
    fillSink->uploadVertices();
    const int count = fillSink->uploadIndices();
    if (QOpenGLFunctions* f = glFunctions(); f && count > 0) {
        fillEdges.bind();
        f->glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, nullptr);
        fillEdges.release();
    }
    fillSink->release();
    drewFill = true;
}
