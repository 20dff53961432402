#pragma once
// The zoom-in and zoom-out actions zoom around the mouse position when their hotkey is pressed
// and around the centre when their button or menu entry is clicked: this filter turns the
// actions' shortcut events into the zoom-at-pointer commands and lets every other event pass.
// GUI thread only.

#include <QObject>
#include <QPointer>

#include <functional>

class QAction;

class ZoomActionProxy : public QObject
{
    Q_OBJECT
public:
    ZoomActionProxy(std::function<void()> zoomInAtPointer, std::function<void()> zoomOutAtPointer,
                    QObject* parent = nullptr);

    // Filters the two actions (either may be null).
    void install(QAction* zoomIn, QAction* zoomOut);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> zoomInAtPointer;
    std::function<void()> zoomOutAtPointer;
    QPointer<QAction> zoomInAction;
    QPointer<QAction> zoomOutAction;
};
