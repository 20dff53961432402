#pragma once
// The exchangeable OpenGL painters of the frequency panes and the way they reach back to their
// pane. GUI thread inside the pane's paint, with the window's GL context current.

#include "engine/signal/dsp/FrameRange.h"

#include <QPoint>

#include <utility>

class LineSink;
class QImage;
class ShaderProgramCache;
struct HandleSpriteImage;

struct SpectrumBackground
{
    // Called by the background stripe batch once its triangles are bound.
    class DrawingContext
    {
    public:
        virtual void draw(int indexCount) = 0;

    protected:
        ~DrawingContext() = default;
    };
};

// The slider and filter overlay of the painters (declared with the views); its drawing context
// is SlidersForeground::DrawingContext.
class SlidersForeground;

class FreqViewGLPainterBase
{
public:
    virtual ~FreqViewGLPainterBase();
    virtual void resize(int width, int height, double pixelRatio) = 0;
    // First pass, before the pane paints; true when another update is waiting. An update that
    // comes while the frame is drawn waits for the next paintContent.
    virtual bool paintContent() = 0;
    // The same for a later pass of the frame: draws what the last paintContent took, nothing new.
    virtual bool paintShownContent() = 0;
    // Second pass inside the pane's GL paint; true asks for another pass.
    virtual bool paintOverlay() = 0;
    virtual bool isSpectrumPainter() = 0;
    // After paintContent or a computed range: the columns (of the shown hop, absolute) whose
    // pixels the waiting update changes, empty for none; false when it changes the whole picture.
    virtual bool waitingColumns(FrameRange& columns) = 0;
    virtual void reloadColours() = 0;
    // The orientation the painter was built for.
    virtual bool isFrequencyVertical() = 0;
};

class GLPainterParent
{
public:
    // Paints the slider labels into the pane's text image; true when it changed.
    virtual bool drawSliderLabels() = 0;
    virtual void drawCursors(LineSink& lines, float pitch, bool withReadout, float amplitude) = 0;
    // While the sliders are highlighted: the note boundaries into the slider overlay's batch.
    virtual bool drawSliderBoundaries() = 0;
    virtual bool slidersHighlighted() = 0;
    virtual std::pair<int, int> lineOffset();
    virtual void setShownFrameRange(const FrameRange& range) = 0;
    // The part of the pane (its pixels, top-left origin) that what is drawn now can show: the
    // whole pane, or less within a frame that redraws only some rectangles of the window.
    virtual QRect drawnPart() const = 0;
    virtual ShaderProgramCache& glResources() = 0;
    virtual HandleSpriteImage& glyphAtlas() = 0;
    // The pane's text image, into which the slider labels are painted (null before the first
    // resize).
    virtual QImage* textImage() { return nullptr; }
    // Points the painter drew that the mouse can pick (the spectrogram pane keeps them).
    virtual void clearHitPoints();
    virtual void addHitPoint(int id, QPoint point);
    virtual int hitPointAt(QPoint point, int radius);

protected:
    ~GLPainterParent() = default;
};
