#pragma once
// The "Audio" tab of the "Recording" settings page: input device, first channel of a
// multi-channel device, input volume with a live meter, format of new recordings, the display
// format of the open recording and the folder that receives recorded data with the recording time
// left there. The page writes the engine's own device options: device, ASIO, volume and display
// format act at once, the format of new recordings and the folder when the page is applied.
// GUI thread only.

#include "dialogs/settings/DeviceOptionsDialog.h"
#include "dialogs/settings/OptionsPage.h"
#include "engine/store/audio/AudioFormat.h"
#include "engine/control/facade/EngineListeners.h"
#include "engine/control/facade/MainAppWindow.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class DeviceOptionsManager;
class FontStyleComboBox;
class LevelMeterSlider;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The texts of the channel formats, display formats, channel counts and sample sizes, indexed by
// the numeric values of the format fields. The file-format dialog uses them as well.
class RecordingSettingsBase
{
public:
    void initNames();

    QStringList channelFormatNames;
    QStringList displayFormatNames;
    QStringList channelCountNames;
    QStringList bitDepthNames;
};

// Refills a combo without reaching its handlers: one item per value with the suffix, the item at
// index selected and the width fitted to the items.
void fillComboFromIntList(QComboBox* combo, const std::vector<int>& values, int index, const QString& suffix);
// The same for texts; the width stays.
void fillComboFromStringList(QComboBox* combo, const QStringList& texts, int index);

namespace Ui {

struct RecordingSettingsForm
{
    void setupUi(QWidget* page);

    QGroupBox* inputDeviceGroup = nullptr;
    QComboBox* m_inputSources = nullptr;
    QLabel* m_firstChannelLabel = nullptr;
    FontStyleComboBox* m_firstChannelSelector = nullptr;
    QLabel* m_recordingVolumeLabel = nullptr;
    LevelMeterSlider* m_inputVolumeSlider = nullptr;
    QCheckBox* m_enableASIO = nullptr;
    QCheckBox* m_enableSoftwarePlaythrough = nullptr;
    QLabel* m_samplingRateLabel = nullptr;
    QComboBox* m_inputSamplingRate = nullptr;
    FontStyleComboBox* m_channels = nullptr;
    QComboBox* m_inputBitDepth = nullptr;
    QLabel* m_currentSamplingRateLabel = nullptr;
    QComboBox* m_spacerCombo1 = nullptr;
    FontStyleComboBox* m_channelDisplay = nullptr;
    QLabel* m_currentSampleSizeLabel = nullptr;
    QComboBox* m_spacerCombo2 = nullptr;
    QLabel* m_tempFolderLabel = nullptr;
    QLabel* m_freeSpaceControl = nullptr;
    QLineEdit* m_tempFolderControl = nullptr;
    QPushButton* m_selectTempFolderButton = nullptr;
};

} // namespace Ui

class RecordingSettingsDialog : public OptionsPage,
                                public DeviceOptionsDialogListener,
                                public AppEngineListener,
                                public Ui::RecordingSettingsForm,
                                public RecordingSettingsBase,
                                public VolumeControlListener
{
    Q_OBJECT

public:
    explicit RecordingSettingsDialog(DeviceOptionsDialogParent* parent);
    ~RecordingSettingsDialog() override;

    void updateFromSettings() override;
    void OnOK() override;
    // Refuses to be left while the folder field names a folder that does not exist and the user
    // does not let it be created.
    bool OnKillActive() override;

    // DeviceOptionsDialogListener
    void onDeviceOptionsChanged() override;
    void onPreliminaryChangeDeviceNumber() override;
    // AppEngineListener
    void onActiveFileSessionChanged(FileSession* session) override;
    void onFileSessionLoaded(FileSession* session) override;
    // VolumeControlListener (the mixer's thread): the slider follows on the GUI thread.
    void inputVolumeChanged() override;
    void outputVolumeChanged() override {}

    void updateFormatControls();
    void updateFreeSpaceLabel();
    void updateFirstChannelSelector();
    void updateVolumeSlider();
    void showCurrentFormat();

    // The free bytes of a folder's volume; unset asks the file system. Tests put their own here.
    std::function<std::optional<std::uint64_t>(const std::wstring& folder)> freeSpaceSource;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fillInputSources();
    void selectInputSource();
    void fillChannelDisplay();
    void updateVolumeToolTip();
    void connectControls();
    // Puts the folder in force into the field without reaching its handlers.
    void showFolderInForce();

    DeviceOptionsDialogParent* sheet;
    DeviceOptionsManager* deviceOptions;
    AudioFormat currentFormat{};
};
