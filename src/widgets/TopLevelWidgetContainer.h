#pragma once
// A frameless tool window that holds one widget at its own size, so that an ordinary widget can
// float above an OpenGL window (which draws over any child widget). It never takes the keyboard
// focus. GUI thread only.

#include <QPointer>
#include <QWidget>

class TopLevelWidgetContainer : public QWidget
{
public:
    explicit TopLevelWidgetContainer(QWidget* parent);

    // The container becomes the widget's parent.
    void setWidget(QWidget* widget);
    QWidget* widget() const { return contained; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<QWidget> contained;
};
