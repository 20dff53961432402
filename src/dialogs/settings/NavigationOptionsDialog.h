#pragma once
// The "Pointer & Selection" page: whether a plain click may change the selection, whether the
// crosshair and its cursor lines follow the mouse on every view, the hover spectrum and whether
// the long-term average spectrum follows the selection; and, for information, the keys that
// change a click. Edits eight flags of the application options directly. GUI thread only.

#include "dialogs/settings/OptionsPage.h"

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;

namespace Ui {

struct NavigationOptionsForm
{
    void setupUi(QWidget* page);

    QFrame* frame = nullptr;
    QLabel* m_titleLabel = nullptr;
    QGroupBox* pointerModeGroupBox = nullptr;
    QCheckBox* m_lockSelection = nullptr;
    QLabel* m_lockSelectionLabel = nullptr;
    QCheckBox* m_showCrosshair = nullptr;
    QLabel* m_enableCrosshairLabel = nullptr;
    QCheckBox* m_showTimeCursorLine = nullptr;
    QCheckBox* m_showFrequencyCursorLine = nullptr;
    QCheckBox* m_showIntensityCursorLine = nullptr;
    QCheckBox* m_showTimeRangeOnCrosshair = nullptr;
    QCheckBox* m_enableHover = nullptr;
    QLabel* m_enableHoverLabel = nullptr;
    QGroupBox* m_LTASgroupBox = nullptr;
    QCheckBox* m_syncLTASwithSelection = nullptr;
    QGroupBox* KeyModifiersGroupBox = nullptr;
    QLabel* m_controlKeyLabel = nullptr;
    QLabel* m_modifierHelpLabel = nullptr;
};

} // namespace Ui

class NavigationOptionsDialog : public OptionsPage, public Ui::NavigationOptionsForm
{
    Q_OBJECT

public:
    explicit NavigationOptionsDialog(QWidget* parent);

    // Sets the eight boxes from the options with their signals blocked: no dependency handler
    // runs and nothing is marked modified.
    void updateFromSettings() override;
    // Writes the eight boxes into the options, modified or not, and lets the main window refresh
    // its commands.
    void OnOK() override;

private:
    // Checks or unchecks a box without running its handler.
    static void setQuietly(QCheckBox* box, bool checked);
};
