#pragma once
// A text browser that, some seconds after it is made, starts scrolling its contents slowly down
// by itself, like credits, and stops for good as soon as the user takes over: a press on the
// scroll bar's handle, a mouse press in the browser or a turn of the wheel. Keys do not stop it.
// GUI thread only.

#include <QPropertyAnimation>
#include <QTextBrowser>
#include <QTimer>

#include <memory>

class AutoscrollTextBrowser : public QTextBrowser
{
    Q_OBJECT

public:
    static constexpr int StartDelayMs = 12000;
    static constexpr int ScrollEndValue = 1000;
    static constexpr int ScrollDurationMs = 30000;

    explicit AutoscrollTextBrowser(QWidget* parent = nullptr);
    ~AutoscrollTextBrowser() override;

    // Moves the vertical scroll bar from 0 to 1000 units in 30 s (the bar clamps at its end).
    QPropertyAnimation& scrollAnimation() { return *m_scrollAnimation; }
    // Starts the animation once, 12 s after construction.
    QTimer startTimer;

public slots:
    void scrollbarPressed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    std::unique_ptr<QPropertyAnimation> m_scrollAnimation;
};
