#pragma once
// The value scales of the frequency views: the level axis of the spectrum (dB), whose drags and
// wheel turns change the colour map or the normalised range of the application options, and
// the frequency axis, whose drags and wheel turns scroll and zoom the session's frequency scale
// for every open document and which carries the frequency rulers. GUI thread only.

#include "options/LinLogConverter.h"
#include "render/ContextMenuKinds.h"
#include "views/FreqViewSession.h"
#include "views/ScaleWindow.h"
#include "views/TimeRulerEventManager.h"
#include "views/TimeScaleBase.h"
#include "render/RulerLists.h"

#include <QFont>

#include <memory>

namespace Options {
class BrisantoGraphOptions;
}


class FrequencyView;

// The options the scales change: the engine's, else the process-wide record.
Options::BrisantoGraphOptions& scaleOptions();

class FreqViewIntensityScale : public ScaleWindow, public FrequencyCursorListener
{
    Q_OBJECT

public:
    // What the scale edits, by the display type's "normalizeSpectrum".
    class SubType
    {
    public:
        explicit SubType(FreqViewIntensityScale* scale) : scale(scale) {}
        virtual ~SubType() = default;
        virtual bool isCurrent() const = 0;
        virtual double topValue() const = 0;
        // The value a drag starts from.
        virtual double dragStartValue() const = 0;
        virtual void dragTo(double startValue, int coordinate) = 0;
        virtual void scrollBy(int pixels) = 0;
        virtual void zoomAt(int modifiers, int delta, int coordinate) = 0;
        // Writes the shown range into the scale.
        virtual void applyRange() = 0;

    protected:
        FreqViewIntensityScale* scale;
    };
    class RegularSpectrumType;
    class NormalizedSpectrumType;

    FreqViewIntensityScale(render::FileSession* session, MultiOpenGLWindow* host, int paneId);
    ~FreqViewIntensityScale() override;

    // The range from the options; the sub-type follows the display type. Called on resize and
    // when the output zoom or the normalised range changed.
    void updateRange();
    void resized(int width, int height) override;

    bool canDrag(int, const QPoint&) override { return true; }
    double valueAt(const QPoint& point) override;
    void dragTo(int modifiers, double startValue, int pixel) override;
    void autoScroll(int step) override;
    void wheel(int modifiers, int delta, int pixel) override;
    void notePointer(const QPoint& point) override;
    void afterCursorShown() override;
    void afterPointerLeft() override;
    int contextMenuKind() const override { return ContextMenuSpectrumIntensityScale; }
    // The level under the pointer.
    void fillStatus(StatusRecord& record) const override;
    // Another pane's level cursor (flag 2 clears it, flag 16 places it at a level).
    void cursorChanged(int flags, double frequency, int pixel, double level) override;

    // Pixels along the axis and the dB per pixel; the level at a pointer coordinate.
    int axisLength() const;
    double valuePerPixel() const;
    double levelAt(int coordinate) const;
    // After an option changed: the listeners and an update of the views, only when it changed.
    void optionChanged(bool normalised, bool changed);

    std::unique_ptr<SubType> subType;
    double hoverLevel = 0.0;
    QPoint pressPoint;

private:
    // The document's frequency panes, whose cursor this scale follows; null when it has none.
    FreqViewSession* cursorSource = nullptr;
};

class FreqViewFrequencyScale : public ScaleWindow, public FrequencyCursorListener
{
    Q_OBJECT

public:
    FreqViewFrequencyScale(render::FileSession* session, int converterIndex, MultiOpenGLWindow* host, int paneId);
    ~FreqViewFrequencyScale() override;

    int rulerSlot() const override { return converterIndex; }
    const LinLogConverter* frequencyConverter() const override;
    // The range of the session's converter over an axis of that length.
    void setExtent(int length);
    // The session's converter changed its range: the labels follow, over the same length.
    void takeRange() { setExtent(lengthOverride); }

    bool canDrag(int, const QPoint&) override { return true; }
    void beginDrag() override;
    double valueAt(const QPoint& point) override;
    void dragTo(int modifiers, double startValue, int pixel) override;
    void autoScroll(int step) override;
    void wheel(int modifiers, int delta, int pixel) override;
    void notePointer(const QPoint& point) override;
    void afterCursorShown() override;
    void afterPointerLeft() override;
    int contextMenuKind() const override { return ContextMenuFrequencyScale; }
    // The frequency under the pointer as a slider line labels it (note, cents and frequency).
    void fillStatus(StatusRecord& record) const override;
    // Remembers the frequency and the ruler under the pointer; the menu offers to remove a ruler
    // of its own.
    void contextMenu(QContextMenuEvent* event) override;
    // The ruler labels beside a vertical scale.
    void paintScale(QPainter& painter) override;
    // New fonts and colours: the label font and indent follow.
    void customUIChanged() override;
    // Another pane's frequency cursor (flag 1 clears it, flag 4 places it at a frequency).
    void cursorChanged(int flags, double frequency, int pixel, double level) override;
    // The frequency at a pixel along the scale.
    double frequencyAt(int coordinate) const;
    void setDisplayedFrequency(double frequency) override { displayedFrequency = frequency; }

    int converterIndex;
    LinLogConverter snapshot;
    QFont labelFont;
    int labelIndent = 2;
    double displayedFrequency = -1.0;

private:
    void apply(const LinLogConverter& converter);
    FreqViewSession* cursorSource = nullptr;
};

// The time axis of a spectrogram: it shows the frames the spectrogram last painted and the time
// of the spectrogram's cross-hair; a drag of the scale keeps it where it is until it ends.
class FreqViewTimeScale : public TimeScaleBase, public FreqViewRangeListener
{
    Q_OBJECT

public:
    FreqViewTimeScale(render::FileSession* session, FrequencyView* view, MultiOpenGLWindow* host, int paneId);
    ~FreqViewTimeScale() override;

    int contextMenuKind() const override { return ContextMenuSpectrogramTimeScale; }
    // The scale starts left of the spectrogram by its start margin: presses handed to the view
    // are moved into the view's coordinates.
    bool hasStartMarginOffset() const override { return true; }
    bool paintBitmap() override;
    // Takes the painted range and the hover line from the view when they changed; true then.
    bool followView();

    // The spectrogram computed a new range: this scale alone follows it.
    void freqViewRangeChanged(const FrameRange&, double, double) override { invalidateOwnImage(); }
    // The picture again when the selected band moved on it.
    void freqViewSelectionChanged(const FrameRange& previous, const FrameRange& current) override;
    void freqViewPositionChanged(double seconds, int sample) override;
    void ltasReady() override {}

    FrequencyView* view;
    FrameRange lastRange;
    int lastColumns = -1;

private:
    TimeRulerEventManager* rangeEvents = nullptr;
};
