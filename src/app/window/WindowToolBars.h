#pragma once
// The main window's toolbars, built from the current toolbar layout: one toolbar per non-empty
// row, each item a command's action, the undo or redo button with its list of steps, a control
// without action (volume and colour-map sliders, slider count, channel display, profile selector,
// frequency-scale boxes), a separator (never two in a row) or a spacer. A rebuild throws away the toolbars and controls of the last one. Icon sizes follow
// the option "toolbarIconSize" and the screen's DPI. GUI thread only.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QProxyStyle>
#include <QString>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

class FontStyleComboBox;
class MainWindowBase;
class NumericEditWidget;
class QAction;
class QIcon;
class QScreen;
class QSlider;
class QToolBar;
class QWidget;
class SettingsSchema;
class SliderData;
class ToolbarControls;
class ToolbarTable;
class UndoRedoMenu;

// Tool buttons with a drop-down menu: the pixmap moved in from the left and the arrow widened.
class ToolbuttonProxyStyle : public QProxyStyle
{
    Q_OBJECT
public:
    ToolbuttonProxyStyle();
    void drawItemPixmap(QPainter* painter, const QRect& rectangle, int alignment, const QPixmap& pixmap) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};

class WindowToolBars : public QObject
{
    Q_OBJECT
public:
    // The window and the controls outlive this object.
    WindowToolBars(MainWindowBase* window, ToolbarControls* controls);
    ~WindowToolBars() override;

    // Throws away the last build and builds the toolbars of the current layout.
    void createToolBars();
    // The layout to build: the process-wide current one, or the current toolbar profile's while
    // nothing has been copied into it.
    static const ToolbarTable* currentLayout();
    // Side of toolbar icons for an option value: 21 logical pixels scaled to the screen, times
    // 0.5, 0.75, 1, 1.5 or 2 (option 0, 1, other, 3, 4), rounded half away from zero.
    static int toolbarIconSize(int option);
    int toolbarIconSize() const;
    // Title and icon of a toolbar item without an action, for the customisation dialog; false
    // (both untouched) for every other number.
    static bool toolbarItemInfo(int number, QString& title, QIcon& icon);
    // Rebuilds the toolbars whenever the DPI of widget's screen changes (one connection each);
    // when the widget's window moves to another screen, that screen is watched and the toolbars
    // are rebuilt for it.
    void watchScreenDpi(QWidget* widget);

    // The update pass's refreshes of the controls built here: the slider count and its enabled
    // state, and the undo and redo buttons with the step lists of the active recording. Nothing
    // for a control the layout left out; values are set without signals.
    void refreshNumSliders();
    // The overtone sliders the window works on: the active recording's, else the engine's default
    // set; null without a running engine.
    static SliderData* currentSliderData();
    void refreshUndoRedo();

    const QList<QPointer<QToolBar>>& toolBars() const { return m_toolBars; }
    QPointer<FontStyleComboBox> profileCombo;
    // The profile selector's row names from its last fill (row r is entry r - 1).
    std::vector<std::wstring> profileNames;
    // How a chosen profile reaches the live settings: the application's own apply by default.
    std::function<void(const SettingsSchema&)> applyProfile;
    QPointer<QWidget> profileSpacer;
    QPointer<FontStyleComboBox> noteMinBox;
    QPointer<FontStyleComboBox> noteMaxBox;
    QPointer<NumericEditWidget> scaleMinEdit;
    QPointer<NumericEditWidget> scaleMaxEdit;
    std::vector<QPointer<QWidget>> toolbarSpacers;
    QPointer<NumericEditWidget> numSlidersEdit;
    // The undo and redo buttons: own actions whose drop-down lists the steps.
    QPointer<QAction> undoToolAction;
    QPointer<QAction> redoToolAction;
    QPointer<UndoRedoMenu> undoMenu;
    QPointer<UndoRedoMenu> redoMenu;

    // Refills the profile selector from the settings profiles and keeps its row (the header row
    // when it had none).
    void OnUpdateSelectProfile();

    // Ends the tip that a profile was applied, every 2 s while started; its handler stops it.
    QTimer profileTipTimer;
    bool profileTipShown() const { return m_profileTipShown; }
    // The text of the last tip shown.
    const QString& profileTipText() const { return m_profileTipText; }

public slots:
    // The selector's user activation: a profile row applies that profile and stays shown; "Manage
    // Profiles" runs the manage command and shows the header row again; a header does nothing.
    void OnSelectProfile();
    // The slider-count edit: the fixed slider set of the current slider data gets that many
    // sliders (truncated); a temporal set in use is switched to the fixed one first.
    void commitChangeNumSliders(double value);
    // Under the profile selector: "The profile '<name>' was applied.", for 2 s or until the next
    // mouse press anywhere.
    void OnProfileAppliedShowTip();
    // Hides that tip and shows the selector's header row again.
    void OnProfileAppliedTimeout();
    // Takes the new screen's scales: toolbars rebuilt, the drawing window's pixel ratio renewed
    // (screenChanged), an engine update.
    void handleScreenChange();

signals:
    // A button or a list entry asks for this many steps back (forward) in the active recording.
    void undoRequested(int steps);
    void redoRequested(int steps);
    // After a rebuild for a changed screen or DPI, before the engine update.
    void screenChanged();

private:
    void disposeControls();
    void addItems(QToolBar* toolbar, const std::vector<int>& items, int controlWidth);
    bool addCommandAction(QToolBar* toolbar, int command);
    void addToolbarSlider(QToolBar* toolbar, QSlider* slider, const QIcon& icon, int width);
    void applyToolButtonStyle(QToolBar* toolbar, QAction* action);
    void applyScaleControlRule(QToolBar* toolbar);
    void addUndoRedoItem(QToolBar* toolbar, bool redo);

private slots:
    void handleWindowScreenChange();

private:

    MainWindowBase* m_window;
    ToolbarControls* m_controls;
    QList<QPointer<QToolBar>> m_toolBars;
    QList<QPointer<QWidget>> m_sliderItems;
    QPointer<QWidget> m_watched;
    QString m_profileTipText;
    bool m_profileTipShown = false;
};
