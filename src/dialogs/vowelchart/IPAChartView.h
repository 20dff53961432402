#pragma once
// The vowel chart: the plane of the first two resonance frequencies (F1 to the right, F2 upwards,
// logarithmic or linear), with the vowels of the engine's vowel set as discs and symbols, the
// resonance matrix of the current slider fundamental, the rulers fR1 and fR2 of the current
// recording as a measured point with a read-out, and the resonance-path nodes of the tone
// generator. A press sets (and optionally plays) the tone generator's first two formants, Ctrl with
// a drag pans and the wheel zooms; in the vowel-editing mode the vowel symbols can be dragged.
// One view exists at a time. GUI thread only.

#include "engine/control/facade/EngineListeners.h"
#include "foundation/LinearMapping.h"
#include "options/IntervalLineSet.h"
#include "options/LinLogConverter.h"
#include "render/AxisPainter.h"
#include "widgets/GraphWidget.h"

#include <QFont>
#include <QImage>
#include <QLine>
#include <QPen>
#include <QPointer>
#include <QPushButton>

#include <memory>
#include <vector>

class AppEngine;
class QFontMetrics;
class QMouseEvent;
class VowelChartHost;
struct Vowel;

// What the cached chart image is made from; the image is made again when any field changes.
struct ChartImageKey
{
    int width = 0;
    int height = 0;
    double pixelRatio = 1.0;
    int leftMargin = 0;
    int plotBottom = 0;
    int f1Min = 0;
    int f1Max = 0;
    int f2Min = 0;
    int f2Max = 0;
    int backgroundColour = 0;
    int fontSize = 0;
    QString fontFamily;
    bool logarithmic = true;
    bool english = true;
    bool plain = true;

    bool operator==(const ChartImageKey& other) const;
};

class IPAChartView : public GraphWidget, public AppEngineListener
{
    Q_OBJECT
public:
    // engine: the running engine, outlives the view; host: not owned, outlives the view.
    IPAChartView(QWidget* parent, AppEngine* engine, VowelChartHost* host);
    ~IPAChartView() override;

    // The view while it lives, else null.
    static IPAChartView* instance();

    QSize sizeHint() const override;

    void enterEditVowelPositionsMode();
    bool isEditingVowelPositions() const { return editingVowels; }
    // The stop-editing button (a child of the view); null once destroyed.
    QPushButton* stopEditingButton() const { return stopButton.data(); }
    // Takes over the options, fonts and colours, then renders the background again.
    void applyOptions();
    void setHighlighted(bool on);
    bool isHighlighted() const { return highlighted; }
    // Repaints the foreground and items without rendering the background.
    void updateGraphicsScene();
    // Places every path node and vowel node at its stored formants, silently.
    void repositionNodes();

    // Scene position of a formant pair, unrounded.
    QPointF positionForValues(float f1, float f2) override;
    double f1AtX(double x) const;
    double f2AtY(double y) const;
    int leftMargin() const { return leftMarginPx; }
    int plotBottom() const { return plotBottomPx; }
    const QImage& chartImage() const { return chartImageData; }
    const QImage& backgroundImage() const { return background; }
    const std::vector<QLine>& matrixCrosses() const { return matrixLines; }
    const std::vector<QLine>& octaveCrosses() const { return octaveLines; }
    // The vowel nodes of the editing mode, in the order of the vowel set.
    const std::vector<Node*>& vowelNodeItems() const { return vowelNodes; }
    float shownF1() const { return shownF1Value; }
    float shownF2() const { return shownF2Value; }

signals:
    void toolbarStatusChanged();
    void modifiedVowelPositionByMouse();
    void sizeChanged();

public slots:
    void leaveEditVowelPositionsMode();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void drawBackground(QPainter* painter, const QRectF& rect) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;

    void nodeMoved(Node* node) override;
    void prepareNodePainter(QPainter* painter) override;

    void onSlidersChanged() override;
    void onToneGeneratorChanged(bool rebuild) override;

private:
    void handlePress(QMouseEvent* event);
    void layoutGeometry();
    void renderBackground();
    void composeBackground(QPainter& painter);
    bool refreshChartImage();
    void paintChartImage();
    void drawVowelDiscs(QPainter& painter);
    static int vowelDiscRadius(const QFontMetrics& metrics, const QString& symbol);
    // Where a vowel's disc and symbol are drawn: at its formants, moved inside the plot when its
    // disc would be cut by an edge.
    QPoint vowelCentre(const Vowel& vowel, int radius) const;
    void drawResonanceMatrix(QPainter& painter);
    // A copy of event at the diagonal's point of the same height when F1 > F2 there; point
    // receives the position to use.
    std::unique_ptr<QMouseEvent> clampToValidRegion(QMouseEvent* event, QPointF& point);
    bool snapToResonanceMatrix(QPointF& point);
    void setProbePoint(QPointF point);
    void placeStopEditingButton();
    void storeRanges(const LinLogConverter& h, const LinLogConverter& v);
    void rebuildBackgroundNow();
    bool recordingOpen() const;
    double sliderFundamental() const;
    QPointF eventScenePosition(const QMouseEvent* event) const;

    AppEngine* engine;
    VowelChartHost* host;
    LinLogConverter horizontal;
    LinLogConverter vertical;
    LinearMapping horizontalMapping;
    LinearMapping verticalMapping;
    AxisPainter horizontalAxis;
    AxisPainter verticalAxis;
    double f1Min = 200.0;
    double f1Max = 1200.0;
    double f2Min = 400.0;
    double f2Max = 3000.0;
    int plotBottomPx = 0;
    int leftMarginPx = 0;
    int labelOffset = 2;
    QPointF hoverPoint{-1.0, -1.0};
    QPoint lastMousePoint{-1, -1};
    QPointF pressPoint;
    QPointF probePoint;
    float shownF1Value = 0.0f;
    float shownF2Value = 0.0f;
    QPen rulerPen;
    QPen crosshairPen;
    QFont vowelFont;
    QFont rulerLabelFont;
    std::vector<QLine> matrixLines;
    std::vector<QLine> octaveLines;
    int readoutWidth = 0;
    int averageCharWidth = 0;
    IntervalLineSet harmonicVowels;
    int hoveredLine = -1;
    ChartImageKey key;
    QImage chartImageData;
    QImage background;
    QPointer<QPushButton> stopButton;
    bool probeDragging = false;
    bool panning = false;
    bool suppressNodeMoves = false;
    bool editingVowels = false;
    bool generatorStarted = false;
    bool highlighted = false;
};
