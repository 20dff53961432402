/*
 * Turns analysis column records into a picture: each frame's new records go into a float texture
 * used as a ring, and a mesh of two strips is drawn from it once per ring span. initWavegramGL
 * must run first; after that paintWavegram drives the work and rebuilds only what has become
 * stale. The optionsRead flag, the model generation and the texture dimensions decide what is
 * rebuilt, while textureDataValid holds back drawing until rows have arrived. Mesh and data
 * texture are made together, because the mesh depends on the record length.
 */
#include "views/EggWavegram.h"

#include "engine/control/viewmodel/SpectrogramColumnStore.h"
#include "foundation/Log.h"
#include "options-gui/ColorGradient.h"
#include "options/ColorTable.h"
#include "options/EggVibratoSettings.h"
#include "options-gui/ProgramObjects.h"
#include "render/LineSink.h"
#include "render/ShaderProgramCache.h"

#include <QImage>
#include <QMatrix4x4>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFunctions>
#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLShaderProgram>
#include <QOpenGLTexture>

#include <algorithm>

namespace EggWavegramDetail {

constexpr int ColourMapEntries = 4096;

// Bits of warned_, so each value must be a separate power of two.
enum Warning : unsigned
{
    NoProgram = 1u,
    NoColourMap = 2u,
};

// Returns a pointer into the program's own profile container, or null when the program objects or
// the name do not exist. buildColourMap copies the model straight away and keeps no pointer.
const ColorGradientModel* programColourMap(const std::wstring& name)
{
    ProgramObjects* objects = ProgramObjects::instance();
    if (!objects)
        return nullptr;
    const auto& profiles = objects->colorGradientProfiles.profiles;
    const auto it = profiles.find(name);
    return it == profiles.end() ? nullptr : &it->second;
}

} // namespace EggWavegramDetail

namespace EWD = EggWavegramDetail;

EggWavegram::EggWavegram()
    : findColorMap(EWD::programColourMap)
    , lightDirection(QVector3D(-0.5f, 0.5f, 0.5f).normalized())
{
}

// Defined here because the header only forward-declares QOpenGLTexture, and the unique_ptr members
// need the complete type to delete it.
EggWavegram::~EggWavegram() = default;

// The program pointer is left alone, since it came from the shader cache. textureDataValid needs
// no reset either: the next paint finds dataTexture null and clears the flag before it makes a new
// texture.
void EggWavegram::releaseGL()
{
    colourMapTexture.reset();
    dataTexture.reset();
    if (vertexBuffer.isCreated())
        vertexBuffer.destroy();
    if (indexBuffer.isCreated())
        indexBuffer.destroy();
    if (vertexArray.isCreated())
        vertexArray.destroy();
    vertexBufferBytes = indexBufferBytes = 0;
    glReady_ = false;
}

// Logs a message once in the object's life. The paint path retries a missing colour map at every
// paint, so without the bit test the log would fill up.
void EggWavegram::warnOnce(int what, const char* message)
{
    if (warned_ & unsigned(what))
        return;
    warned_ |= unsigned(what);
    logPrintf(2, "%s", message);
}

void EggWavegram::initWavegramGL(ShaderProgramCache& cache, bool hardwareShadingOption)
{
    // The order matters: compactVertices and hardwareShading select the program and the attribute
    // layout in setupShaderProgram, which also binds the buffers and the vertex array, so those
    // must exist by then.
    cache_ = &cache;
    // Instanced drawing needs the 3.3 entry points of the window's own context, which may be
    // older than what the probe context got.
    compactVertices = isOpenGL33Available() && gl33Functions() != nullptr;
    vertexBuffer.create();
    indexBuffer.create();
    vertexArray.create();
    hardwareShading = hardwareShadingOption;
    setupShaderProgram();
    glReady_ = true;
}

// Also runs when the shading option changes, because the other program may place its attribute and
// uniforms elsewhere. On failure program stays null, and paintWavegram then returns before
// drawing.
void EggWavegram::setupShaderProgram()
{
    program = nullptr;
    if (!cache_)
        return;
    QOpenGLShaderProgram* p = cache_->program(compactVertices ? 9 : 69, hardwareShading ? 49 : 33);
    if (!p || p == ShaderProgramCache::failureProgram()) {
        warnOnce(EWD::NoProgram, "EGG history: the wavegram shader program is not available; no wavegram is drawn");
        return;
    }
    program = p;
    auto uniform = [p](int id) { return p->uniformLocation(identifierName(id)); };
    positionLocation = p->attributeLocation(identifierName(23));
    segmentsLocation = uniform(76);
    transformLocation = uniform(45);
    colourMapLocation = uniform(47);
    dataLocation = uniform(15);
    secondFlagLocation = uniform(40);
    // Location -1 marks a uniform this variant does not use; GL ignores values set at -1.
    lightLocation = hardwareShading ? uniform(21) : -1;
    texelLocation = hardwareShading ? uniform(66) : -1;
    segmentOffsetLocation = compactVertices ? -1 : uniform(11);

    // The vertex array records the attribute layout together with the vertex buffer bound at that
    // moment, and also the index buffer binding. Both buffers must therefore be bound while it is
    // bound. A vertex is 2 floats (8 bytes) in compact form, otherwise 3 floats (12 bytes).
    vertexArray.bind();
    vertexBuffer.bind();
    if (compactVertices)
        GLBufferDetail::enableAttribute(positionLocation, 2, GL_FLOAT, false, 8, 0);
    else
        GLBufferDetail::enableAttribute(positionLocation, 3, GL_FLOAT, false, 12, 0);
    indexBuffer.bind();
    vertexArray.release();
}

void EggWavegram::resized()
{
    // The pane's size does not enter the data texture: its rows are the history's columns, which
    // are computed once and uploaded once (a stopped take's are not computed again). The
    // wavegram heights may follow the pane, so the options are read again at the next paint.
    optionsRead = false;
}

// Builds the strips for records of n floats. Each mesh point is written twice; without compact
// vertices a third float, 0 or 1, tells the copies apart, while compact copies are identical and
// differ only in their place in the buffer. Indices are 16 bits wide, so vertex numbers must not
// exceed 65535.
void EggWavegram::buildMesh(int n)
{
    mesh.buildStep(n, eggSize, dEggSize);
    mesh.buildStrip();
    firstPartIndexCount = mesh.splitIndexCount;
    vertices.clear();
    const size_t points = mesh.points.size();
    vertices.reserve(points * (compactVertices ? 4 : 6));
    for (size_t i = 0; i < points; ++i) {
        const auto [u, v] = mesh.points[i];
        for (int copy = 0; copy < 2; ++copy) {
            vertices.push_back(u);
            vertices.push_back(v);
            if (!compactVertices)
                vertices.push_back(float(copy));
        }
    }
    if (!glReady_)
        return;
    vertexBuffer.bind();
    GLBufferDetail::uploadGrowing(vertexBuffer, vertexBufferBytes, vertices.data(), int(vertices.size() * sizeof(float)));
    vertexBuffer.release();
    // The index buffer is bound inside the vertex array because that binding is part of the
    // array's state; releasing it before the array would detach it from later draws.
    vertexArray.bind();
    indexBuffer.bind();
    GLBufferDetail::uploadGrowing(indexBuffer, indexBufferBytes, mesh.stripIndices.data(),
                                  int(mesh.stripIndices.size() * sizeof(uint16_t)));
    vertexArray.release();
}

// Width is the floats per record, height the number of ring rows. The members change only after
// the texture exists, but the mesh has already been rebuilt by then.
bool EggWavegram::createDataTexture(int width, int height)
{
    if (width <= 0 || height <= 0)
        return false;
    buildMesh(width);
    auto texture = std::make_unique<QOpenGLTexture>(QOpenGLTexture::Target2D);
    texture->setAutoMipMapGenerationEnabled(false);
    texture->setFormat(QOpenGLTexture::R32F);
    texture->setSize(width, height);
    texture->setMinMagFilters(QOpenGLTexture::Linear, QOpenGLTexture::Linear);
    texture->setWrapMode(QOpenGLTexture::ClampToEdge);
    texture->allocateStorage(QOpenGLTexture::Red, QOpenGLTexture::Float32);
    if (!texture->isCreated())
        return false;
    dataTexture = std::move(texture);
    dataWidth = width;
    dataHeight = height;
    texelSize = QVector3D(1.0f / float(width), 1.0f / float(height), 0.0f);
    return true;
}

// Row 0 holds the EGG colours and row 1 the dEGG colours. If either map is missing,
// colourMapTexture stays null, so the next paint that gets this far tries again.
void EggWavegram::buildColourMap()
{
    const ColorGradientModel* egg = findColorMap ? findColorMap(display_->EggColorMap2) : nullptr;
    const ColorGradientModel* degg = findColorMap ? findColorMap(display_->DEggColorMap) : nullptr;
    if (!egg || !degg) {
        warnOnce(EWD::NoColourMap, "EGG history: a wavegram colour map named in the EGG display settings does not exist; "
                                   "no wavegram is drawn");
        return;
    }
    QImage image(EWD::ColourMapEntries, 2, QImage::Format_RGBA8888);
    const uint32_t background = ColorTable::color(7);
    const ColorGradientModel* maps[2] = {egg, degg};
    for (int row = 0; row < 2; ++row) {
        ColorGradientModel model(*maps[row]);
        ColorGradientTable table(EWD::ColourMapEntries, 0);
        model.fillTable(table, background, 0.0);
        for (int i = 0; i < EWD::ColourMapEntries && i < int(table.colors.size()); ++i) {
            const uint32_t c = table.colors[size_t(i)];
            // The table keeps red in the lowest byte and alpha in the highest: 0xff204080 becomes
            // red 0x80, green 0x40, blue 0x20, alpha 0xff.
            image.setPixel(i, row, qRgba(int(c & 0xff), int((c >> 8) & 0xff), int((c >> 16) & 0xff), int(c >> 24)));
        }
    }
    auto texture = std::make_unique<QOpenGLTexture>(image, QOpenGLTexture::DontGenerateMipMaps);
    // Linear filtering also blends the two rows, so a lookup gets one map's pure colours only at
    // that row's centre, 0.25 or 0.75 down the texture.
    texture->setMinMagFilters(QOpenGLTexture::Linear, QOpenGLTexture::Linear);
    texture->setWrapMode(QOpenGLTexture::ClampToEdge);
    colourMapTexture = std::move(texture);
}

// Writes into the texture bound on the active unit, so the caller binds dataTexture first. A
// column's row is its distance from origin plus the ring offset, wrapped once at the ring length.
// With length 100, offset 90 and origin 1000, columns 1005 to 1019 give r0 = 95 and r1 = 110: five
// rows go to 95-99, the other ten to 0-9.
void EggWavegram::uploadBlocks(const SpectrogramFrame& f, int n)
{
    QOpenGLFunctions* gl = glFunctions();
    const int S = f.ringLength, R = f.ringOffset, base = f.origin;
    auto upload = [&](int row, int rows, const float* data) {
        gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, row, n, rows, GL_RED, GL_FLOAT, data);
    };
    for (int i = 0; i < f.blockCount && i < int(f.blocks.size()); ++i) {
        const ColumnBlock& block = f.blocks[size_t(i)];
        const int a = block.start - base, b = block.end - base;
        // The first spare records of a block are skipped; a negative count is taken as 0.
        const float* data = block.values.data() + size_t(std::max(block.spare, 0)) * size_t(n);
        if (a >= b) {
            upload(0, 0, data);
            continue;
        }
        const int r0 = a + R, r1 = b + R;
        if (r0 >= S) {
            upload(r0 - S, b - a, data);
        } else if (r1 <= S) {
            upload(r0, b - a, data);
        } else {
            upload(r0, S - r0, data);
            upload(0, r1 - S, data + size_t(S - r0) * size_t(n));
        }
    }
    // New texture storage has undefined contents, so drawing waits until a frame has brought a
    // block.
    if (f.blockCount > 0)
        textureDataValid = true;
}

// Needs the program and the vertex array bound. The offset is in bytes, so index 300 starts at
// byte 600. Without instancing each span is a draw of its own, and the uniform gives its first
// entry in the segment array: span 2 starts at 10.
void EggWavegram::drawPart(int firstIndex, int indexCount)
{
    if (indexCount <= 0)
        return;
    const void* offset = reinterpret_cast<const void*>(uintptr_t(firstIndex) * sizeof(uint16_t));
    if (compactVertices) {
        gl33Functions()->glDrawElementsInstanced(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, offset,
                                                 segmentBuilder.spanCount);
        return;
    }
    for (int s = 0; s < segmentBuilder.spanCount; ++s) {
        program->setUniformValue(segmentOffsetLocation, float(5 * s));
        glFunctions()->glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, offset);
    }
}

// Each early return gives false with the viewport untouched. After true, the caller has to set its
// own viewport again before drawing in the first pane.
bool EggWavegram::paintWavegram(SpectrogramFrame& f, SpectrogramColumnStore& store, const PaintInputs& in)
{
    // The ring state is accepted before any early return, so the curves stay current even when no
    // wavegram is drawn.
    display_ = in.display;
    // 1. The curves read the ring as it is drawn.
    if (f.blockCount > 0 || f.dirty)
        store.acceptRingState(f);
    const int n = f.rowMap.columnLength();
    if (n < 5 || !display_)
        return false;

    // 2. Options, once per texture life.
    if (!optionsRead) {
        // The settings may now name other maps, so the texture is dropped and step 6 builds it
        // again.
        colourMapTexture.reset();
        int e = display_->eggWavegramHeight;
        int d = display_->dEggWavegramHeight;
        // A lone dEGG height moves to the first slot: 0 and 60 become 60 and 0. The comparison
        // below must come after this swap, because eggSize and dEggSize hold the swapped pair.
        if (e == 0 && d > 0) {
            e = d;
            d = 0;
        }
        // The mesh that splits a row between the two wavegrams is built with the data texture:
        // other sizes need both anew, the same sizes keep the rows already uploaded.
        if (e != eggSize || d != dEggSize) {
            dataTexture.reset();
            textureDataValid = false;
        }
        eggSize = e;
        dEggSize = d;
        if (in.hardwareShadingOption != hardwareShading) {
            hardwareShading = in.hardwareShadingOption;
            setupShaderProgram();
        }
        optionsRead = true;
    }

    // 3. Nothing to show.
    if (!display_->eggHistoryShowWavegram && !display_->eggHistoryShowDEggWavegram)
        return false;
    const FrameRange shown = f.range;
    segmentBuilder.dataRange = {f.selectionColumns.colStart, f.selectionColumns.colEnd};
    segmentBuilder.windowRange = {0, shown.end - shown.start};
    if (in.soundFrames <= 0 || shown.isEmpty() || !program)
        return false;

    // 4. A new generation of the model starts a new texture.
    if (f.builtGeneration != textureGeneration) {
        dataTexture.reset();
        textureDataValid = false;
        textureGeneration = f.builtGeneration;
    }
    // 5. The data texture.
    if (!dataTexture || dataWidth != n || dataHeight != f.displayColumns) {
        textureDataValid = false;
        if (!createDataTexture(n, f.displayColumns)) {
            dataTexture.reset();
            return false;
        }
    }
    // 6. The colour maps.
    if (!colourMapTexture)
        buildColourMap();
    if (!colourMapTexture)
        return false;

    // 7. New rows.
    QOpenGLFunctions* gl = glFunctions();
    gl->glActiveTexture(GL_TEXTURE0);
    dataTexture->bind();
    uploadBlocks(f, n);

    // 8. Draw.
    bool onSecondary = false;
    if (store.acceptedRing.ringLength != 0 && textureDataValid) {
        vertexArray.bind();
        program->bind();
        gl->glActiveTexture(GL_TEXTURE1);
        colourMapTexture->bind();
        gl->glActiveTexture(GL_TEXTURE0);
        program->setUniformValue(colourMapLocation, 1);
        program->setUniformValue(dataLocation, 0);
        // update() works from the two ranges set in step 3 and this ring state, so all must be set
        // before it. It yields five floats per span: 3 spans upload 15.
        segmentBuilder.ringSize = store.acceptedRing.ringLength;
        segmentBuilder.ringOffset = store.acceptedRing.ringOffset;
        segmentBuilder.update();
        if (segmentBuilder.spanCount > 0)
            program->setUniformValueArray(segmentsLocation, segmentBuilder.quads.data(), segmentBuilder.spanCount * 5, 1);
        if (hardwareShading) {
            program->setUniformValue(lightLocation, lightDirection);
            program->setUniformValue(texelLocation, QVector3D(texelSize.x(), texelSize.y(), 0.05f));
        }
        QMatrix4x4 matrix;
        // Qt applies the last call to a vertex first: the shift along y happens, then the quarter
        // turn makes y into negative x. A shift of 10 columns in an 800 pixel pane is -0.025 along
        // y, which ends up as +0.025 in x, 10 pixels to the right.
        matrix.rotate(90.0f, 0.0f, 0.0f, 1.0f);
        matrix.translate(0.0f, in.paneWidth > 0 ? -float(in.columnShift) * 2.0f / float(in.paneWidth) : 0.0f, 0.0f);
        program->setUniformValue(transformLocation, matrix);

        const bool hasSecondary = bool(in.viewportToSecondary);
        // With a secondary pane the first strip gets flag 0 and the second 1. Without one, both
        // strips use the flag given by inSecondPosition.
        program->setUniformValue(secondFlagLocation, !hasSecondary && in.inSecondPosition ? 1.0f : 0.0f);
        drawPart(0, firstPartIndexCount);
        if (hasSecondary) {
            program->setUniformValue(secondFlagLocation, 1.0f);
            in.viewportToSecondary();
            onSecondary = true;
        } else {
            program->setUniformValue(secondFlagLocation, in.inSecondPosition ? 1.0f : 0.0f);
        }
        drawPart(firstPartIndexCount, int(mesh.stripIndices.size()) - firstPartIndexCount);
        colourMapTexture->release();
        vertexArray.release();
    }
    dataTexture->release();
    return onSecondary;
}
