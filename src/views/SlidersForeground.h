#pragma once
// The GPU part of the overtone sliders and frequency filters over a frequency pane: slider
// labels (packed into the pane's text image, which serves as the label atlas), the two boundary
// lines and three handle glyphs of each slider, the glyphs of the filters, and the slider lines
// themselves as coloured triangles. Both frequency painters run the same slider pass.
// GUI thread inside the pane's GL paint.

#include "render/FreqViewPainterInterfaces.h"
#include "render/LineSink.h"
#include "render/TexturedRectSink.h"

#include <QImage>

#include <vector>

class DeviceContextQt;
class FrequencyFilterData;
class LinLogConverter;
class SliderData;
struct FilterControlLayout;
struct HandleSpriteImage;

// Where the filter buttons lie along the pane and how strengths map to pixels.
struct FilterButtonGeometry
{
    int b16 = 0;  // inclusive
    int b32 = 0;  // exclusive
    int b48 = 0;  // move all
    int b64 = 0;  // enable
    int b80 = 0;  // solo
    int b96 = 0;  // delete
    const FilterControlLayout* strengthScale = nullptr;

    static FilterButtonGeometry fromLayout(const FilterControlLayout& layout);
};

class SlidersForeground
{
public:
    // Called by the overlay once its label triangles are bound; the painter decides the blending.
    class DrawingContext
    {
    public:
        virtual void draw(int indexCount) = 0;

    protected:
        ~DrawingContext() = default;
    };

    static constexpr int LabelPaneVariants = 2;

    SlidersForeground(int paneVariant, bool flipPosition);

    void initialise(ShaderProgramCache& resources);
    void setGlyphTexture(const HandleSpriteImage& atlas);
    void resize(int width, int height);
    // Loads the label atlas; false when a texture of the same size was kept (only changed rows
    // need uploading then).
    bool setLabelImage(const QImage& image);
    void beginLabelUpload();
    void endLabelUpload();
    // Uploads the rows [0, rows) of the image into the kept label texture.
    void uploadLabelRows(const QImage& image, int rows);
    void buildSliderGeometry(SliderData& sliders);
    // A quad in glyphs; w or h of 0 take the texture size.
    void addGlyph(int texX, int texY, int texW, int texH, int x, int y, int w, int h, bool rotated);
    void addFilterGlyphs(const FrequencyFilterData& filters, const LinLogConverter& scale,
                         const FilterButtonGeometry& geometry);
    void draw(DrawingContext& context, bool rebuilt, bool highlighted);
    // The full slider pass of a painter: rebuilt when the sliders changed or extraChange is set.
    void drawSliders(GLPainterParent& parent, SliderData& sliders, DeviceContextQt& mapper, DrawingContext& context,
                     bool extraChange);
    // Draws the filter glyphs collected by addFilterGlyphs.
    void drawGlyphs();

    // The cell of a glyph kind and state in the atlas (filter kinds 12 to 15 lie below the others).
    QPoint glyphCell(int kind, int state) const;

    float ndcPerPixelX = 2.0f;
    float ndcPerPixelY = 2.0f;
    int width = 1;
    int height = 1;
    int labelImageWidth = -1;
    int labelImageHeight = 0;
    bool frequencyVertical = true;
    bool flipPosition;
    int paneVariant;
    float labelOpacity = 1.0f;
    LineSink lines;
    TexturedRectSink labels{true, false, true};
    TexturedRectSink glyphs{false, false, false};
    int glyphSize = 15;
    int labelQuads = 0;
    int glyphQuads = 0;
    // Label rows uploaded by the last partial upload (for checks).
    int lastPartialRows = 0;

    using Drawing = DrawingContext;

private:
    void addQuad(TexturedRectSink& sink, double texX, double texY, double texW, double texH, double x, double y,
                 double w, double h, bool rotated);
    void addSliderLine(double position);
    double glyphTexRatio = 1.0;
    std::vector<uchar> bandBytes;  // reused between uploads
    double labelTexRatio = 1.0;
};

// The painters' slider blending: nothing for no indices, alpha blending with transparent sliders.
void drawSliderTriangles(int indexCount, bool transparent);
