#pragma once
// One-line strips above the short-term panes naming the channel and its current values: the
// audio strip shows the EGG/audio delay, the EGG strip the criterion level and the contact
// quotient. Bitmap panes repainted whenever the time ruler's listeners are told of an update.
// GUI thread only.

#include "engine/control/facade/EngineListeners.h"
#include "render/MultiOpenGLWindow.h"
#include "views/TimeRulerEventManager.h"

#include <QFont>
#include <QPen>
#include <QString>

class QPainter;
class ViewSession;

class StatusBarView : public OpenGLBitmapChildWindow, public CustomUIListener
{
    Q_OBJECT

public:
    StatusBarView(ViewSession* session, MultiOpenGLWindow* host, int paneId);

    bool paintBitmap() override;
    void customUIChanged() override;
    virtual void drawContent(QPainter& painter) = 0;

    ViewSession* session;
    int fontKind = 10;
    QFont font;
    QPen pen;
};

class EggAudioStatusBarView : public StatusBarView, public TimeRulerListener
{
    Q_OBJECT

public:
    EggAudioStatusBarView(ViewSession* session, MultiOpenGLWindow* host, int paneId);
    ~EggAudioStatusBarView() override;

    void timeRulerChanged() override { timeRulerAdjusted(); }
    void timeRulerAdjusted() override { invalidate(); }
};

class AudioStatusBarView : public EggAudioStatusBarView
{
    Q_OBJECT

public:
    using EggAudioStatusBarView::EggAudioStatusBarView;
    void drawContent(QPainter& painter) override;
    void timeRulerPositionChanged(double) override { invalidate(); }
    // The text on the right: the delay.
    QString valuesText() const;
};

class EggStatusBarView : public EggAudioStatusBarView
{
    Q_OBJECT

public:
    using EggAudioStatusBarView::EggAudioStatusBarView;
    void drawContent(QPainter& painter) override;
    void timeRulerPositionChanged(double) override { invalidate(); }
    // The text on the right: criterion level (unless the dEGG peaks decide) and contact quotient;
    // empty without a short-term model.
    QString valuesText();
};
