#include "dialogs/settings/VideoSettingsPage.h"

#include "widgets/FontStyleComboBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

void Ui::VideoSettingsPage::setupUi(QWidget* page)
{
    auto tr = [](const char* text) { return QCoreApplication::translate("VideoSettingsPage", text); };
    page->setObjectName(QStringLiteral("VideoSettingsPage"));
    page->setWindowTitle(tr("Form"));
    page->resize(400, 300);
    auto* outer = new QVBoxLayout(page);
    m_videoGroupControl = new QGroupBox(tr("Video"), page);
    m_videoGroupControl->setObjectName(QStringLiteral("m_videoGroupControl"));
    outer->addWidget(m_videoGroupControl);

    auto* grid = new QGridLayout(m_videoGroupControl);
    grid->setSpacing(6);
    grid->setContentsMargins(8, 2, 8, 2);
    grid->setColumnStretch(1, 1);

    label_3 = new QLabel(tr("Recording:"), m_videoGroupControl);
    grid->addWidget(label_3, 0, 0);
    auto* modes = new QHBoxLayout;
    modes->setSpacing(12);
    m_recordVideoButton = new QRadioButton(tr("Record video"), m_videoGroupControl);
    m_recordVideoButton->setObjectName(QStringLiteral("m_recordVideoButton"));
    m_camPreviewOnlyButton = new QRadioButton(tr("Camera preview only"), m_videoGroupControl);
    m_camPreviewOnlyButton->setObjectName(QStringLiteral("m_camPreviewOnlyButton"));
    modes->addWidget(m_recordVideoButton);
    modes->addWidget(m_camPreviewOnlyButton);
    grid->addLayout(modes, 0, 1);

    m_videoInputLabel = new QLabel(tr("Video Input Device:"), m_videoGroupControl);
    m_videoInputLabel->setObjectName(QStringLiteral("m_videoInputLabel"));
    m_videoInputDeviceControl = new QComboBox(m_videoGroupControl);
    m_videoInputDeviceControl->setObjectName(QStringLiteral("m_videoInputDeviceControl"));
    m_videoInputDeviceControl->setToolTip(QString());
    grid->addWidget(m_videoInputLabel, 1, 0);
    grid->addWidget(m_videoInputDeviceControl, 1, 1);

    m_videoResolutionLabel = new QLabel(tr("Resolution:"), m_videoGroupControl);
    m_videoResolutionLabel->setObjectName(QStringLiteral("m_videoResolutionLabel"));
    m_videoResolutionControl = new FontStyleComboBox(m_videoGroupControl);
    m_videoResolutionControl->setObjectName(QStringLiteral("m_videoResolutionControl"));
    m_videoResolutionControl->setToolTip(QString());
    grid->addWidget(m_videoResolutionLabel, 2, 0);
    grid->addWidget(m_videoResolutionControl, 2, 1);

    auto* camera = new QHBoxLayout;
    m_webcamSettingsButton = new QPushButton(tr("Webcam Settings..."), m_videoGroupControl);
    m_webcamSettingsButton->setObjectName(QStringLiteral("m_webcamSettingsButton"));
    m_webcamSettingsButton->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    m_portraitOrientationButton = new QCheckBox(tr("Portrait Orientation"), m_videoGroupControl);
    m_portraitOrientationButton->setObjectName(QStringLiteral("m_portraitOrientationButton"));
    camera->addWidget(m_webcamSettingsButton);
    camera->addWidget(m_portraitOrientationButton);
    grid->addLayout(camera, 3, 1);

    m_showFPSButton = new QCheckBox(tr("Show effective recording speed (Frames per Second)"), m_videoGroupControl);
    m_showFPSButton->setObjectName(QStringLiteral("m_showFPSButton"));
    grid->addWidget(m_showFPSButton, 4, 1);
}

VideoSettingsPage::VideoSettingsPage(QWidget* parent) : OptionsPage(parent)
{
    setupUi(this);
    clearModified();
}
