#pragma once
// The main window's dock panels on its right side: the statistics panel, the vowel chart and the
// list of files and markers, created once and tabbed together on a first run (a saved window
// state places them otherwise), plus an optional untitled placeholder dock that keeps a strip of
// the status bar free. The statistics panel's visibility decides, 25 ms after it last changed,
// whether the recordings compute their short-term spectrum. The vowel-chart dock is there without
// its chart; tool windows this program does not carry yet have their view commands disabled.
// GUI thread only.

#include <QDockWidget>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include "options/VowelChartData.h"

#include <memory>
#include <vector>

class AnalysisViewFrame;
class AnalysisViewHost;
class EngineAnalysisSources;
class EngineMarkerPanelHost;
class EngineVowelChartHost;
class IPAChartViewFrame;
class MainWindowBase;
class MarkerView;
class QAction;

// A dock without title whose width the status bar mirrors with a strip of its own.
class PlaceholderWidget : public QDockWidget
{
    Q_OBJECT
public:
    explicit PlaceholderWidget(QWidget* parent);
    // The status-bar strip that follows this dock's width (not owned).
    void setStrip(QWidget* strip);
    QWidget* strip() const { return m_strip.data(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyWidth();

    QPointer<QWidget> m_strip;
};

class WindowDocks : public QObject
{
    Q_OBJECT
public:
    // The window outlives this object; the docks it makes are the window's children.
    explicit WindowDocks(MainWindowBase* window);
    // Deletes the docks first: they use the hosts this object owns.
    ~WindowDocks() override;

    // Makes the docks, once; later calls do nothing.
    void createDocks();
    // Closes (hides) every dock among the descendants of parent.
    static void closeAllDocks(QObject* parent);

    // Shows a hidden dock (raised in its tab group) or hides a shown one.
    static void toggleDock(QDockWidget* dock);
    // Checkable and checked while the dock exists and is visible.
    static void updateDockAction(QAction* action, QDockWidget* dock);

    AnalysisViewFrame* analysisPanel() const;
    MarkerView* markerListPanel() const;
    IPAChartViewFrame* vowelChartPanel() const;
    PlaceholderWidget* placeholderDock() const { return m_placeholderDock.data(); }
    EngineMarkerPanelHost* markerHost() const { return m_markerHost.get(); }
    AnalysisViewHost* analysisHost() const { return m_analysisHost.get(); }

    // The spectrum decision of the last timer run: -1 before the first, else 0 or 1.
    int lastSpectrumDecision() const { return m_lastSpectrumDecision; }
    QTimer& spectrumTimer() { return m_spectrumTimer; }

public slots:
    void onDockWidgetVisibilityChanged();

private:
    void applySpectrumDecision();

    MainWindowBase* m_window;
    std::unique_ptr<EngineAnalysisSources> m_analysisSources;
    std::unique_ptr<AnalysisViewHost> m_analysisHost;
    std::unique_ptr<EngineMarkerPanelHost> m_markerHost;
    std::unique_ptr<EngineVowelChartHost> m_vowelHost;
    // Vowel sets for a window made without the program's objects.
    IPAChartSchemaManager m_ownVowelSets;
    QPointer<AnalysisViewFrame> m_analysisPanel;
    QPointer<IPAChartViewFrame> m_vowelChartPanel;
    QPointer<MarkerView> m_markerListPanel;
    QPointer<PlaceholderWidget> m_placeholderDock;
    QTimer m_spectrumTimer;
    int m_lastSpectrumDecision = -1;
    bool m_created = false;
};
