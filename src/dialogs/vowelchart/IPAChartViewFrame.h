#pragma once
// The "Vowel Chart" dock on the right of the main window. The saved window state finds it by its
// object name. It carries the dock itself (place, title, visibility) and no chart yet: the vowel
// chart view, its profile controls and its editing modes are not part of this program so far,
// so the dock holds no content widget. GUI thread only.

#include <QDockWidget>

class IPAChartViewFrame : public QDockWidget
{
    Q_OBJECT
public:
    explicit IPAChartViewFrame(QWidget* parent = nullptr);
};
