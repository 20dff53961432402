#include "app/window/ToolbarControls.h"

#include "engine/store/audio/AudioFormat.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/control/facade/MainAppWindow.h"
#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/audio-io/devices/PortMixerVolumeControl.h"
#include "engine/control/commands/SessionEditor.h"
#include "engine/control/session/FileSession.h"
#include "dialogs/scale/ScaleWidgetController.h"
#include "engine/control/facade/UpdateLevels.h"
#include "options/WindowLayout.h"
#include "widgets/CursorManager.h"
#include "widgets/FontStyleComboBox.h"
#include "widgets/HXSlider.h"
#include "widgets/LevelMeterSlider.h"

#include <QDebug>
#include <QFont>
#include <QSignalBlocker>
#include <QStandardItemModel>

#include <algorithm>
#include <vector>

namespace ToolbarControlsDetail {

AppEngine* runningEngine()
{
    return AppEngine::running();
}

struct ChannelFormatText
{
    QString name;
    QString description;
};

// Translated once, at the first refill, and kept for the run.
const ChannelFormatText& channelFormatText(ChannelFormat format)
{
    static const std::vector<ChannelFormatText> texts = {
        {ToolbarControls::tr("mono"), ToolbarControls::tr("Display the mono channel.")},
        {ToolbarControls::tr("stereo"), ToolbarControls::tr("Display both stereo channels mixed together.")},
        {ToolbarControls::tr("left only"), ToolbarControls::tr("Display only the left stereo channel.")},
        {ToolbarControls::tr("right only"), ToolbarControls::tr("Display only the right stereo channel.")},
        {ToolbarControls::tr("L:Audio R:EGG"),
         ToolbarControls::tr("Display the left channel as Audio and the right channel as EGG.")},
        {ToolbarControls::tr("L:EGG R:Audio"),
         ToolbarControls::tr("Display the left channel as EGG and the right channel as Audio.")},
    };
    const std::size_t index = std::min<std::size_t>(static_cast<std::size_t>(format), texts.size() - 1);
    return texts[index];
}

// Clears the guard also when a receiver throws.
class GuardFlag
{
public:
    explicit GuardFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~GuardFlag() { flag_ = false; }
    GuardFlag(const GuardFlag&) = delete;
    GuardFlag& operator=(const GuardFlag&) = delete;

private:
    bool& flag_;
};

} // namespace ToolbarControlsDetail


ToolbarControls::ToolbarControls(QObject* parent) : QObject(parent)
{
    if (AppEngine* engine = ToolbarControlsDetail::runningEngine()) {
        m_listeningTo = &engine->options();
        m_listeningTo->addOutputZoomListener(this);
    }
}

ToolbarControls::~ToolbarControls()
{
    setInputVolumeSource({});
    if (m_listeningTo && options() == m_listeningTo)
        m_listeningTo->removeOutputZoomListener(this);
}

Options::BrisantoGraphOptions* ToolbarControls::options() const
{
    AppEngine* engine = AppEngine::global();
    return engine && engine->hasImplementation() ? &engine->options() : nullptr;
}

int EngineInputVolumeControl::volume() const
{
    AppEngine* engine = ToolbarControlsDetail::runningEngine();
    PortMixerVolumeControl* control = engine ? engine->inputVolumeControl() : nullptr;
    return control && control->isOpen() ? control->volumePercent() : -1;
}

void EngineInputVolumeControl::setVolume(int volume)
{
    AppEngine* engine = ToolbarControlsDetail::runningEngine();
    if (PortMixerVolumeControl* control = engine ? engine->inputVolumeControl() : nullptr)
        control->setVolumePercent(volume);
}

void ToolbarControls::setInputVolumeControl(InputVolumeControl* control)
{
    m_inputControl = control;
    if (control)
        setInputVolumeSource([control]() { return control->volume(); });
    else
        setInputVolumeSource({});
}

void ToolbarControls::refreshVolumeSliders()
{
    if (m_volumeGuard)
        return;
    if (inputVolumeSlider)
        updateInputVolumeSlider(inputVolumeSlider);
    if (masterVolumeSlider) {
        masterVolumeSlider->show();
        const QSignalBlocker blocker(masterVolumeSlider.data());
        masterVolumeSlider->setRange(0, 500);
        if (AppEngine* engine = ToolbarControlsDetail::runningEngine())
            masterVolumeSlider->setRelativePosition(engine->deviceOptions().playbackVolume());
    }
    updateSliderLabels();
}

void ToolbarControls::onDeviceChange(bool devicesChanged, bool secondFlag)
{
    (void)secondFlag;
    if (devicesChanged)
        refreshVolumeSliders();
}

void ToolbarControls::setInputVolume(int value)
{
    if (!m_inputControl || m_inputControl->volume() == value)
        return;
    ToolbarControlsDetail::GuardFlag guard(m_volumeGuard);
    m_inputControl->setVolume(value);
}

void ToolbarControls::onMasterVolumeSliderChanged()
{
    if (!masterVolumeSlider)
        return;
    if (AppEngine* engine = ToolbarControlsDetail::runningEngine())
        engine->setPlaybackVolume(masterVolumeSlider->relativePosition());
    ToolbarControlsDetail::GuardFlag guard(m_volumeGuard);
    if (auto* window = FileSessionManager::MainAppWindow::instance())
        window->outputVolumeChanged();
}

void ToolbarControls::changeInputVolumeBy(int step)
{
    if (!m_inputControl)
        return;
    const int volume = std::clamp(m_inputControl->volume() + step, 0, 100);
    ToolbarControlsDetail::GuardFlag guard(m_volumeGuard);
    m_inputControl->setVolume(volume);
}

void ToolbarControls::changeOutputVolumeBy(int step)
{
    AppEngine* engine = ToolbarControlsDetail::runningEngine();
    if (!engine)
        return;
    const float volume = std::clamp(float(step) / 100.0f + engine->deviceOptions().playbackVolume(), 0.0f, 1.0f);
    engine->setPlaybackVolume(volume);
    refreshVolumeSliders();
}

void ToolbarControls::onSliderChangeDynRangeTop(int value)
{
    Options::BrisantoGraphOptions* o = options();
    if (!o)
        return;
    const double top = -double(value);
    if (top == o->analyzerData.colorMapTop)
        return;
    o->analyzerData.setColorMapTop(top);
    o->notifyOutputZoomChanged();
    if (AppEngine* engine = ToolbarControlsDetail::runningEngine())
        engine->requestUpdate(EngineUpdateLevel::Views, false);
}

void ToolbarControls::onSliderChangeOutputZoom(int ivalue)
{
    Options::BrisantoGraphOptions* o = options();
    if (!o)
        return;
    if (double(ivalue) == o->analyzerData.colorMapRange)
        return;
    o->analyzerData.setColorMapRange(double(ivalue));
    o->notifyOutputZoomChanged();
    if (AppEngine* engine = ToolbarControlsDetail::runningEngine())
        engine->requestUpdate(EngineUpdateLevel::Views, false);
}

void ToolbarControls::onOutputZoomChanged()
{
    Options::BrisantoGraphOptions* o = options();
    if (!o)
        return;
    // Blocked: a fractional value set elsewhere (-12.7) shows truncated (12) on the slider, and
    // the slider's own slot would otherwise write the truncated value back over the option.
    if (colorMapTopSlider) {
        const QSignalBlocker blocker(colorMapTopSlider.data());
        colorMapTopSlider->setValue(static_cast<int>(-o->analyzerData.colorMapTop));
    }
    if (outputZoomSlider) {
        const QSignalBlocker blocker(outputZoomSlider.data());
        outputZoomSlider->setValue(static_cast<int>(o->analyzerData.colorMapRange));
    }
    updateSliderLabels();
}

void ToolbarControls::onFrequencyRangeChanged()
{
    if (scaleController)
        scaleController->refresh(false, false);
}

void ToolbarControls::updateSliderLabels()
{
    auto label = [](HXSlider* slider, const QString& text) {
        slider->setToolTipLabelText(text);
        slider->setToolTip(text);
    };
    if (outputZoomSlider) {
        label(outputZoomSlider, QString::asprintf(tr("Displayed Dynamic Range (Contrast): %.1d dB").toUtf8().constData(),
                                                  outputZoomSlider->value()));
    }
    if (colorMapTopSlider) {
        label(colorMapTopSlider, QString::asprintf(tr("Dynamic Range Top (Brightness): %.1d dB").toUtf8().constData(),
                                                   -colorMapTopSlider->value()));
    }
    if (masterVolumeSlider) {
        const int maximum = masterVolumeSlider->maximum();
        const double percent = maximum != 0 ? double(masterVolumeSlider->value()) / double(maximum) * 100.0 : 0.0;
        label(masterVolumeSlider,
              QString::asprintf(tr("Master Volume for all audio playback: %.0f%%").toUtf8().constData(), percent));
    }
    if (inputVolumeSlider)
        updateInputVolumeLabel(inputVolumeSlider);
}

void ToolbarControls::refillChannelDisplay()
{
    AppEngine* engine = ToolbarControlsDetail::runningEngine();
    if (!engine || !engine->hasActiveFileSession())
        return;
    const AudioFormat format = engine->currentAudioFormat(false);
    const Options::WindowLayout& layout = engine->options().windowLayout;
    const bool eggMode = layout.isVisible(Options::WindowLayout::ShortTermAudioBit) ||
                         layout.isVisible(Options::WindowLayout::ShortTermEggBit) ||
                         layout.isVisible(Options::WindowLayout::EggHistoryBit);
    std::vector<ChannelFormat> offered;
    int current = 0;
    channelFormatChoices(format.channelCount, format.channelFormat, eggMode, offered, current);
    if (offered.empty() || !channelDisplayCombo)
        return;

    FontStyleComboBox* combo = channelDisplayCombo;
    const QSignalBlocker blocker(combo);
    combo->clear();
    QFont italic = combo->font();
    italic.setItalic(true);
    QFont bold = combo->font();
    bold.setBold(true);
    combo->addItem(tr("Channel Display for current file:"));
    combo->setItemData(0, 1, HeaderRole);
    combo->setItemData(0, italic, Qt::FontRole);
    for (ChannelFormat f : offered) {
        const ToolbarControlsDetail::ChannelFormatText& text = ToolbarControlsDetail::channelFormatText(f);
        const int row = combo->count();
        combo->addItem(text.name);
        combo->setItemData(row, text.description, DescriptionRole);
        combo->setItemData(row, bold, Qt::FontRole);
        combo->setItemData(row, static_cast<int>(f), ChannelFormatRole);
    }
    combo->setCurrentIndex(current + 1);
}

void ToolbarControls::onChangeChannelDisplay()
{
    AppEngine* engine = ToolbarControlsDetail::runningEngine();
    if (!channelDisplayCombo || !engine || !engine->hasActiveFileSession())
        return;
    const QVariant chosen = channelDisplayCombo->currentData(ChannelFormatRole);
    if (!chosen.isValid()) {
        // The header row: back to the current format.
        refillChannelDisplay();
        return;
    }
    const int number = chosen.toInt();
    qDebug() << "selected channel index " << number;
    engine->stopAll(true);
    FileSession* session = engine->currentFileSession();
    if (!session || !session->setChannelMode(number))
        return;
    WaitCursorGuard wait;
    session->editingSession().refreshAnalysisCaches();
    engine->requestUpdate(EngineUpdateLevel::Layout, false);
}

void ToolbarControls::setComboIndexSilently(QComboBox* combo, int index)
{
    if (!combo || index == -1)
        return;
    const QSignalBlocker blocker(combo);
    combo->setCurrentIndex(index);
}
