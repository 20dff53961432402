#include "widgets/AutoscrollTextBrowser.h"

#include <QScrollBar>

AutoscrollTextBrowser::AutoscrollTextBrowser(QWidget* parent)
    : QTextBrowser(parent)
    , m_scrollAnimation(std::make_unique<QPropertyAnimation>())
{
    connect(verticalScrollBar(), &QScrollBar::sliderPressed, this, &AutoscrollTextBrowser::scrollbarPressed);
    m_scrollAnimation->setTargetObject(verticalScrollBar());
    m_scrollAnimation->setPropertyName("value");
    m_scrollAnimation->setStartValue(0);
    m_scrollAnimation->setEndValue(ScrollEndValue);
    m_scrollAnimation->setDuration(ScrollDurationMs);
    // Once stopped, by the user or at its end, the scrolling never starts again; only this one
    // shot starts it.
    startTimer.setSingleShot(true);
    startTimer.setInterval(StartDelayMs);
    connect(&startTimer, &QTimer::timeout, m_scrollAnimation.get(), [this] { m_scrollAnimation->start(); });
    startTimer.start();
}

AutoscrollTextBrowser::~AutoscrollTextBrowser()
{
    startTimer.stop();
    m_scrollAnimation->stop();
}

void AutoscrollTextBrowser::scrollbarPressed()
{
    m_scrollAnimation->stop();
}

void AutoscrollTextBrowser::mousePressEvent(QMouseEvent* event)
{
    m_scrollAnimation->stop();
    QTextBrowser::mousePressEvent(event);
}

void AutoscrollTextBrowser::wheelEvent(QWheelEvent* event)
{
    m_scrollAnimation->stop();
    QTextEdit::wheelEvent(event);
}
