#pragma once
// Two small bitmap panes of a document window: the filler of a layout cell without a view of its
// own (plain scale background or a picture stretched over it) and the colour legend, the
// spectrogram's colour map as a vertical bar with a decibel axis. GUI thread only.

#include "engine/control/facade/EngineListeners.h"
#include "foundation/LinearMapping.h"
#include "options-gui/ColorGradient.h"
#include "render/AxisPainter.h"
#include "render/ContextMenuKinds.h"
#include "render/MultiOpenGLWindow.h"

#include <QImage>
#include <QRect>

namespace render {
class FileSession;
}

class FillerPanel : public OpenGLBitmapChildWindow
{
    Q_OBJECT

public:
    FillerPanel(render::FileSession* session, MultiOpenGLWindow* host, int paneId);

    // The scale background; true only while there is no picture.
    bool backgroundColor(uint32_t& colour) const override;
    bool usesBitmap() const override { return hasImage; }
    bool paintBitmap() override;
    void setImage(const QImage& picture);

    bool hasImage = false;
    QImage picture;
};

class ColorLegend : public OpenGLBitmapChildWindow, public CustomUIListener
{
    Q_OBJECT

public:
    static constexpr int ContextMenuKind = ContextMenuColorLegend;

    ColorLegend(render::FileSession* session, MultiOpenGLWindow* host, int paneId);

    bool paintBitmap() override;
    void contextMenu(QContextMenuEvent* event) override;
    void customUIChanged() override;

    ColorGradientModel gradientModel;
    ColorGradientTable gradientTable{4096, 96};
    QRect paneRect;
    // Left, top, right and bottom of the bar; right and bottom lie one past it.
    int barLeft = 0, barTop = 0, barRight = 0, barBottom = 0;
    LinearMapping axis{1.0, 0.5, 1.0, 1.0, 0.5};
    AxisPainter axisPainter;
    int labelWidth = 0;
};
