#pragma once
// The control strip above the vowel chart: the vowel-set combo box, the set's editing controls
// (shown only while vowels are being edited) and a small toolbar with the chart's commands from
// the main window. The dock that owns it reads the combo, the buttons and the check box directly.
// GUI thread only.

#include "options/CommandIds.h"

#include <QPointer>
#include <QToolBar>
#include <QWidget>

#include <vector>

class FontStyleComboBox;
class QAction;
class QCheckBox;
class QFrame;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

// What the panel needs of the main window. The application implements it; tests hand in their own.
class VowelChartPanelHost
{
public:
    virtual ~VowelChartPanelHost() = default;
    // GUI thread. The main window's action of a command; null when it has none. The action stays
    // the main window's.
    virtual QAction* actionById(Commands::Id command) = 0;
    // GUI thread. Toolbar icon edge in pixels.
    virtual int toolbarIconSize() const = 0;
    // GUI thread. Runs the enabled and checked updates of these commands' actions.
    virtual void updateActionStates(const std::vector<Commands::Id>& commands) = 0;
};

class VowelChartPanel : public QWidget
{
    Q_OBJECT
public:
    // host: not owned, outlives the panel; null leaves the toolbar empty.
    VowelChartPanel(QWidget* parent, VowelChartPanelHost* host);

    // Shows or hides the set's editing controls; the panel's height follows.
    void showProfileControls(bool visible);
    QToolBar* toolbar() const { return m_toolbar; }

    QVBoxLayout* m_mainLayout = nullptr;
    FontStyleComboBox* m_schemeList = nullptr;
    QWidget* m_profileWidget = nullptr;
    QHBoxLayout* m_layoutProfile1 = nullptr;
    QPushButton* m_saveSchemeButton = nullptr;
    QPushButton* m_deleteSchemeButton = nullptr;
    QHBoxLayout* m_layoutProfile2 = nullptr;
    QCheckBox* m_isReadOnlyCheckBox = nullptr;
    QFrame* m_profileLine = nullptr;
    QHBoxLayout* m_horizontalLayout_toolbar = nullptr;

public slots:
    // The chart's pointer changed what the vowel-chart commands may do.
    void onToolbarStatusChanged();

private:
    void fixHeight();

    VowelChartPanelHost* host;
    QPointer<QToolBar> m_toolbar;
};
