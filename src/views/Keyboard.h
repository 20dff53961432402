#pragma once
// The two keyboard panes along a frequency axis. `Keyboard` paints one key object per note with
// QPainter; `KeyboardView` shows the pre-rendered keyboard of PianoKeyboardRenderer as its bitmap
// and marks sounding and selected keys every frame with rectangles cut from the key atlas. Both
// are played with the mouse through the session's tone playback: a press sounds the key's note,
// a drag changes it, the release stops it and a Ctrl-click toggles the key's selection.
// GUI thread only.

#include "engine/control/facade/EngineListeners.h"
#include "render/MultiOpenGLWindow.h"
#include "render/TexturedRectSink.h"
#include "views/PianoKeyboardRenderer.h"
#include "engine/audio-io/midi/ToneDispatcher.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class FrequencyConverter;
class LinLogConverter;
class QFontMetrics;
class QPainter;
class ViewSession;

// The tone of a key: the tempered tone of the note, with the note index as its id (the id a MIDI
// keyboard's key has).
SelectedTone keyTone(int note);

// Sounding and selected notes of a session: the notes of the session's two selected-tone lists
// (bit 2) and of the tone channels 0 (while the session owns the selection) to 2 (bit 1).
struct ActiveNotes
{
    static void collect(const ToneDispatcher* dispatcher, const ToneSelectionOwner* owner, std::vector<uint32_t>& state,
                        int noteCount);
};

class Keyboard : public OpenGLBitmapChildWindow, public CustomUIListener, public MidiInputSource
{
    Q_OBJECT

public:
    class PianoKey
    {
    public:
        // orientation 0 horizontal, 1 vertical; any other leaves the key without a shape.
        PianoKey(const FrequencyConverter& frequencies, const LinLogConverter& axis, int orientation, int key,
                 int keyLength);
        virtual ~PianoKey();
        virtual void draw(QPainter& painter, const QFontMetrics& metrics) const;
        bool contains(const QPointF& point) const;

        const FrequencyConverter& frequencies;
        int key;
        bool playing = false;
        bool selected = false;
        bool marked = false;
        QColor fill;
        bool showLabel = true;
        double labelX = 0.0;
        double labelY = 0.0;
        int labelWidth = 0;
        int labelHeight = 0;
        std::array<QRectF, 2> hitRects;
        int hitRectCount = 0;
        std::array<QPointF, 8> polygon;
        int vertexCount = 0;
        QString label;

    protected:
        // Lays a key out from points and hit rectangles given horizontally (x along the axis in
        // grid units relative to the key's start, y across in fractions of the key length).
        struct Shape
        {
            int points;
            double along[8];
            double across[8];
            int rects;
            double rectAlong[2][2];
            double rectAcross[2][2];
            bool labelled;
        };
        void layOut(const Shape& shape);

        const LinLogConverter& axis_;
        int orientation_;
        int keyLength_;
        int gridStart_;
    };

    class BlackKey : public PianoKey
    {
    public:
        BlackKey(const FrequencyConverter& f, const LinLogConverter& a, int orientation, int key, int keyLength);
    };
    class FullWhiteKey : public PianoKey
    {
    public:
        FullWhiteKey(const FrequencyConverter& f, const LinLogConverter& a, int orientation, int key, int keyLength);
    };
    class LeftWhiteKey : public PianoKey
    {
    public:
        LeftWhiteKey(const FrequencyConverter& f, const LinLogConverter& a, int orientation, int key, int keyLength);
    };
    class RightWhiteKey : public PianoKey
    {
    public:
        RightWhiteKey(const FrequencyConverter& f, const LinLogConverter& a, int orientation, int key, int keyLength);
    };
    class MiddleWhiteKey : public PianoKey
    {
    public:
        MiddleWhiteKey(const FrequencyConverter& f, const LinLogConverter& a, int orientation, int key, int keyLength);
    };

    // The key object for a note: the shape follows its black neighbours and whether it is the
    // first or last key of the keyboard.
    static std::unique_ptr<PianoKey> makeKey(const FrequencyConverter& f, const LinLogConverter& a, bool vertical,
                                             int note, int firstNote, int lastNote, int keyLength);

    Keyboard(ViewSession* session, int converterIndex, MultiOpenGLWindow* host, int paneId);
    ~Keyboard() override;

    bool paintBitmap() override;
    void setGeometry(const QRect& rect) override;
    void contextMenu(QContextMenuEvent* event) override;
    void customUIChanged() override {}
    void tonesChanged(ToneSelectionOwner* owner, int channel, int change) override;
    void axisChanged();
    bool eventFilter(QObject* watched, QEvent* event) override;

    void mousePressed(Qt::KeyboardModifiers modifiers, const QPointF& point);
    void mouseReleased(const QPointF& point);
    void mouseMoved(const QPointF& point);
    int keyIndexAt(const QPointF& point) const;

    ViewSession* session;
    const FrequencyConverter& converter;
    LinLogConverter* linLog;
    bool vertical = false;
    int axisLength = 0;
    int keyLength = 0;
    uint8_t firstNote = 0;
    uint8_t lastNote = 120;
    bool layoutValid = false;
    std::vector<std::unique_ptr<PianoKey>> keys;
    int pressedKey = -1;
    int pressStartKey = -1;
    bool mouseIsPressed = false;

private:
    void layOutKeys();
    ToneDispatcher* dispatcher() const;
};

class KeyboardView : public OpenGLBitmapChildWindow, public CustomUIListener, public MidiInputSource
{
    Q_OBJECT

public:
    static constexpr int NoteCount = 157;

    KeyboardView(ViewSession* session, int converterIndex, MultiOpenGLWindow* host, int paneId);
    ~KeyboardView() override;

    bool usesGL() const override { return true; }
    bool paintBitmap() override;
    void paintGL() override;
    void contextMenu(QContextMenuEvent* event) override;
    void customUIChanged() override;
    void tonesChanged(ToneSelectionOwner* owner, int channel, int change) override;
    void axisChanged();
    bool eventFilter(QObject* watched, QEvent* event) override;

    void mousePressed(Qt::KeyboardModifiers modifiers, const QPointF& point);
    void mouseReleased(const QPointF& point);
    void mouseMoved(const QPointF& point);
    // Fills the mark batch for the current key states; false when nothing is marked.
    bool buildMarks();

    ViewSession* session;
    bool sinkReady = false;
    bool textureReady = false;
    std::unique_ptr<PianoKeyboardRenderer> renderer;
    TexturedRectSink sink{true, false, false};
    int32_t atlasExtent = 0;
    int32_t pressedKey = -1;
    int32_t firstVisibleKey = 0;
    int32_t lastVisibleKey = 0;
    std::array<uint32_t, NoteCount> keyState{};
    bool mouseIsPressed = false;

signals:
    void noteClicked(uint8_t _noteId);

private:
    ToneDispatcher* dispatcher() const;
    void addKey(int note, int cell, int shrink);
    QPointF devicePoint(const QPointF& point) const;
    std::vector<uint32_t> stateScratch_;
};
