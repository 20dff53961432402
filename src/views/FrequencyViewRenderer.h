#pragma once
// The drawing half of every frequency pane (spectrogram, spectrum, secondary spectrum): the
// intensity and time axes of the pane, the cursor state and its exchange with the other panes of
// the document, the cursor lines and read-outs, the status-bar values and the slider labels. It is
// the parent its OpenGL painter reaches back through, and owns that painter.
// GUI thread only.

#include "engine/control/facade/EngineListeners.h"
#include "foundation/LinearMapping.h"
#include "render/DrawingContext.h"
#include "render/FreqViewPainterInterfaces.h"
#include "views/CursorReadout.h"
#include "views/FreqViewSession.h"
#include "views/StatusbarSource.h"

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QString>

#include <memory>
#include <vector>

class AnalyzerDisplayMode;
class FreqViewGLPainterBase;
class FreqViewModelSpectrum;
class ShaderProgramCache;

// What a display mode's cursor query fills in for a pane.
struct CursorReadoutRequest
{
    FreqViewModelSpectrum* spectrumModel = nullptr;
    bool snapping = false;
    FreqViewSession* session = nullptr;
    const LinearMapping* intensityAxis = nullptr;
    double* cursorFrequency = nullptr;
    float* cursorIntensity = nullptr;
    bool* intensityValid = nullptr;
    double* cursorTimePixel = nullptr;
    double* cursorFrequencyPixel = nullptr;
    bool* valuesValid = nullptr;
    double* auxiliary = nullptr;  // three values
    int* viewNumber = nullptr;
    QString* cursorLabel = nullptr;
    // Set by the mode when the intensity is meaningful.
    bool intensityMeaningful = false;
};

// One line of the read-out, in logical pixels of the pane.
struct ReadoutLine
{
    QPoint position;
    QString text;
};

class FrequencyViewRenderer : public GLPainterParent,
                              public FrequencyCursorListener,
                              public CustomUIListener,
                              public StatusbarSource
{
public:
    FrequencyViewRenderer(FreqViewSession* session, int converterIndex, bool isSecondary);
    ~FrequencyViewRenderer() override;
    FrequencyViewRenderer(const FrequencyViewRenderer&) = delete;
    FrequencyViewRenderer& operator=(const FrequencyViewRenderer&) = delete;

    // ---- Operations of the pane
    void resizeView(int width, int height, double pixelRatio);
    void applyDisplayOptions();
    void setTimeAxis(const FrameRange& frames);
    // The decibel axis of spectrum-like panes; answers the pixel of its high end.
    double setIntensityAxis(double top, double range);
    void setCursorFromPixel(QPoint point, bool timeCursor, bool frequencyCursor, bool updateViews);
    void updateCursorValues(bool updateViews);
    void traceFromPixel(QPoint point, bool updateViews, bool notifyStatusBar);
    // The read-out request over this renderer's cursor fields.
    CursorReadoutRequest readoutRequest();
    void clearCursor(bool updateViews);
    void onMouseLeave() { clearCursor(true); }
    // Where time runs horizontally, a time pixel near a marker's point, edge or take middle inside
    // the shown frames moves onto it.
    void snapToMarker(int& timePixel) const;
    void setConverterIndex(int index);
    void onSliderTransparencyChanged();
    void onSlidersChanged(bool) { scheduleRepaint(); }
    void setIntensityRange(double top, double range);
    void refresh();
    bool timeAxisShown() const;
    bool spectrumLike() const;
    // A wheel turn at a point: frequency zoom over the spectrum or with Alt, else time zoom about
    // the pointer. False when the point lies outside the time axis.
    bool wheel(QPoint point, QPoint angleDelta, Qt::KeyboardModifiers modifiers, bool spectrumPane);
    // ---- StatusbarSource: the cursor values; the session is the status information.
    const void* statusInfo() const override { return session; }
    void fillStatus(StatusRecord& record) const override;

    // ---- CustomUIListener, FrequencyCursorListener
    void customUIChanged() override;
    void cursorChanged(int flags, double frequency, int pixel, double intensity) override;

    // ---- GLPainterParent
    bool drawSliderLabels() override;
    void drawCursors(LineSink& lines, float pitch, bool withReadout, float amplitude) override;
    bool drawSliderBoundaries() override;
    bool slidersHighlighted() override { return slidersHighlightedFlag; }
    void setShownFrameRange(const FrameRange& range) override { shownFrameRange = range; }
    QRect drawnPart() const override { return QRect(0, 0, width, height); }
    ShaderProgramCache& glResources() override;
    HandleSpriteImage& glyphAtlas() override;
    QImage* textImage() override { return &textLayer; }

    // ---- Hooks of the pane above (defaults for a pane without a window)
    virtual bool cursorsVisible() const { return true; }
    virtual int readoutLineHeight() const { return lineHeight; }
    virtual void drawReadoutLine(QPoint point, const QString& text) { readoutLines.push_back({point, text}); }
    // Creates or replaces the painter for the current kind and orientation.
    virtual void installPainter();
    virtual void scheduleRepaint() { ++repaintRequests; }

    // The short marks either side of the cursor that show how far the spectrum and pitch
    // analysis windows reach.
    void addAnalysisWindowMarks(LineSink& lines);
    void drawCursorReadout();
    void drawPitchReadout(float pitch, float amplitude);
    // The note and cents of a frequency ("A4+0ct"); the reference is the tempered note.
    static QString noteWithCents(double frequency);
    // The note of a frequency and its distance from it in whole cents, as noteWithCents writes them.
    static void noteAndCents(double frequency, int& note, long& cents);
    int frequencyPixel(double frequency) const;
    double intensityPixel(double decibels) const { return intensityAxis.toPixel(decibels); }

    FreqViewSession* session;
    bool layoutDirty = true;
    bool intensityAxisDirty = true;
    int width = 0;
    int height = 0;
    double pixelRatio = 1.0;
    DeviceContextQt drawingContext;
    std::unique_ptr<FreqViewGLPainterBase> painter;
    bool isSecondary;
    bool mouseInside = false;
    const AnalyzerDisplayMode* analyzer = nullptr;
    double cursorFrequencyPixel = -1.0;
    bool timeCursorOn = false;
    bool frequencyCursorOn = false;
    double cursorTimePixel = -1.0;
    bool cursorValuesStale = false;
    double cursorFrequency = -1.0;
    float cursorIntensity = 0.0f;
    bool intensityValid = false;
    double auxiliary[3] = {0.0, 0.0, 0.0};
    bool valuesValid = false;
    int viewNumber = -1;
    QString cursorLabel;
    LinLogConverter* frequencyConverter;
    LinearMapping intensityAxis;
    int converterIndex;
    QFont font;
    uint32_t playbackColour = 0, timeCursorColour = 0, pitchLineColour = 0, background = 0;
    float playbackWidth = 1.0f, timeCursorWidth = 1.0f, pitchLineWidth = 1.0f;
    QString pitchLabel;
    QString cursorLabelDefault;
    bool drawTransparentSliders = false;
    bool drawTempered = true;
    double drawDecibelLines = 10.0;
    bool verticalLabelsAllowed = true;
    LinearMapping timeAxis;
    int lineHeight = 12;
    QImage textLayer;

    // Pane state the painters and checks read.
    bool slidersHighlightedFlag = false;
    FrameRange shownFrameRange;
    int playbackColumn = -1;
    // What the playback line was last drawn over: while it stays the same, a moved line changes
    // only the strips it leaves and enters.
    bool playbackLineDrawn = false;
    FrameRange playbackLineColumns;
    int playbackLineHop = 0;
    float playbackLineFraction = 0.0f;
    // The column the playback line stands at now (-1 where none is drawn).
    int currentPlaybackColumn() const;
    // The pane-local device-pixel x of a playback-line column.
    float playbackColumnPixel(int column) const;
    std::vector<ReadoutLine> readoutLines;
    int repaintRequests = 0;
    ShaderProgramCache* programCache = nullptr;  // not owned; the window's
    std::unique_ptr<ShaderProgramCache> ownProgramCache;
};
