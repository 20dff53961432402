// The vertical colour strip of the colour-map editor: one colour map from position 0 at the
// bottom to 1 at the top, its stops as markers across the strip labelled with their level, and a
// dB scale on the left. Stops are added by double-click, recoloured through the colour dialog,
// dragged and deleted; the model applies the rules for the end stops. GUI thread only.
#pragma once

#include "options-gui/ColorGradient.h"

#include <QWidget>

#include <functional>

class QMenu;

class ColorGradientEditor : public QWidget
{
    Q_OBJECT
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        // A stop was moved, deleted or recoloured.
        virtual void gradientChanged() = 0;
    };

    explicit ColorGradientEditor(QWidget* parent = nullptr);

    ColorGradientModel& model() { return gradient; }
    void setListener(Listener* l) { listener = l; }
    void setScaleTop(double dB) { scaleTop = dB; }
    void setScaleRange(double dB) { scaleRange = dB; }
    // Takes the scale's font and colour again (after a change of the UI fonts or colours).
    void refreshAxisStyle();

    // Gradient position of a pixel row, and the row of a position (truncated toward zero).
    double positionAtRow(int y) const;
    int rowOfPosition(double position) const;
    // The label of a stop: the dB value of its exact row, with one decimal.
    QString stopLabel(const GradientStop& stop) const;
    const QRect& strip() const { return stripRect; }
    // The colours of the strip as last painted.
    const ColorGradientTable& paintedTable() const { return table; }

    // Runs a context menu at a global point and answers the chosen action (null: none). Tests
    // replace it so that no menu blocks.
    using MenuRunner = std::function<QAction*(QMenu& menu, const QPoint& globalPoint)>;
    static void setMenuRunner(MenuRunner runner);

protected slots:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void layoutStrip();
    void editColor(GradientStop* stop);
    void deleteSelectedStop();
    void changed();
    double rowCentre() const;
    int labelAreaWidth() const;

    ColorGradientModel gradient;
    ColorGradientTable table{4096, 96};
    double scaleTop = 0.0;
    double scaleRange = 90.0;
    double pressPosition = 0.0;
    int pressY = 0;
    int margin;
    bool dragging = false;
    bool pressed = false;
    Listener* listener = nullptr;
    QFont axisFont;
    QColor axisColour;
    QRect widgetRect;
    QRect stripRect;
    int markerLeft = 0;
    int markerRight = 0;
};
