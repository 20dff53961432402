#pragma once
// The "Advanced Settings" page: hosts the advanced-settings list, marks itself modified on every
// edit, applies the list half a second later, remembers the list's open groups and refreshes the
// entries that device changes and other pages can alter. GUI thread only.

#include "dialogs/settings/DeviceOptionsDialog.h"
#include "dialogs/settings/OptionsPage.h"
#include "widgets/propertygrid/CustomizeUIPropertyCtrl.h"

class CustomizeOtherOptionsCtrl;
class QFrame;
class QLabel;

namespace Ui {

struct CustomizeOtherDialog
{
    void setupUi(QWidget* page);

    QFrame* frame = nullptr;
    QLabel* m_titleLabel = nullptr;
    CustomizeOtherOptionsCtrl* m_propertyControl = nullptr;
};

} // namespace Ui

class CustomizeOtherDialog : public OptionsPage,
                             public CustomizeUIPropertyCtrl::Client,
                             public Ui::CustomizeOtherDialog,
                             public DeviceOptionsDialogListener
{
    Q_OBJECT

public:
    explicit CustomizeOtherDialog(QWidget* parent);
    ~CustomizeOtherDialog() override;

    // Re-reads the entries that can change outside the page (change tracking is off meanwhile).
    void updateFromSettings() override;
    // Applies the list when modified, then remembers its open groups.
    void OnOK() override;

    // CustomizeUIPropertyCtrl::Client
    void OnPropertyChanged(QtProperty* property, const QVariant& value) override;

    // DeviceOptionsDialogListener: a device change may have changed the driver switch.
    void onPreliminaryChangeDeviceNumber() override;

public slots:
    // Scrolls the list to the vowel-chart options once the event loop runs again.
    void scrollToVowelChartOptions();
};
