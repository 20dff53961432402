#include "render/GridStripes.h"

#include "engine/signal/pitch/PitchCache.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/FrequencyConverter.h"
#include "options/LinLogConverter.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <algorithm>
#include <cmath>

PolygonDrawingContext::PolygonDrawingContext(ShaderProgramCache* cache)
    : sink(cache, TemperedLineColour)
{
    sink.loadColour();
}

bool PolygonDrawingContext::initialize()
{
    return sink.initialize();
}

void PolygonDrawingContext::setViewport(int w, int h, double ratio)
{
    width = w;
    height = h;
    pixelRatio = ratio;
    ndcPerPixelX = 2.0 / (w * ratio);
    ndcPerPixelY = 2.0 / (h * ratio);
    cachedLow = -1.0;
    cachedHigh = -1.0;
}

void PolygonDrawingContext::refreshColour()
{
    sink.loadColour();
}

bool PolygonDrawingContext::drawTempered() const
{
    return (options ? *options : Options::BrisantoGraphOptions::current()).drawTempered;
}

double PolygonDrawingContext::decibelStep() const
{
    return (options ? *options : Options::BrisantoGraphOptions::current()).drawDecibelLines;
}

void PolygonDrawingContext::addStripe(int pixel, bool vertical)
{
    if (quadCount >= MaxQuads)
        return;
    if (vertical) {
        const float x0 = float(pixel * ndcPerPixelX - 1.0), x1 = float(pixel * ndcPerPixelX - 1.0 + ndcPerPixelX);
        sink.addQuad(x0, -1.0f, x0, 1.0f, x1, -1.0f, x1, 1.0f);
    } else {
        const float y0 = float(pixel * ndcPerPixelY - 1.0), y1 = float(pixel * ndcPerPixelY - 1.0 + ndcPerPixelY);
        sink.addQuad(-1.0f, y0, 1.0f, y0, -1.0f, y1, 1.0f, y1);
    }
    ++quadCount;
}

void PolygonDrawingContext::addTemperedGrid(const LinLogConverter& converter, bool frequencyVertical)
{
    const bool verticalStripes = !frequencyVertical;
    if (converter.scaleMode() != 0) {
        const FrequencyConverter& notes = FrequencyConverter::instance();
        const int first = notes.noteIndexOf(cachedLow, false);
        const int last = notes.noteIndexOf(cachedHigh, false);
        for (int n = first; n <= last && quadCount < MaxQuads; ++n)
            addStripe(int(std::floor(converter.toPixelExact(notes.noteFrequency(n)) * pixelRatio)), verticalStripes);
    } else if (cachedHigh >= 1000.0) {
        for (double f = 1000.0; f <= cachedHigh && quadCount < MaxQuads; f += 1000.0)
            addStripe(int(std::floor(converter.toPixelExact(f) * pixelRatio)), verticalStripes);
    }
}

void PolygonDrawingContext::addStripes(bool vertical)
{
    if (!slicePositions || !sliceMapping)
        return;
    const std::vector<double>& values = *slicePositions;
    const int n = int(values.size());
    const PitchSliceMapping& m = *sliceMapping;
    if (n == 0)
        return;
    // The first value at or after the first visible slice (the last value when none is).
    int i = int(std::lower_bound(values.begin(), values.end(), double(m.firstSlice)) - values.begin());
    if (i >= n)
        i = n - 1;
    const double extent = vertical ? width : height;
    const double span = m.toDevice.valueSpan;
    const double h = span == 0.0 ? 0.0 : (vertical ? extent / span : -extent / span);
    for (; i < n && quadCount < MaxQuads; ++i) {
        const double v = values[size_t(i)];
        addStripe(int(std::floor(((v - m.toDevice.centre) * h + extent / 2.0) * pixelRatio)), vertical);
        if (v > m.endSlice)
            break;
    }
}

void PolygonDrawingContext::addDecibelStripes(const LinearMapping& mapping, double step, bool vertical)
{
    // No step (or a negative one from a settings document) draws no decibel lines.
    if (!(step > 0.0) || !std::isfinite(step))
        return;
    const double first = std::ceil((mapping.centre - mapping.valueSpan / 2.0) / step) * step;
    const double last = std::floor((mapping.centre + mapping.valueSpan / 2.0) / step) * step;
    if (!std::isfinite(first) || !std::isfinite(last))
        return;
    // Counted steps, so that rounding cannot add or lose a line.
    const double count = std::floor((last - first) / step + 0.5);
    for (double k = 0; k <= count && quadCount < MaxQuads; ++k) {
        const double v = first + k * step;
        addStripe(int(std::floor(((v - mapping.centre) * mapping.pixelsPerValue + mapping.centrePixel) * pixelRatio)),
                  vertical);
    }
}

void PolygonDrawingContext::finishBatch()
{
    sink.buildQuadIndices(quadCount);
    sink.uploadIndices();
    sink.uploadVertices();
}

void PolygonDrawingContext::update(const LinLogConverter& converter, bool frequencyVertical, StripeDrawer& drawer,
                                   const LinearMapping* decibels)
{
    const bool tempered = drawTempered();
    if (!tempered && !decibels && !slicePositions)
        return;
    sink.bind(false);
    sink.setUniforms();
    const double low = converter.toValue(converter.pixelStart());
    const double high = converter.toValue(converter.pixelStart() + converter.pixelExtent());
    // Decibel lines stay where they are until the level mapping or the step changes.
    const double step = decibels ? decibelStep() : 0.0;
    const bool sameDecibels = decibels
        ? cachedHasDecibels && decibels->centre == cachedDecibels.centre
            && decibels->valueSpan == cachedDecibels.valueSpan
            && decibels->pixelsPerValue == cachedDecibels.pixelsPerValue
            && decibels->centrePixel == cachedDecibels.centrePixel && step == cachedDecibelStep
        : !cachedHasDecibels;
    const bool unchanged = low == cachedLow && high == cachedHigh && converter.scaleMode() == cachedScaleMode
        && frequencyVertical == cachedOrientation && !slicePositions && tempered == cachedTempered && sameDecibels;
    if (!unchanged) {
        cachedLow = low;
        cachedHigh = high;
        cachedScaleMode = converter.scaleMode();
        cachedOrientation = frequencyVertical;
        cachedTempered = tempered;
        cachedHasDecibels = decibels != nullptr;
        if (decibels)
            cachedDecibels = *decibels;
        cachedDecibelStep = step;
        sink.vertices.clear();
        quadCount = 0;
        if (tempered)
            addTemperedGrid(converter, frequencyVertical);
        if (slicePositions)
            addStripes(frequencyVertical);
        if (decibels)
            addDecibelStripes(*decibels, decibelStep(), frequencyVertical);
        finishBatch();
    }
    const int count = int(sink.indices.size());
    if (count > 0)
        drawer.draw(count);
    sink.release();
}

void PolygonDrawingContext::drawRows(const std::vector<double>* rows)
{
    if (!slicePositions && !rows)
        return;
    sink.bind(false);
    sink.setUniforms();
    sink.vertices.clear();
    quadCount = 0;
    if (slicePositions)
        addStripes(true);
    if (rows)
        for (double r : *rows)
            addStripe(int(std::floor(r * pixelRatio)), false);
    finishBatch();
    const int count = int(sink.indices.size());
    if (count > 0 && QOpenGLContext::currentContext())
        QOpenGLContext::currentContext()->functions()->glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, nullptr);
    sink.release();
    // The next update rebuilds its own batch.
    cachedLow = cachedHigh = -1.0;
}
