#pragma once
// The main window's toolbar controls that have no action: the input-level and master-volume
// sliders, the brightness and contrast sliders of the spectrogram's colour map, and the combo box
// that chooses how the channels of the current recording are displayed. This object keeps them in
// step with the engine and the options and carries their changes to the engine. The toolbars
// make and delete the controls; every use tests the guarded pointer. GUI thread only.

#include "engine/control/facade/EngineListeners.h"
#include "options-gui/BrisantoGraphOptions.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

class FontStyleComboBox;
class HXSlider;
class LevelMeterSlider;
class OutputVolumeSlider;
class QComboBox;
class ScaleWidgetController;

// The recording device's volume control (0 to 100). The main window holds one when the input
// device has a mixer; without one the input volume slider is disabled at 0.
class InputVolumeControl
{
public:
    virtual ~InputVolumeControl() = default;
    virtual int volume() const = 0;
    virtual void setVolume(int volume) = 0;
};

// The engine's control of the selected input's mixer, looked up on every use (the engine replaces
// it when the devices change): -1 while there is none or the device has no mixer.
class EngineInputVolumeControl : public InputVolumeControl
{
public:
    int volume() const override;
    void setVolume(int volume) override;
};

class ToolbarControls : public QObject, public Options::OutputZoomListener, public DeviceChangeListener
{
    Q_OBJECT
public:
    // Item-data roles of the channel-display rows.
    static constexpr int HeaderRole = Qt::UserRole + 100;
    static constexpr int DescriptionRole = Qt::UserRole + 104;
    static constexpr int ChannelFormatRole = Qt::UserRole + 105;

    explicit ToolbarControls(QObject* parent = nullptr);
    ~ToolbarControls() override;

    // The controls of the last toolbar build (null: the layout has none).
    QPointer<LevelMeterSlider> inputVolumeSlider;
    QPointer<OutputVolumeSlider> masterVolumeSlider;
    QPointer<HXSlider> colorMapTopSlider;
    QPointer<HXSlider> outputZoomSlider;
    QPointer<FontStyleComboBox> channelDisplayCombo;
    // The frequency-scale boxes' controller, while the toolbars hold all four boxes.
    QPointer<ScaleWidgetController> scaleController;

    // Not owned; null when the input device has no mixer.
    void setInputVolumeControl(InputVolumeControl* control);
    InputVolumeControl* inputVolumeControl() const { return m_inputControl; }
    bool volumeGuard() const { return m_volumeGuard; }

    // Options::OutputZoomListener: the colour-map sliders follow the options (truncated).
    void onOutputZoomChanged() override;
    // The frequency-scale boxes show the committed range (without a commit of their own).
    void onFrequencyRangeChanged() override;
    void onNormalizedSpectrumRangeChanged() override {}

    // DeviceChangeListener: changed devices bring new volume controls.
    void onDeviceChange(bool devicesChanged, bool secondFlag) override;

    // Stepping the volumes from the volume commands: input in percent points, output in percent
    // of full volume, both clamped.
    void changeInputVolumeBy(int step);
    void changeOutputVolumeBy(int step);

    // Sets a combo box's index with its signals blocked; nothing for a missing box or -1.
    static void setComboIndexSilently(QComboBox* combo, int index);

public slots:
    // Ranges, values and labels of the two volume sliders; nothing while the window itself is
    // changing a volume.
    void refreshVolumeSliders();
    void setInputVolume(int value);
    void onMasterVolumeSliderChanged();
    void onSliderChangeDynRangeTop(int value);
    void onSliderChangeOutputZoom(int ivalue);
    void updateSliderLabels();
    // Rows for the current recording's channel count, the current format selected.
    void refillChannelDisplay();
    void onChangeChannelDisplay();

private:
    Options::BrisantoGraphOptions* options() const;

    InputVolumeControl* m_inputControl = nullptr;
    Options::BrisantoGraphOptions* m_listeningTo = nullptr;
    bool m_volumeGuard = false;
};
