#pragma once
// The main window's status bar: read-outs of the position under the pointer in the analysis
// views (time, frequency, note, intensity, each a caption and a value), a spinning sign while
// pitch tracks are recomputed, and the status tips of actions and controls on its left. It
// exists only once the window layout shows it (built the first time, then only shown and
// hidden); while this object lives it is the views' status-bar host. GUI thread only.

#include "views/StatusbarHost.h"

#include "widgets/Indicators.h"

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QStatusBar>
#include <QStringList>

#include <array>

class PlaceholderWidget;
class QMainWindow;
namespace Options {
class WindowLayout;
}

class WindowStatusBar : public QObject, public StatusbarHost
{
    Q_OBJECT
public:
    // The window and the layout outlive this object; the layout's status-bar bit says whether
    // the bar is shown. Installs itself as the status-bar host and filters the window's status
    // tips.
    WindowStatusBar(QMainWindow* window, Options::WindowLayout* layout);
    ~WindowStatusBar() override;

    // Nothing unless the bar is to be shown; shows the bar, building it the first time.
    void createStatusBar();
    void hideStatusBar();
    // The status-bar command: flips the layout's status-bar bit and shows or hides the bar.
    void toggleStatusBar();
    bool statusBarWanted() const;
    // The placeholder dock whose width a strip of the bar mirrors; set before the bar is built.
    void setPlaceholderDock(PlaceholderWidget* dock);

    // Empties the read-outs (the time only with includeTime) while the bar is shown.
    void clearStatus(bool includeTime);
    // Re-reads the read-outs from the view under the pointer while a recording is open.
    void updateStatus(const StatusbarSource* source);
    // StatusbarHost: a null source empties every read-out.
    void showStatusFrom(const StatusbarSource* source) override;

    // Nested pitch recomputations; an end without a beginning leaves the count at 0.
    void beginBusyIndicator();
    void endBusyIndicator();
    int busyCount() const { return m_busyCount; }

    QStatusBar* statusBarWidget() const { return m_statusBarWidget.data(); }
    QLabel* valueLabel(int index) const { return m_values[std::size_t(index)].data(); }
    QLabel* captionLabel(int index) const { return m_captions[std::size_t(index)].data(); }
    BusyIndicator* busyIndicator() const { return m_busyIndicator.data(); }
    QWidget* placeholderStrip() const { return m_placeholderStrip.data(); }

    // Read-out order of the labels.
    enum Readout { Time = 0, Frequency = 1, Note = 2, Intensity = 3 };

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildStatusBar();
    bool exists() const { return m_statusBarWidget != nullptr; }

    QMainWindow* m_window;
    Options::WindowLayout* m_layout;
    QPointer<QStatusBar> m_statusBarWidget;
    std::array<QPointer<QLabel>, 4> m_values;
    std::array<QPointer<QLabel>, 4> m_captions;
    QStringList m_statusCaptions;
    std::array<int, 4> m_valueWidths{};
    QPointer<BusyIndicator> m_busyIndicator;
    int m_busyCount = 0;
    QPointer<QWidget> m_placeholderStrip;
    QPointer<PlaceholderWidget> m_placeholderDock;
};
