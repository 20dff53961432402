#pragma once
// A bar chart of the levels of the first harmonics of the sound generator's tone, in dB, edited by
// clicking or dragging with the left button: each touched harmonic takes the level under the mouse.
// Edits go into the generator options as custom amplitudes and are announced 100 ms after the last
// one. A floating label names the harmonic and level under the mouse. GUI thread only.

#include "engine/control/facade/EngineListeners.h"

#include <QPointF>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <vector>

class QMenu;
class MyTooltipLabel;
namespace Options {
class ToneGeneratorOptions;
}

class HarmonicAmplitudeEditor : public QWidget, public CustomUIListener
{
    Q_OBJECT
public:
    static constexpr int kBars = 45;
    static constexpr int kLevels = 100;

    explicit HarmonicAmplitudeEditor(QWidget* parent = nullptr);
    ~HarmonicAmplitudeEditor() override;

    // Neither is owned; either may be null.
    void setGeneratorOptions(Options::ToneGeneratorOptions* options) { generatorOptions = options; }
    void setContextMenu(QMenu* menu) { contextMenu = menu; }

    // Recomputes the bars from the options' other settings (and stores them as the custom
    // amplitudes), unless custom amplitudes are in use and force is false: then it only repaints.
    void updateFromOptions(bool force);

    // The owner restarts it to have the chart recomputed a little later.
    QTimer& refreshTimerRef() { return refreshTimer; }

    // Colours are read from the colour table at every paint.
    void customUIChanged() override {}

    // Normalised level of harmonic index (0 = the fundamental): 0 is -80 dB, 1 is 0 dB.
    float level(int index) const { return levels[static_cast<std::size_t>(index)]; }
    double barSpacingPixels() const { return barSpacing; }
    const MyTooltipLabel& floatingLabel() const { return *tipLabel; }

    // The level maps: n = (L + 80) / 80, y = H - 0.9 H n.
    static double dbToLevel(double db) { return (db + 80.0) / 80.0; }
    static double levelToDb(double level) { return 80.0 * level - 80.0; }
    double levelToY(double level) const { return height() - 0.9 * height() * level; }
    double yToLevel(double y) const { return height() > 0 ? (height() - y) / (0.9 * height()) : 0.0; }

signals:
    void onSetCustomAmplitudes();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The harmonic index under the stored mouse position, or -1 outside the chart.
    int indexAtMouse() const;
    void setLevelAtMouse();
    void updateTipLabel();

    QMenu* contextMenu = nullptr;
    Options::ToneGeneratorOptions* generatorOptions = nullptr;
    QPointF mousePos;
    double barSpacing = 0.0;
    std::vector<float> levels;
    QTimer customAmplitudeTimer;
    QTimer refreshTimer;
    std::unique_ptr<MyTooltipLabel> tipLabel;
};
