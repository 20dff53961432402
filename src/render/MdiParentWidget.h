#pragma once
// The main window's central widget: a placeholder over which the single OpenGL window sits, and
// one tab bar per pane group. Tabs can be clicked, closed, reordered and dragged to the other
// group's bar or onto the other group's area, which moves the document between the groups.
// GUI thread only.

#include "render/MdiPaneManager.h"

#include <QBasicTimer>
#include <QPointer>
#include <QTabBar>
#include <QVBoxLayout>
#include <QWidget>

#include <array>
#include <cstdint>

class QWindow;

namespace Options {
class WindowLayout;
}

namespace render {
class DocumentAreaHost;
}

// A document tab bar; `active` marks the bar of the active group (the style draws the close
// button of an inactive bar's current tab unselected). The wheel does not switch tabs.
class MyTabBar : public QTabBar
{
    Q_OBJECT

public:
    using QTabBar::QTabBar;
    bool active = false;

protected:
    void wheelEvent(QWheelEvent* event) override;
};

// The area the OpenGL window is placed over; the window follows its geometry.
class MdiChildWidget : public QWidget
{
    Q_OBJECT

public:
    explicit MdiChildWidget(QWidget* reference, QWidget* parent = nullptr);
    void setWindow(QWindow* window);
    void setShown(bool shown);
    void syncGeometry();
    void refresh();

    bool shown = false;
    QPointer<QWidget> reference;
    QPointer<QWindow> window;
    QBasicTimer resizeTimer;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
};

// Holds both bars side by side under their groups and continues the groups' separator.
class HTabPaneContainer : public QWidget
{
    Q_OBJECT

public:
    HTabPaneContainer(MdiPaneManager* paneManager, MyTabBar* firstBar, MyTabBar* secondBar);
    ~HTabPaneContainer() override;
    void setActive(bool active);
    void placeBars();

    MdiPaneManager* paneManager;
    MyTabBar* firstBar;
    MyTabBar* secondBar;
    bool active = false;
    double firstWidth = 0.0;
    double secondLeft = 0.0;
    double secondWidth = 0.0;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class MdiParentWidget : public QWidget, public MdiPaneManager::TabUI
{
    Q_OBJECT

public:
    MdiParentWidget(MdiPaneManager* paneManager, Options::WindowLayout* layoutOptions, QWidget* parent = nullptr);
    ~MdiParentWidget() override;

    int tabCount(int bar) const override;
    int tabPaneId(int bar, int tab) const override;
    void rebuildTabs(bool force);
    void setTilingModeCommand(int mode);
    void moveActiveTabToOtherGroup();
    void setTabBarsHidden(bool hidden);
    void updateContainerGeometry();
    // The main window's document context menu; none by default.
    void setDocumentAreaHost(render::DocumentAreaHost* host) { documentAreaHost = host; }

    int32_t draggingId = -1;
    MyTabBar* dragBar = nullptr;
    bool activating = false;
    Options::WindowLayout* layoutOptions;
    MdiPaneManager* paneManager;
    MyTabBar firstBar;
    MyTabBar secondBar;
    std::array<MyTabBar*, 2> bars;
    MdiChildWidget view;
    QVBoxLayout layout;
    HTabPaneContainer container;

signals:
    void activateFileSession(int fileSessionId);
    void requestFileSessionClose(int fileSessionId);
    void tabOrderChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int barIndex(const QObject* bar) const;
    void onTabClicked(MyTabBar* bar, int index);
    void onCloseRequested(MyTabBar* bar, int index);
    void onTabMoved();
    void onContextMenu(const QPoint& position);
    void updateActiveFlags();
    void moveDraggedTab();
    bool dropTargetsOtherGroup(const QPointF& globalPosition) const;
    bool overBar(const MyTabBar* bar, const QPointF& globalPosition) const;
    void clearDrag();

    render::DocumentAreaHost* documentAreaHost = nullptr;
};
