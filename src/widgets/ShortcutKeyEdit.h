#pragma once
// A key-sequence field for shortcuts: Enter after the typed keys ends the recording instead of
// becoming one more key of a chord. Enter as the first key is recorded like any other key.

#include <QFocusEvent>
#include <QKeyEvent>
#include <QKeySequenceEdit>
#include <QTimerEvent>

class ShortcutKeyEdit : public QKeySequenceEdit
{
public:
    using QKeySequenceEdit::QKeySequenceEdit;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
        if (enter && modifiers == Qt::NoModifier && typing) {
            typing = false;
            // Setting the same keys again ends the recording without a change signal.
            setKeySequence(keySequence());
            event->accept();
            emit editingFinished();
            return;
        }
        QKeySequenceEdit::keyPressEvent(event);
        typing = true;
    }
    void timerEvent(QTimerEvent* event) override
    {
        // The pause after the last key ends the recording.
        QKeySequenceEdit::timerEvent(event);
        typing = false;
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        typing = false;
        QKeySequenceEdit::focusOutEvent(event);
    }

private:
    bool typing = false;
};
