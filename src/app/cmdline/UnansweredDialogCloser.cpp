#include "app/cmdline/UnansweredDialogCloser.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>

UnansweredDialogCloser::UnansweredDialogCloser(QDialog& dialog, int limitMs) : m_dialog(dialog)
{
    m_timer.setSingleShot(true);
    // A long coarse timer is rounded to whole seconds; the limit is kept as given.
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(limitMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { closeUnanswered(); });
    m_timer.start();
    qApp->installEventFilter(this);
}

UnansweredDialogCloser::~UnansweredDialogCloser()
{
    qApp->removeEventFilter(this);
}

bool UnansweredDialogCloser::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::InputMethod:
        if (!m_closedUnanswered)
            m_timer.start();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void UnansweredDialogCloser::closeUnanswered()
{
    m_closedUnanswered = true;
    // A question the dialog asked goes first; its own answer then closes nothing else.
    for (int guard = 0; guard < 16; ++guard) {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!modal || modal == &m_dialog)
            break;
        modal->reject();
        if (QApplication::activeModalWidget() == modal)
            break;
    }
    m_dialog.reject();
}
