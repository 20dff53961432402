#pragma once
// The "Recording" page of the settings window: a heading and one tab, "Audio", holding the
// recording settings page. Change tracking, reloads, applies and the check before the window
// closes reach the hosted page; the current tab is remembered in "activeRecordingSettingsTab".
// GUI thread only.

#include "dialogs/settings/OptionsPage.h"

class DeviceOptionsDialogListener;
class DeviceOptionsDialogParent;
class RecordingSettingsDialog;
class QLabel;
class QTabWidget;

namespace Ui {

struct RecordingSettingsParent
{
    void setupUi(QWidget* page);

    QLabel* m_titleLabel = nullptr;
    QTabWidget* m_tabWidget = nullptr;
};

} // namespace Ui

class RecordingSettingsParent : public OptionsPage, public Ui::RecordingSettingsParent
{
    Q_OBJECT

public:
    explicit RecordingSettingsParent(DeviceOptionsDialogParent* parent);
    ~RecordingSettingsParent() override;

    void setChangeTracking(bool on) override;
    void updateFromSettings() override;
    void OnOK() override;
    bool OnKillActive() override;

    // The sheet registers the hosted page as a device page.
    DeviceOptionsDialogListener* deviceOptionsListener() const;

    RecordingSettingsDialog* recordingPage = nullptr;
};
