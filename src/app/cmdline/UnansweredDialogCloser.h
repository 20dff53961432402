#pragma once
// Closes a modal dialog that nobody has used for a while. The crash report is shown by a process
// of its own, often while nobody is at the screen (the crashed run was left alone, or its session
// is ending): it must not keep that process, and its instance, alive for good.

#include <QObject>
#include <QTimer>

class QDialog;
class QEvent;

class UnansweredDialogCloser : public QObject
{
public:
    // Watches the user's input to the application from now on: limitMs after the last key press,
    // mouse button, wheel turn or touch (or after construction, without any) the dialog, and any
    // modal dialog opened over it, is rejected. GUI thread; lives while the dialog runs.
    UnansweredDialogCloser(QDialog& dialog, int limitMs);
    ~UnansweredDialogCloser() override;

    // Whether the dialog was closed because nobody answered it.
    bool closedUnanswered() const { return m_closedUnanswered; }
    // Time left until the dialog is closed.
    int remainingMs() const { return m_timer.remainingTime(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void closeUnanswered();

    QDialog& m_dialog;
    QTimer m_timer;
    bool m_closedUnanswered = false;
};
