#pragma once
// Synthetic pointer events delivered to a pane through its event filters (its controller).

#include <QCoreApplication>
#include <QMouseEvent>
#include <QObject>
#include <QWheelEvent>

namespace ViewFakes {

inline void sendMouse(QObject* target, QEvent::Type type, QPoint position, Qt::KeyboardModifiers modifiers = {})
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const QPointF at(position);
    QMouseEvent event(type, at, at, button, held, modifiers);
    QCoreApplication::sendEvent(target, &event);
}

inline void press(QObject* target, QPoint p, Qt::KeyboardModifiers m = {})
{
    sendMouse(target, QEvent::MouseButtonPress, p, m);
}

inline void move(QObject* target, QPoint p, Qt::KeyboardModifiers m = {})
{
    sendMouse(target, QEvent::MouseMove, p, m);
}

inline void release(QObject* target, QPoint p, Qt::KeyboardModifiers m = {})
{
    sendMouse(target, QEvent::MouseButtonRelease, p, m);
}

inline void wheel(QObject* target, QPoint p, int delta, Qt::KeyboardModifiers m = {})
{
    const QPointF at(p);
    QWheelEvent event(at, at, QPoint(), QPoint(0, delta), Qt::NoButton, m, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(target, &event);
}

} // namespace ViewFakes
