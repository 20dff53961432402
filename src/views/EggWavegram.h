#pragma once
// The EGG and dEGG wavegrams of the EGG history as one texture: each analysis column's record is
// one row of a single-channel float texture filled as a ring, so scrolling and recording upload
// only new rows; a two-row colour map colours the values; a mesh of two strips picks the EGG and
// the dEGG part of each row and the ring segments place the rows on the screen, time along x and
// the position inside the glottal cycle along y. Owned by the EGG history view; GUI thread with
// the GL context current.

#include "render/PainterTextures.h"

#include <QOpenGLBuffer>
#include <QOpenGLVertexArrayObject>
#include <QVector3D>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ColorGradientModel;
class QOpenGLShaderProgram;
class QOpenGLTexture;
class ShaderProgramCache;
class SpectrogramColumnStore;
class SpectrogramFrame;

namespace Options {
class EggDisplaySettings;
}

class EggWavegram
{
public:
    // What the owning view supplies for one paint.
    struct PaintInputs
    {
        const Options::EggDisplaySettings* display = nullptr;
        bool hardwareShadingOption = false;
        int soundFrames = 0;
        int paneWidth = 0;
        int columnShift = 0;
        bool inSecondPosition = false;
        // Makes the secondary pane's rectangle the viewport; empty when there is no secondary view.
        std::function<void()> viewportToSecondary;
    };

    EggWavegram();
    ~EggWavegram();
    EggWavegram(const EggWavegram&) = delete;
    EggWavegram& operator=(const EggWavegram&) = delete;

    // First paint: buffers, vertex array and the shader program.
    void initWavegramGL(ShaderProgramCache& cache, bool hardwareShadingOption);
    void setupShaderProgram();
    // Uploads the frame's new rows and draws; true when the viewport was left on the secondary
    // pane. Called between takeForDisplay and releaseDisplayed.
    bool paintWavegram(SpectrogramFrame& frame, SpectrogramColumnStore& store, const PaintInputs& in);
    // The next paint reads the options again; the uploaded rows stay unless the wavegram sizes changed.
    void resized();
    void customUIChanged() { optionsRead = false; }
    // Frees the GL objects (context current).
    void releaseGL();

    // Named colour maps; by default the program's colour-gradient profiles.
    std::function<const ColorGradientModel*(const std::wstring&)> findColorMap;

    int eggSize = 0;
    int dEggSize = 0;
    bool optionsRead = false;
    bool textureDataValid = false;
    bool compactVertices = false;
    bool hardwareShading = false;
    QOpenGLShaderProgram* program = nullptr;
    int positionLocation = -1;
    int segmentsLocation = -1, transformLocation = -1, colourMapLocation = -1, dataLocation = -1,
        secondFlagLocation = -1, lightLocation = -1, texelLocation = -1, segmentOffsetLocation = -1;
    QOpenGLBuffer vertexBuffer{QOpenGLBuffer::VertexBuffer};
    QOpenGLBuffer indexBuffer{QOpenGLBuffer::IndexBuffer};
    int vertexBufferBytes = 0;
    int indexBufferBytes = 0;
    QOpenGLVertexArrayObject vertexArray;
    NormalizedCurve mesh;
    std::vector<float> vertices;
    int firstPartIndexCount = 0;
    QVector3D texelSize;
    QVector3D lightDirection;
    std::unique_ptr<QOpenGLTexture> colourMapTexture;
    std::unique_ptr<QOpenGLTexture> dataTexture;
    int dataWidth = 0;
    int dataHeight = 0;
    int32_t textureGeneration = -1;
    ColumnRingMapping segmentBuilder;

private:
    bool createDataTexture(int width, int height);
    void buildMesh(int n);
    void buildColourMap();
    void uploadBlocks(const SpectrogramFrame& frame, int n);
    void drawPart(int firstIndex, int indexCount);
    void warnOnce(int what, const char* message);

    ShaderProgramCache* cache_ = nullptr;
    const Options::EggDisplaySettings* display_ = nullptr;
    bool glReady_ = false;
    unsigned warned_ = 0;
};
