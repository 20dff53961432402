#pragma once
// A key-sequence field for shortcuts: Enter after the typed keys ends the recording instead of
// becoming one more key of a chord, and Escape ends it with the shortcut as it was before. Enter
// or Escape alone end the editing and assign nothing: a bare Enter or Escape is never meant as a
// command's key.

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
        const bool escape = event->key() == Qt::Key_Escape;
        const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
        if ((enter || escape) && modifiers == Qt::NoModifier) {
            // Escape drops what was typed so far; Enter keeps it.
            const QKeySequence kept = typing && escape ? before : keySequence();
            typing = false;
            // Setting the keys ends a recording; the same keys again send no change signal.
            setKeySequence(kept);
            event->accept();
            emit editingFinished();
            return;
        }
        if (!typing)
            before = keySequence();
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
    QKeySequence before;
};
