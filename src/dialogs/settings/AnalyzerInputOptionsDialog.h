#pragma once
// The "Analyzer Settings" page: transform sizes of spectrogram and spectrum, the spectrum's time
// window, window function and averaging, the LTAS overlap and pitch detection, each with what it
// means at the current sampling rate; and the named analysis profiles. The page edits a working
// copy that reaches the engine half a second after the last change. GUI thread only.

#include "dialogs/settings/DeviceOptionsDialog.h"
#include "dialogs/settings/OptionsPage.h"
#include "engine/control/facade/EngineListeners.h"
#include "foundation/SchemaManager.h"
#include "options/AnalyzerData.h"
#include "widgets/FontStyleComboBox.h"
#include "widgets/SchemaEditorBase.h"

#include <array>
#include <cstdint>
#include <vector>

class AdjustedComboBox;
class AdjustedPushButton2;
class DeviceOptionsManagerBase;
class NumericEditWidget;
class QAction;
class QCheckBox;
class QFrame;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QMenu;

using AnalyzerDataSchemaManager = SchemaManager<Options::AnalyzerData, IsCategorized, TranslateNames>;

namespace Ui {

struct AnalyzerInputOptionsForm
{
    void setupUi(QWidget* page);

    QFrame* frame = nullptr;
    QLabel* m_titleLabel = nullptr;
    QGroupBox* groupBox_spectral = nullptr;
    QGridLayout* gridLayout_spectral = nullptr;
    QLabel* label_4 = nullptr;
    QLabel* m_samplingRate = nullptr;
    QLabel* label_11 = nullptr;
    QComboBox* m_spacerCombo1 = nullptr;
    QLabel* label_3 = nullptr;
    FontStyleComboBox* m_frequencyResolution = nullptr;
    QLabel* m_pointsPerTransform = nullptr;
    QLabel* label_spectrum_resolution = nullptr;
    FontStyleComboBox* m_frequencyResolutionHD = nullptr;
    QLabel* m_pointsPerTransformHDCtrl = nullptr;
    QGridLayout* gridLayout_spectrumWindow = nullptr;
    QLabel* label_2 = nullptr;
    FontStyleComboBox* m_timeResolutionType = nullptr;
    NumericEditWidget* m_updatesPerSecondCtrl = nullptr;
    QLabel* m_samplesPerBufferCtrl = nullptr;
    QHBoxLayout* windowFunctionRow = nullptr;
    QLabel* m_wf_type = nullptr;
    FontStyleComboBox* m_windowFunction = nullptr;
    QHBoxLayout* averagingRow = nullptr;
    QLabel* m_avgSpectrumLeftLabel = nullptr;
    NumericEditWidget* m_avgSpectrumPitchDuration = nullptr;
    QLabel* m_ltasResolutionLabel = nullptr;
    NumericEditWidget* m_ltasTimeResolution = nullptr;
    QGroupBox* groupBox_pitch = nullptr;
    QGridLayout* gridLayout_pitch = nullptr;
    QLabel* m_pitchLabel = nullptr;
    FontStyleComboBox* m_pitchResolutionCombo = nullptr;
    QLabel* m_pitchSamplesPerBufferCtrl = nullptr;
    QLabel* label_6 = nullptr;
    NumericEditWidget* m_lowestFrequency = nullptr;
    QLabel* label_8 = nullptr;
    NumericEditWidget* m_highestFrequency = nullptr;
    QHBoxLayout* clarityRow = nullptr;
    QLabel* label_7 = nullptr;
    NumericEditWidget* m_minimumClarity = nullptr;
    QLabel* label_5 = nullptr;
    NumericEditWidget* m_minimumIntensity = nullptr;
    QCheckBox* m_preferHarmonicFundamental = nullptr;
    QHBoxLayout* horizontalLayout_profile = nullptr;
    QLabel* label_9 = nullptr;
    AdjustedComboBox* schemeListCombo = nullptr;
    AdjustedPushButton2* m_manageProfileButton = nullptr;
};

} // namespace Ui

class AnalyzerInputOptionsDialog : public OptionsPage,
                                   public DeviceOptionsDialogListener,
                                   public AppEngineListener,
                                   public Ui::AnalyzerInputOptionsForm,
                                   public SchemaEditorBase<Options::AnalyzerData, FontStyleComboBox, AnalyzerDataSchemaManager>
{
    Q_OBJECT

public:
    // The sheet passes itself; it becomes the page's parent widget.
    explicit AnalyzerInputOptionsDialog(DeviceOptionsDialogParent* sheet);

    // Shows the engine's analysis settings again.
    void updateFromSettings() override;
    // Writes the profile list back, and the working copy into the engine when modified.
    void OnOK() override;

    // DeviceOptionsDialogListener: the sampling rate and what depends on it.
    void onDeviceOptionsChanged() override;
    // AppEngineListener: another recording may have another rate.
    void onActiveFileSessionChanged(FileSession* session) override;
    void onFileSessionLoaded(FileSession* session) override;

    // SchemaEditorBase
    void showSchema(Options::AnalyzerData& record) override { showProfile(record); }
    void updateDialog() override { SetModified(); }
    void onSchemaItemAdded(int row, const std::wstring& name, const Options::AnalyzerData& record) override;

    void showProfile(const Options::AnalyzerData& record);
    // The open recording's rate when it holds sound, else the device options' input rate.
    int samplingRate() const;

    // The profile menu's operations.
    void onReloadProfile();
    void onSaveProfile();
    void onRenameOrCopyProfile();
    void onDeleteProfile();
    void onProfileActivated();

    Options::AnalyzerData m_analyzerData;
    static const std::array<std::int32_t, 13>& transformSizes();
    int m_transformSizeIndex = 0;
    int m_hdTransformSizeIndex = 0;
    QMenu* m_profileMenu = nullptr;
    QAction* m_reloadAction = nullptr;
    QAction* m_saveAction = nullptr;
    QAction* m_renameAction = nullptr;
    QAction* m_deleteAction = nullptr;

private:
    void setupHelpTexts();
    void initControls();
    void connectControls();
    void updateControls();
    void updateTimeWindowEdit();
    void updateReadouts(bool resolution, bool pitch);
    void fillTransformSizeCombo(QComboBox* combo, QLabel* label, int index, int markedItems);
    void updateTimeWindowLabel();
    void fillPitchWindowCombo();
    static int sizeIndexOf(int size);
    // Copies the values that only the controls hold (window function, averaging, frequency range,
    // clarity, intensity, harmonic preference) into a record.
    void readPlainControls(Options::AnalyzerData& record) const;

    void onTransformSizeChanged(int index);
    void onHDTransformSizeChanged(int index);
    void onTimeWindowTypeChanged(int index);
    void onTimeWindowValueChanged(double value);
    void onPitchWindowChanged(int index);
    void onFrequencyRangeChanged();

    DeviceOptionsManagerBase* m_deviceOptions = nullptr;
    bool m_initialised = false;
    bool m_refreshing = false;
    bool m_applying = false;
};
