#pragma once
// The value scales of the vibrato panes (rate in Hz, extent in cents) and of the waveform
// (amplitude, linear or in dB). They keep their range in the application options, change it by
// dragging and by the wheel, and exchange the value under the pointer with the panes they label.
// The amplitude scale also carries the session's amplitude rulers. GUI thread only.

#include "options-gui/BrisantoGraphOptions.h"
#include "options/LinLogConverter.h"
#include "render/ContextMenuKinds.h"
#include "views/FreqViewSession.h"
#include "views/ScaleWindow.h"
#include "views/ViewSession.h"

#include <vector>

class VibratoScale : public ScaleWindow, public ViewCursorListener
{
    Q_OBJECT

public:
    // kind 0: rate (Hz), 1: extent (cents); also the kind of the hover values exchanged.
    VibratoScale(ViewSession* session, int kind, MultiOpenGLWindow* host, int paneId);
    ~VibratoScale() override;

    // Re-reads the range from the options.
    void setExtent(int length);
    bool canDrag(int, const QPoint&) override { return true; }
    void beginDrag() override;
    double valueAt(const QPoint& point) override;
    void dragTo(int modifiers, double startValue, int pixel) override;
    void autoScroll(int) override {}
    void wheel(int modifiers, int delta, int pixel) override;
    void notePointer(const QPoint& point) override;
    void afterCursorShown() override;
    void afterPointerLeft() override;

    void vibratoRateCursorChanged(double value) override;
    void vibratoExtentCursorChanged(double value) override;

    int axisLength() const;
    double valuePerPixel() const;
    // The value at a distance from the axis start (the bottom of a vertical scale).
    double valueAtOffset(double offset) const;
    // Paints the axis; when its labelled ticks moved, asks for one more frame, because the
    // vibrato pane beside it draws its grid rows from them and is painted before the scales.
    bool paintBitmap() override;

    ViewSession* viewSession;
    int kind;
    // The pane rows of the labelled ticks, from the top, as last painted: the grid rows of the
    // vibrato pane beside the scale.
    std::vector<double> tickList;
    double hoverValue = -1.0;
    double dragMinimum = 0.0;
    double dragMaximum = 0.0;
    QPoint pressPoint;

private:
    void storeRange(double minimum, double maximum);
    void showValue(double value);
    std::vector<double> paintedTicks;
};

class VibratoRateScale final : public VibratoScale
{
    Q_OBJECT

public:
    VibratoRateScale(ViewSession* session, MultiOpenGLWindow* host, int paneId) : VibratoScale(session, 0, host, paneId) {}
};

class VibratoExtentScale final : public VibratoScale
{
    Q_OBJECT

public:
    VibratoExtentScale(ViewSession* session, MultiOpenGLWindow* host, int paneId) : VibratoScale(session, 1, host, paneId) {}
};

class AmplitudeScale final : public ScaleWindow, public Options::AmplitudeChangeListener, public FrequencyCursorListener
{
    Q_OBJECT

public:
    AmplitudeScale(render::FileSession* session, MultiOpenGLWindow* host, int paneId);
    ~AmplitudeScale() override;

    // The flags, title and range from the options.
    void refreshSettings();
    void onAmplitudeChanged() override;
    void customUIChanged() override;
    // Stores a new floor (dB) or maximum (linear) through the option limits; listeners and the
    // views are told only when the stored value changed.
    void setValue(double value);

    bool canDrag(int, const QPoint&) override { return true; }
    double valueAt(const QPoint& point) override;
    void dragTo(int modifiers, double startValue, int pixel) override;
    void autoScroll(int step) override;
    void wheel(int modifiers, int delta, int pixel) override;
    void notePointer(const QPoint& point) override;
    void afterCursorShown() override;
    double rulerValueAt(int coordinate) const override;
    bool paintBackground(QPainter& painter) override;
    int contextMenuKind() const override { return ContextMenuAmplitudeScale; }
    // The value under the pointer.
    void fillStatus(StatusRecord& record) const override;
    // Remembers the value and the amplitude ruler under the pointer.
    void contextMenu(QContextMenuEvent* event) override;
    // Another pane's level (flag 2 clears the line, flag 16 places it at the value).
    void cursorChanged(int flags, double frequency, int pixel, double value) override;

    int axisLength() const;
    int paneExtent() const;
    double valuePerPixel() const;

    LinLogConverter converter;
    double hoverValue = 0.0;
    float contextValue = 0.0f;
    bool decibels = false;
    bool symmetric = false;
    QPoint pressPoint;

private:
    FreqViewSession* cursorSource = nullptr;
};
