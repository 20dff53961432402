#pragma once
// A settings page for recording video from a camera beside the sound. It is its form only: no
// control is filled, read or connected and it edits no setting; the settings sheet does not
// include it. GUI thread only.

#include "dialogs/settings/OptionsPage.h"

class FontStyleComboBox;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace Ui {

struct VideoSettingsPage
{
    void setupUi(QWidget* page);

    QGroupBox* m_videoGroupControl = nullptr;
    QLabel* label_3 = nullptr;
    QRadioButton* m_recordVideoButton = nullptr;
    QRadioButton* m_camPreviewOnlyButton = nullptr;
    QLabel* m_videoInputLabel = nullptr;
    QComboBox* m_videoInputDeviceControl = nullptr;
    QLabel* m_videoResolutionLabel = nullptr;
    FontStyleComboBox* m_videoResolutionControl = nullptr;
    QPushButton* m_webcamSettingsButton = nullptr;
    QCheckBox* m_portraitOrientationButton = nullptr;
    QCheckBox* m_showFPSButton = nullptr;
};

} // namespace Ui

class VideoSettingsPage : public OptionsPage, public Ui::VideoSettingsPage
{
    Q_OBJECT

public:
    explicit VideoSettingsPage(QWidget* parent = nullptr);

    void updateFromSettings() override {}
    void OnOK() override {}

public slots:
    void OnCancel() {}
};
