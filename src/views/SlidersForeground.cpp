/*
 * Builds and draws the overlay of sliders and filter buttons as textured quads over a pane. Three
 * sinks share the work: one for plain lines, one for label quads cut from a text image, and one
 * for glyphs and slider lines cut from a sprite atlas. initialise, setGlyphTexture and resize
 * supply the programs, atlas and pixel scale the geometry depends on. drawSliders rebuilds the
 * slider geometry on a change and then draws it; filters go through addFilterGlyphs and then
 * drawGlyphs. Both ways clear and refill the same glyph sink, so it holds one kind at a time.
 */
#include "views/SlidersForeground.h"

#include "options-gui/BrisantoGraphOptions.h"
#include "options/FilterOverlay.h"
#include "options/FrequencyFilterData.h"
#include "options/SliderData.h"
#include "render/DrawingContext.h"
#include "render/PainterTextures.h"
#include "render/ShaderProgramCache.h"

#include <QOpenGLFunctions>
#include <QOpenGLTexture>

#include <algorithm>
#include <cmath>
#include <cstring>

// Takes the rounded start of each button's zone as its position along the layout. strengthScale
// points at the caller's layout, which must therefore outlive the result; it is null when the
// slider has no length, and then no strength handle is drawn.
FilterButtonGeometry FilterButtonGeometry::fromLayout(const FilterControlLayout& layout)
{
    FilterButtonGeometry g;
    auto start = [&](int code) { return int(std::lround(layout.zones[size_t(code)].first)); };
    g.b16 = start(FilterHit::Inclusive);
    g.b32 = start(FilterHit::Exclusive);
    g.b48 = start(FilterHit::MoveAll);
    g.b64 = start(FilterHit::Enable);
    g.b80 = start(FilterHit::Solo);
    g.b96 = start(FilterHit::Delete);
    g.strengthScale = layout.sliderEnd > layout.sliderStart ? &layout : nullptr;
    return g;
}

// Draws from the index buffer bound by the caller, as the null pointer is an offset into it.
// Blending is switched off again afterwards, so it does not carry over into later drawing.
void drawSliderTriangles(int indexCount, bool transparent)
{
    QOpenGLFunctions* f = glFunctions();
    if (indexCount == 0 || !f)
        return;
    if (transparent) {
        f->glEnable(GL_BLEND);
        f->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    f->glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, nullptr);
    if (transparent)
        f->glDisable(GL_BLEND);
}

SlidersForeground::SlidersForeground(int variant, bool flip)
    : flipPosition(flip)
    , paneVariant(variant)
{
}

void SlidersForeground::initialise(ShaderProgramCache& resources)
{
    lines.initialize(resources);
    labels.initialize(resources);
    glyphs.initialize(resources);
}

// A null image leaves the present texture and its ratio in place, though the cell size is still
// taken over. The cell is at least 1, so glyph quads never have an empty size.
void SlidersForeground::setGlyphTexture(const HandleSpriteImage& atlas)
{
    glyphSize = std::max(atlas.cell, 1);
    if (atlas.image.isNull())
        return;
    glyphs.setImage(atlas.image, true, true);
    glyphTexRatio = atlas.image.devicePixelRatio();
}

// Raising the sizes to 1 avoids a division by zero. The drawing range is 2 wide, so a pane of 800
// pixels gives 0.0025 per pixel. Quads already built keep their old positions until the geometry
// is built again.
void SlidersForeground::resize(int w, int h)
{
    width = std::max(w, 1);
    height = std::max(h, 1);
    ndcPerPixelX = 2.0f / float(width);
    ndcPerPixelY = 2.0f / float(height);
    lines.setViewportSize(width, height);
    labels.setViewportSize(width, height);
    glyphs.setViewportSize(width, height);
}

// Records the image's size and ratio, which the label quads need, even if the texture is kept.
// Returns false when the texture already has this size; the caller then refreshes only the rows in
// use through uploadLabelRows.
bool SlidersForeground::setLabelImage(const QImage& image)
{
    labelImageWidth = image.width();
    labelImageHeight = image.height();
    labelTexRatio = image.devicePixelRatio();
    if (labels.texture() && labels.textureWidth() == image.width() && labels.textureHeight() == image.height())
        return false;
    // The text layer is RGB32 (BGRA in memory); the texture takes RGBA bytes.
    const QImage rgba = image.format() == QImage::Format_RGBA8888 ? image
                                                                    : image.convertToFormat(QImage::Format_RGBA8888);
    return labels.setImage(rgba, false, false);
}

void SlidersForeground::beginLabelUpload()
{
    if (labels.texture())
        labels.texture()->bind();
}

void SlidersForeground::endLabelUpload()
{
    if (labels.texture())
        labels.texture()->release();
}

// Replaces the top rows of the existing label texture, which costs less than sending the whole
// image. The texture must have the image's width, as setLabelImage ensures beforehand.
void SlidersForeground::uploadLabelRows(const QImage& image, int rows)
{
    // Reset before the early return, so the field stays 0 when nothing was uploaded.
    lastPartialRows = 0;
    QOpenGLFunctions* f = glFunctions();
    rows = std::min(rows, image.height());
    if (!f || rows <= 0 || !labels.texture())
        return;
    // Upload the band in the byte order the texture was made in, so colours stay as they are: the
    // text layer holds 0xAARRGGBB words, the texture RGBA bytes.
    const int w = image.width();
    bandBytes.resize(size_t(w) * size_t(rows) * 4);
    for (int y = 0; y < rows; ++y) {
        uchar* out = bandBytes.data() + size_t(y) * size_t(w) * 4;
        if (image.format() == QImage::Format_RGBA8888) {
            std::memcpy(out, image.constScanLine(y), size_t(w) * 4);
            continue;
        }
        // Splits each colour word into separate bytes: 0xff102030 is written as 10, 20, 30, ff,
        // whatever the byte order of the machine.
        const QRgb* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            out[4 * x] = uchar(qRed(in[x]));
            out[4 * x + 1] = uchar(qGreen(in[x]));
            out[4 * x + 2] = uchar(qBlue(in[x]));
            out[4 * x + 3] = uchar(qAlpha(in[x]));
        }
    }
    beginLabelUpload();
    // Each packed row is a multiple of 4 bytes long, so this alignment matches the buffer without
    // gaps.
    f->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    f->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, rows, GL_RGBA, GL_UNSIGNED_BYTE, bandBytes.data());
    endLabelUpload();
    lastPartialRows = rows;
}

// Adds one quad that shows a part of the sink's texture at a pixel rectangle. Texture positions
// are in logical pixels, so they are multiplied by the image's pixel ratio: with a ratio of 2 and
// a texture 256 wide, texX 16 becomes 0.125.
void SlidersForeground::addQuad(TexturedRectSink& sink, double texX, double texY, double texW, double texH, double x,
                                double y, double w, double h, bool rotated)
{
    // Each of the two textures has its own ratio, so the sink decides which one applies.
    const double ratio = &sink == &labels ? labelTexRatio : glyphTexRatio;
    const double tw = sink.textureWidth() > 0 ? ratio / sink.textureWidth() : 0.0;
    const double th = sink.textureHeight() > 0 ? ratio / sink.textureHeight() : 0.0;
    // Fractions are cut off so that quads start on whole pixels and the texture stays sharp. In a
    // pane 800 wide, 200.7 becomes 200 and then -0.5. The vertical counterpart also turns the axis
    // round, so row 0 lies at 1.
    auto nx = [&](double px) { return float(std::trunc(px) * 2.0 / width - 1.0); };
    auto ny = [&](double py) { return float(1.0 - std::trunc(py) * 2.0 / height); };
    const float u0 = float(texX * tw), u1 = float((texX + texW) * tw);
    const float v0 = float(texY * th), v1 = float((texY + texH) * th);
    const double x1 = x + w;
    const double y1 = y + h;
    if (!rotated) {
        const TexturedVertex quad[4] = {{nx(x), ny(y), u0, v0},
                                        {nx(x1), ny(y), u1, v0},
                                        {nx(x1), ny(y1), u1, v1},
                                        {nx(x), ny(y1), u0, v1}};
        sink.addQuadVertices(quad);
    } else {
        // Shifts the texture corners by one place, which turns the picture a quarter clockwise:
        // its top left corner appears at the top right. The target rectangle itself is not turned,
        // so the picture keeps its shape only if it is square.
        const TexturedVertex quad[4] = {{nx(x1), ny(y), u0, v0},
                                        {nx(x1), ny(y1), u1, v0},
                                        {nx(x), ny(y1), u1, v1},
                                        {nx(x), ny(y), u0, v1}};
        sink.addQuadVertices(quad);
    }
}

// A target width or height of 0 means the size of the source part, so a glyph can be placed
// without scaling.
void SlidersForeground::addGlyph(int texX, int texY, int texW, int texH, int x, int y, int w, int h, bool rotated)
{
    if (w == 0)
        w = texW;
    if (h == 0)
        h = texH;
    addQuad(glyphs, texX, texY, texW, texH, x, y, w, h, rotated);
}

// Adds a line across the whole pane at a position given as a fraction from 0 to 1.
void SlidersForeground::addSliderLine(double position)
{
    // Column 0 of the glyph atlas holds the line pattern; the texture repeats along the line.
    const double th = glyphs.textureHeight() > 0 ? glyphTexRatio / glyphs.textureHeight() : 0.0;
    const double tw = glyphs.textureWidth() > 0 ? glyphTexRatio / glyphs.textureWidth() : 0.0;
    const float u0 = 0.0f, u1 = float(tw);
    if (frequencyVertical) {
        const float x0 = float(position * 2.0 - 1.0);
        const float x1 = x0 + ndcPerPixelX * 0.5f;
        // A value above 1 makes the pattern repeat instead of stretching: at a height of 300 and a
        // texture 60 high, both with ratio 1, it appears five times.
        const float v1 = float(height * th);
        const TexturedVertex quad[4] = {{x0, 1.0f, u0, 0.0f}, {x1, 1.0f, u1, 0.0f}, {x1, -1.0f, u1, v1},
                                        {x0, -1.0f, u0, v1}};
        glyphs.addQuadVertices(quad);
    } else {
        // Without the flip, 0 is the top border; with it, 0 is the bottom one. A position of 0.25
        // gives y0 = 0.5 unflipped and -0.5 flipped.
        const double p = flipPosition ? 1.0 - position : position;
        const float y0 = float(1.0 - p * 2.0);
        const float y1 = y0 + ndcPerPixelY * 0.5f;
        const float v1 = float(width * th);
        const TexturedVertex quad[4] = {{-1.0f, y0, u0, 0.0f}, {1.0f, y0, u0, v1}, {1.0f, y1, u1, v1},
                                        {-1.0f, y1, u1, 0.0f}};
        glyphs.addQuadVertices(quad);
    }
}

QPoint SlidersForeground::glyphCell(int kind, int state) const
{
    return spriteCell(kind, state, glyphSize);
}

// Fills the label and glyph sinks for the visible sliders. It needs the sizes recorded by
// setLabelImage and returns without touching the old geometry if there are none.
void SlidersForeground::buildSliderGeometry(SliderData& sliders)
{
    if (labelImageWidth <= 0 || labelImageHeight <= 0)
        return;
    labels.clear();
    glyphs.clear();
    // Label and handle rectangles are stored twice per slider; the lowest bit of the variant picks
    // the set that belongs to this pane.
    const int slot = paneVariant & 1;
    const int G = glyphSize;
    int labelCount = 0;
    int sliderCount = 0;
    for (int i = sliders.firstVisible; i < sliders.endVisible; ++i) {
        OvertoneSlider* s = sliders.slider(i);
        if (!s)
            break;
        for (const std::vector<Line>* list : {&s->undertoneLines, &s->overtoneLines}) {
            for (const Line& line : *list) {
                if (line.label.empty())
                    continue;
                const PixelRect& r = line.labelRect[slot];
                const int w = r.right - r.left;
                const int h = r.bottom - r.top;
                if (w <= 0 || h <= 0)
                    continue;
                // Source and target have the same size, so the text is copied from the image
                // without scaling.
                addQuad(labels, line.labelPlace.x, line.labelPlace.y, w, h, r.left, r.top, w, h, false);
                ++labelCount;
            }
        }
        addSliderLine(s->relativeStart);
        addSliderLine(s->relativeEnd);
        const PixelRect* handles[3] = {&s->topHandleRect[slot], &s->bottomHandleRect[slot], &s->bodyHandleRect[slot]};
        for (int k = 0; k < 3; ++k) {
            // Hover bits are 1, 2 and 4 for the top, bottom and body handle, and the marked bits
            // are the same ones shifted up by three: 8, 16 and 32. For the bottom handle, k = 1,
            // the tests use 2 and 16.
            const bool active = sliders.hoveredSliderIndex == i && (sliders.hoveredHandle & (1 << k));
            const bool marked = s->handleState & (8u << k);
            const int state = spriteVariant(active ? 1 : 0, marked, s->selected);
            const QPoint cell = glyphCell(k, state);
            addQuad(glyphs, cell.x(), cell.y(), G, G, handles[k]->left, handles[k]->top, G, G,
                    k < 2 && !frequencyVertical);
        }
        ++sliderCount;
    }
    labelQuads = labelCount;
    // Each slider adds two lines and three handles. The factor has to follow any change to the
    // loop, because the index count is built from it.
    glyphQuads = 5 * sliderCount;
    labels.buildIndices(labelQuads);
    glyphs.buildIndices(glyphQuads);
}

// Draws the labels first and the glyphs over them. The opacity is stored before bind and handed
// over after it, while the sink is bound.
void SlidersForeground::draw(DrawingContext& context, bool rebuilt, bool highlighted)
{
    labels.setOpacity(labelOpacity);
    labels.bind(false, true);
    labels.applyOpacity();
    // Label vertices are sent only after a rebuild; otherwise the buffers still hold the quads of
    // the last one.
    if (rebuilt) {
        labels.uploadVertices();
        labels.uploadIndices();
    }
    context.draw(int(labels.indices().size()));
    labels.release();
    if (highlighted) {
        glyphs.bind(false, true);
        if (rebuilt) {
            glyphs.uploadVertices();
            glyphs.uploadIndices();
        }
        drawBlendedTriangles(int(glyphs.indices().size()));
        glyphs.release();
    }
}

// Brings the geometry up to date if the sliders or something outside them changed, then draws
// lines, labels and, when highlighted, glyphs. The lines come first and so lie under the labels.
void SlidersForeground::drawSliders(GLPainterParent& parent, SliderData& sliders, DeviceContextQt& mapper,
                                    DrawingContext& context, bool extraChange)
{
    const Options::BrisantoGraphOptions& options = Options::BrisantoGraphOptions::current();
    const bool rebuilt = sliders.changed || extraChange;
    if (rebuilt) {
        lines.clear();
        // While this is set, drawing through the mapper is collected in the line sink. Both ways
        // out of the block set it back to null, so later drawing does not end up in this sink.
        mapper.lineSink = &lines;
        QImage* image = parent.textImage();
        // Without labels or an image nothing is drawn. sliders.changed is not reset on this way
        // out, so a pending change is still picked up by a later call.
        if (!parent.drawSliderLabels() || !image || image->isNull()) {
            mapper.lineSink = nullptr;
            return;
        }
        parent.drawSliderBoundaries();
        // Copied before buildSliderGeometry, which lays out lines and handles by it. The label
        // image is set before that call too, because the texture positions depend on its size and
        // ratio.
        frequencyVertical = mapper.frequencyVertical;
        if (!setLabelImage(*image)) {
            // The bottom row is included, hence the added 1. A bottom of 19 at a pixel ratio of 2
            // gives 40 image rows.
            const int rows = int(std::ceil(mapper.labelBounds.bottom() + 1) * image->devicePixelRatio());
            if (!mapper.labelBounds.isEmpty())
                uploadLabelRows(*image, rows);
        }
        buildSliderGeometry(sliders);
        mapper.lineSink = nullptr;
        sliders.changed = false;
    }
    // The option is a percentage of transparency, so 30 gives an opacity of 0.7; with transparency
    // switched off, the labels are fully opaque.
    labelOpacity = options.drawTransparentSliders ? 1.0f - float(options.sliderTransparencyValue) / 100.0f : 1.0f;

    lines.bind(false);
    lines.upload();
    if (!lines.indices().empty())
        drawSliderTriangles(int(lines.indices().size()), options.drawTransparentSliders);
    lines.release();
    draw(context, rebuilt, parent.slidersHighlighted());
}

// Replaces the content of the glyph sink with the grips and buttons of each filter; drawGlyphs
// then shows them.
void SlidersForeground::addFilterGlyphs(const FrequencyFilterData& filters, const LinLogConverter& scale,
                                        const FilterButtonGeometry& geometry)
{
    glyphs.clear();
    const int G = glyphSize;
    const int e = G / 2;
    const bool several = filters.count() > 1;
    int quads = 0;
    auto glyph = [&](int kind, int state, int x, int y, int w, int h) {
        const QPoint cell = glyphCell(kind, state);
        addQuad(glyphs, cell.x(), cell.y(), w, h, x, y, w, h, false);
        // Counted along with each quad, since the number varies with the options and buildIndices
        // needs the exact total.
        ++quads;
    };
    const int activeCode = filters.hotFilter ? filters.hotPart : 0;
    for (const FrequencyFilter& f : filters.filters) {
        // While the pointer is on a filter, that one alone is lit, even if it is disabled.
        // Otherwise the enabled filters are lit.
        const bool lit = filters.hotFilter ? &f == filters.hotFilter : f.enabled;
        const bool hovered = filters.hotFilter == &f;
        int t = 0;
        if (filters.hotFilter == &f)
            t = activeCode;
        else if (activeCode == FilterHit::MoveAll)
            t = FilterHit::MoveAll;
        // Variant 1 is the part under the pointer, 0 a normal part of a lit filter and 2 a part of
        // an unlit one.
        auto state = [&](int code) { return t == code ? 1 : (lit ? 0 : 2); };
        int inclusiveState = 2;
        int exclusiveState = 2;
        if (lit) {
            // The button of the mode in force shows 1 and the other 2. With the pointer on the
            // other button the roles change: in inclusive mode, a pointer on Exclusive gives 0 for
            // inclusive and 1 for exclusive.
            if (filters.inclusive) {
                inclusiveState = t != FilterHit::Exclusive ? 1 : 0;
                exclusiveState = t == FilterHit::Exclusive ? 1 : 2;
            } else {
                inclusiveState = t == FilterHit::Inclusive ? 1 : 2;
                exclusiveState = t != FilterHit::Inclusive ? 1 : 0;
            }
        }
        const int deleteState = t == FilterHit::Delete ? 1 : 0;
        // Without a scale the value stays 0 and is not used, as the strength handle is left out
        // below.
        const double strengthPixel =
            geometry.strengthScale ? strengthToPixel(*geometry.strengthScale, f.strength * 16.3493515729 + 1.0) : 0.0;
        if (frequencyVertical) {
            // Rows are frequencies, higher ones further up.
            const int low = height - int(std::lround(scale.toPixelExact(f.lowerFrequency))) - e;
            const int high = height - int(std::lround(scale.toPixelExact(f.upperFrequency))) - e;
            const int cx = width / 2 - G;
            glyph(12, state(FilterHit::UpperGrip), cx, high, 2 * G, G);
            glyph(12, state(FilterHit::LowerGrip), cx, low, 2 * G, G);
            // Moving all filters and solo make sense only with more than one filter, so their
            // glyphs are left out for a single one.
            if (several)
                glyph(13, state(FilterHit::MoveAll), geometry.b48, low, 2 * G, G);
            glyph(7, inclusiveState, geometry.b16, high, G, G);
            glyph(8, exclusiveState, geometry.b32, high, G, G);
            glyph(lit ? 4 : 6, state(FilterHit::Enable), geometry.b64, high, G, G);
            if (several)
                glyph(hovered ? 11 : 10, state(FilterHit::Solo), geometry.b80, high, G, G);
            glyph(5, deleteState, geometry.b96, high, G, G);
            if (geometry.strengthScale)
                glyph(9, state(FilterHit::Strength), int(std::lround(strengthPixel)) - e, high, G, G);
        } else {
            const int low = int(std::lround(scale.toPixelExact(f.lowerFrequency)));
            const int high = int(std::lround(scale.toPixelExact(f.upperFrequency)));
            glyph(14, state(FilterHit::UpperGrip), high, height / 2 - G, G, 2 * G);
            glyph(14, state(FilterHit::LowerGrip), low, height / 2 - G, G, 2 * G);
            if (several)
                glyph(15, state(FilterHit::MoveAll), high, geometry.b48, G, 2 * G);
            glyph(7, inclusiveState, low, geometry.b16, G, G);
            glyph(8, exclusiveState, low, geometry.b32, G, G);
            if (geometry.strengthScale)
                glyph(9, state(FilterHit::Strength), low, int(std::lround(strengthPixel)) - e, G, G);
            glyph(lit ? 4 : 6, state(FilterHit::Enable), high, geometry.b64, G, G);
            if (several)
                glyph(hovered ? 11 : 10, state(FilterHit::Solo), high, geometry.b80, G, G);
            glyph(5, deleteState, high, geometry.b96, G, G);
        }
    }
    glyphQuads = quads;
    glyphs.buildIndices(quads);
}

// Sends the vertices on each call, so it shows whatever the glyph sink holds at that moment;
// addFilterGlyphs has to run before it.
void SlidersForeground::drawGlyphs()
{
    glyphs.bind(false, true);
    glyphs.uploadVertices();
    glyphs.uploadIndices();
    drawBlendedTriangles(int(glyphs.indices().size()));
    glyphs.release();
}
