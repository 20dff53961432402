/*
 * Builds the recording page of the settings window and keeps its controls in step with the device
 * options, the mixer and the recording on screen. Choices of first channel, sampling rate,
 * channels and sample size go straight into the shared device options and mark the page as
 * modified, while the temp folder waits in its field until OnOK hands it over. Because change
 * handlers write into the options the controls are filled from, most filling is done with signals
 * blocked. After a device change the sources are filled first, then the selection is shown, then
 * the formats that depend on it.
 */
#include "dialogs/settings/RecordingSettingsDialog.h"

#include "engine/store/audio/AudioFormat.h"
#include "dialogs/settings/PageWidgets.h"
#include "engine/audio-io/devices/DeviceInfo.h"
#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/audio-io/devices/PortMixerVolumeControl.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/control/commands/SessionEditor.h"
#include "engine/control/facade/UpdateLevels.h"
#include "engine/control/session/FileSession.h"
#include "engine/store/storage/FileManager.h"
#include "engine/store/storage/FreeSpaceText.h"
#include "foundation/IO.h"
#include "foundation/StringTable.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "widgets/FontStyleComboBox.h"
#include "widgets/HXSlider.h"
#include "widgets/LevelMeterSlider.h"
#include "widgets/Prompter.h"
#include "widgets/UiUtilities.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace RecordingSettingsDetail {

// Translation context used by formText and by the PageWidgets calls that receive it. A text is
// found only under the context it was translated in, so renaming it would leave the form
// untranslated.
const char* const formContext = "RecordingSettingsForm";

QString formText(const char* text)
{
    return QCoreApplication::translate(formContext, text);
}

QString pageText(const char* text)
{
    return QCoreApplication::translate("RecordingSettingsDialog", text);
}

// Falls back to the built-in source text while there is no string table, so the name lists can be
// filled in either case.
QString stringTableText(unsigned id)
{
    StringTable* table = StringTable::instance();
    return table ? table->text(id) : QString::fromLatin1(StringTableQt::sourceText(id));
}

// Callers on this page test the result for null before they use it, and new callers have to do the
// same.
AppEngine* engine()
{
    return PageWidgets::engine();
}

const char* const samplingRateTip =
    "<b>Sampling Rate = Measurable Frequency Range</b><br/>The number of amplitude measurements (samples) per second "
    "taken from the recording source.<br/><br/><b>Note:</b> A digital recording will not accurately measure "
    "frequencies above half of the sampling rate.<br/>For example, if the sampling rate is 11025 samples per second, "
    "then the analyzer can measure frequencies up to around 5500 Hz.";
const char* const channelFormatTip =
    "<b>Channel Recording Format</b><br/>Determines if the recording is internally stored as mono or stereo.<br/>A "
    "mono signal can also be extracted from the left or right stereo channel.";
const char* const sampleSizeTip =
    "<b>Number of bits per sample</b><br/>16 bit is standard CD quality and is fine for direct analysis.<br/>24 and "
    "32 bit can be used when the recording should be edited or amplified later, or when a very high dynamic range is "
    "needed.";
const char* const displayFormatTip =
    "<b>Displayed Channel Format</b><br/>Determines how the current recording is displayed. For stereo recordings, "
    "you can display either channel separately, both channels mixed, or display them as audio and EGG.";

// Gives the two boxes of the quality group the same spacing and margins, so that their rows can
// line up side by side.
QGridLayout* innerGrid(QGroupBox* box)
{
    auto* grid = new QGridLayout(box);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(10);
    grid->setContentsMargins(8, 2, 8, 2);
    return grid;
}

} // namespace RecordingSettingsDetail

// Builds lists that are later indexed by the numeric value of ChannelFormat or BitDepthType, so
// the order of the ids must follow the order of those enums.
void RecordingSettingsBase::initNames()
{
    using RecordingSettingsDetail::stringTableText;
    // The two id lists differ only at index 1, 113 against 114: the format with value 1 is worded
    // differently for recording and for display.
    static const unsigned channelIds[] = {112, 113, 115, 116, 117, 118};
    static const unsigned displayIds[] = {112, 114, 115, 116, 117, 118};
    // The loops append. Without clearing, a second call would leave twelve names, and the later
    // size checks would let the values 6 to 11 through.
    channelFormatNames.clear();
    displayFormatNames.clear();
    for (unsigned id : channelIds)
        channelFormatNames << stringTableText(id);
    // A pattern with a place for the channel name. QString::arg returns a new string, so the same
    // pattern serves each id.
    const QString display = stringTableText(119);
    for (unsigned id : displayIds)
        displayFormatNames << display.arg(stringTableText(id));
    // The empty entry at 0 puts Mono at index 1 and Stereo at index 2, so a channel count can
    // serve as the index.
    channelCountNames = {QString(), QCoreApplication::translate("QObject", "Mono"),
                         QCoreApplication::translate("QObject", "Stereo")};
    // Three names for the values 0 to 2; value 2 takes string 15, not 14.
    bitDepthNames = {stringTableText(12), stringTableText(13), stringTableText(15)};
}

// The index is a position in values, not a value: with 11025 and 22050, suffix " Hz" and index 1,
// the combo shows "22050 Hz". An index of -1 leaves nothing selected.
void fillComboFromIntList(QComboBox* combo, const std::vector<int>& values, int index, const QString& suffix)
{
    // Clearing, adding the first item and selecting an index can each emit currentIndexChanged,
    // and a connected handler would store those passing states as the user's choice.
    const QSignalBlocker blocker(combo);
    combo->clear();
    for (int value : values)
        combo->addItem(QString::number(value) + suffix);
    combo->setCurrentIndex(index);
    fitComboWidthToItems(combo);
}

// Signals are blocked for the same reason as for the numbers, but the combo keeps its width.
void fillComboFromStringList(QComboBox* combo, const QStringList& texts, int index)
{
    const QSignalBlocker blocker(combo);
    combo->clear();
    combo->addItems(texts);
    combo->setCurrentIndex(index);
}

// Only creates and arranges the controls; it fills in no device data and connects nothing. The
// widgets belong to their Qt parents, so the form's pointers are valid only as long as the page.
void Ui::RecordingSettingsForm::setupUi(QWidget* page)
{
    using namespace RecordingSettingsDetail;
    using PageWidgets::named;
    const char* c = formContext;
    page->setObjectName(QStringLiteral("RecordingSettingsForm"));
    page->setWindowTitle(formText("Recording"));
    page->resize(687, 684);
    auto* outer = new QVBoxLayout(page);
    auto* frame = named(new QFrame(page), "frame");
    outer->addWidget(frame);
    auto* column = new QVBoxLayout(frame);

    inputDeviceGroup = named(new QGroupBox(formText("Recording"), frame), "inputDeviceGroup");
    auto* inputGrid = new QGridLayout(inputDeviceGroup);
    inputGrid->addWidget(PageWidgets::label(c, inputDeviceGroup, "label_2", "Input Device:"), 0, 0);
    m_inputSources = named(new QComboBox(inputDeviceGroup), "m_inputSources");
    m_inputSources->setToolTip(formText("Select the audio line from which to record the analyzer input."));
    m_inputSources->setMinimumWidth(238);
    m_inputSources->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_inputSources->setMaxVisibleItems(20);
    inputGrid->addWidget(m_inputSources, 0, 1, 1, 2);
    m_firstChannelLabel = PageWidgets::label(c, inputDeviceGroup, "m_firstChannelLabel", "First Channel:");
    inputGrid->addWidget(m_firstChannelLabel, 1, 0);
    m_firstChannelSelector = named(new FontStyleComboBox(inputDeviceGroup), "m_firstChannelSelector");
    inputGrid->addWidget(m_firstChannelSelector, 1, 1, Qt::AlignLeft);
    m_recordingVolumeLabel = PageWidgets::label(c, inputDeviceGroup, "m_recordingVolumeLabel", "Recording Volume:");
    inputGrid->addWidget(m_recordingVolumeLabel, 2, 0);
    m_inputVolumeSlider = named(new LevelMeterSlider(inputDeviceGroup), "m_inputVolumeSlider");
    m_inputVolumeSlider->setOrientation(Qt::Horizontal);
    // The raw pattern stands here only until updateVolumeToolTip puts a percentage into it, which
    // the constructor brings about through selectInputSource.
    m_inputVolumeSlider->setToolTip(formText("Set the input level for recording: %.0f%%"));
    inputGrid->addWidget(m_inputVolumeSlider, 2, 1);
    m_enableASIO = PageWidgets::checkBox(c, inputDeviceGroup, "m_enableASIO", "Enable ASIO");
    inputGrid->addWidget(m_enableASIO, 2, 2);
    m_enableSoftwarePlaythrough =
        PageWidgets::checkBox(c, inputDeviceGroup, "m_enableSoftwarePlaythrough", "play back input while recording");
    inputGrid->addWidget(m_enableSoftwarePlaythrough, 3, 1);
    column->addWidget(inputDeviceGroup);

    auto* qualityGroup = named(new QGroupBox(formText("Quality"), frame), "qualityGroup");
    auto* qualityRow = new QHBoxLayout(qualityGroup);
    qualityRow->setContentsMargins(8, 8, 8, 8);
    auto* defaults = named(new QGroupBox(formText("default settings for new recordings"), qualityGroup),
                           "defaultSettingsGroup");
    QGridLayout* left = innerGrid(defaults);
    m_samplingRateLabel = PageWidgets::label(c, defaults, "m_samplingRateLabel", "Sampling Rate:");
    left->addWidget(m_samplingRateLabel, 0, 0);
    m_inputSamplingRate = named(new QComboBox(defaults), "m_inputSamplingRate");
    m_inputSamplingRate->setToolTip(formText(samplingRateTip));
    left->addWidget(m_inputSamplingRate, 0, 1);
    left->addWidget(PageWidgets::label(c, defaults, "label_6", "Channels:"), 1, 0);
    m_channels = named(new FontStyleComboBox(defaults), "m_channels");
    m_channels->setToolTip(formText(channelFormatTip));
    left->addWidget(m_channels, 1, 1);
    left->addWidget(PageWidgets::label(c, defaults, "label_5", "Sample Size:"), 2, 0);
    m_inputBitDepth = named(new QComboBox(defaults), "m_inputBitDepth");
    m_inputBitDepth->setToolTip(formText(sampleSizeTip));
    left->addWidget(m_inputBitDepth, 2, 1);
    qualityRow->addWidget(defaults);

    auto* current = named(new QGroupBox(formText("settings currently in use"), qualityGroup), "currentSettingsGroup");
    QGridLayout* right = innerGrid(current);
    m_currentSamplingRateLabel = named(new QLabel(current), "m_currentSamplingRateLabel");
    right->addWidget(m_currentSamplingRateLabel, 0, 0);
    // An empty combo at most 5 pixels wide. It gives a row that holds only a label the height of a
    // combo, to match the row beside it in the left box. The constructor makes it keep its size
    // when hidden.
    m_spacerCombo1 = named(new QComboBox(current), "m_spacerCombo1");
    m_spacerCombo1->setMaximumWidth(5);
    right->addWidget(m_spacerCombo1, 0, 1);
    m_channelDisplay = named(new FontStyleComboBox(current), "m_channelDisplay");
    m_channelDisplay->setToolTip(formText(displayFormatTip));
    // Spans both columns: this row has a real combo and needs no spacer.
    right->addWidget(m_channelDisplay, 1, 0, 1, 2);
    m_currentSampleSizeLabel = named(new QLabel(current), "m_currentSampleSizeLabel");
    right->addWidget(m_currentSampleSizeLabel, 2, 0);
    m_spacerCombo2 = named(new QComboBox(current), "m_spacerCombo2");
    m_spacerCombo2->setMaximumWidth(5);
    right->addWidget(m_spacerCombo2, 2, 1);
    qualityRow->addWidget(current);
    column->addWidget(qualityGroup);

    auto* folderLabels = new QHBoxLayout;
    m_tempFolderLabel = PageWidgets::label(c, frame, "m_tempFolderLabel", "Temp Folder:");
    folderLabels->addWidget(m_tempFolderLabel);
    m_freeSpaceControl = named(new QLabel(frame), "m_freeSpaceControl");
    folderLabels->addWidget(m_freeSpaceControl, 1);
    column->addLayout(folderLabels);
    auto* folderRow = new QHBoxLayout;
    m_tempFolderControl = named(new QLineEdit(frame), "m_tempFolderControl");
    m_tempFolderControl->setToolTip(formText("The folder where the incoming recorded data will be saved. Make sure "
                                             "you have enough remaining space there."));
    folderRow->addWidget(m_tempFolderControl);
    m_selectTempFolderButton = PageWidgets::button(c, frame, "m_selectTempFolderButton", "...");
    m_selectTempFolderButton->setToolTip(formText("Click to select the temp folder."));
    m_selectTempFolderButton->setMaximumWidth(30);
    // Push buttons in a dialog are auto-default, so Enter in a field could otherwise open the
    // folder chooser.
    m_selectTempFolderButton->setAutoDefault(false);
    folderRow->addWidget(m_selectTempFolderButton);
    column->addLayout(folderRow);
    column->addStretch(1);

    // Each call places its second widget right after its first, so the calls must run in chain
    // order; a new control has to be linked in between its two neighbours.
    QWidget::setTabOrder(m_inputSources, m_firstChannelSelector);
    QWidget::setTabOrder(m_firstChannelSelector, m_inputVolumeSlider);
    QWidget::setTabOrder(m_inputVolumeSlider, m_enableASIO);
    QWidget::setTabOrder(m_enableASIO, m_enableSoftwarePlaythrough);
    QWidget::setTabOrder(m_enableSoftwarePlaythrough, m_inputSamplingRate);
    QWidget::setTabOrder(m_inputSamplingRate, m_channels);
    QWidget::setTabOrder(m_channels, m_inputBitDepth);
    QWidget::setTabOrder(m_inputBitDepth, m_spacerCombo1);
    QWidget::setTabOrder(m_spacerCombo1, m_channelDisplay);
    QWidget::setTabOrder(m_channelDisplay, m_spacerCombo2);
    QWidget::setTabOrder(m_spacerCombo2, m_tempFolderControl);
    QWidget::setTabOrder(m_tempFolderControl, m_selectTempFolderButton);
}

// The parent must not be null, since its device options are taken at once, and it must outlive the
// page, which keeps pointers to both. A parent that is not a widget leaves the page without a Qt
// parent.
RecordingSettingsDialog::RecordingSettingsDialog(DeviceOptionsDialogParent* parent)
    : OptionsPage(dynamic_cast<QWidget*>(parent)), sheet(parent), deviceOptions(&parent->deviceOptions())
{
    // Must run before the format combos are filled: with empty name lists the size checks there
    // would drop every format.
    initNames();
    setupUi(this);
    matchHeightToSizeHint(m_tempFolderControl, m_selectTempFolderButton);
    setRetainSizeWhenHidden(m_spacerCombo1, true, true);
    setRetainSizeWhenHidden(m_spacerCombo2, true, true);
    m_inputVolumeSlider->setFixedHeight(HXSlider::defaultHeight());

    PageWidgets::setQuietly(m_enableASIO, deviceOptions->asioEnabled());
    m_enableSoftwarePlaythrough->hide();

    // Set before selectInputSource shows the volume, because a slider clamps a value to the range
    // in force at that moment.
    m_inputVolumeSlider->setRange(0, 100);
    fillInputSources();
    selectInputSource();
    showCurrentFormat();

    showFolderInForce();
    // Showing the stored state is not an edit, so the page starts unmodified.
    clearModified();
    updateFreeSpaceLabel();
    padLabel(m_recordingVolumeLabel);
    padLabel(m_samplingRateLabel);
    // Connected only once the controls hold their first values, so that the filling above cannot
    // write into the device options.
    connectControls();

    // The window is given a plain pointer to this page, so the destructor has to take it back.
    if (auto* window = FileSessionManager::MainAppWindow::instance())
        window->addVolumeListener(this);
}

RecordingSettingsDialog::~RecordingSettingsDialog()
{
    // Looked up again rather than remembered, so a page that outlives the window simply skips the
    // removal.
    if (auto* window = FileSessionManager::MainAppWindow::instance())
        window->removeVolumeListener(this);
}

// Device, volume and ASIO choices act on the engine at once and do not mark the page here. The
// other handlers do mark it. Passing this as context ends each connection along with the page.
void RecordingSettingsDialog::connectControls()
{
    connect(m_inputSources, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The combo's index is also the device's index in the options, since fillInputSources adds
        // one item per device in order. Choosing the device already selected does nothing.
        if (index == deviceOptions->selectedInputIndex())
            return;
        if (AppEngine* e = RecordingSettingsDetail::engine())
            e->selectInputDevice(index);
    });
    connect(m_firstChannelSelector, &QComboBox::currentIndexChanged, this, [this] {
        // The item data is the zero-based first channel: the entry "Channels 3-4" stores 2.
        deviceOptions->setInputFirstChannel(m_firstChannelSelector->currentData().toInt());
        SetModified();
    });
    connect(m_inputVolumeSlider, &QAbstractSlider::valueChanged, this, [](int value) {
        AppEngine* e = RecordingSettingsDetail::engine();
        PortMixerVolumeControl* control = e ? e->inputVolumeControl() : nullptr;
        // A value the mixer already has is not sent again, which keeps slider and mixer from
        // answering each other's changes.
        if (control && value != control->volumePercent())
            control->setVolumePercent(value);
    });
    connect(m_inputVolumeSlider, &HXSlider::updateLabel, this, &RecordingSettingsDialog::updateVolumeToolTip);
    // Uses clicked, which setChecked does not emit, so only the user's own click gets here. The
    // flag is stored first, so that the device change finds the new setting in the options.
    connect(m_enableASIO, &QCheckBox::clicked, this, [this](bool checked) {
        deviceOptions->setAsioEnabled(checked);
        if (AppEngine* e = RecordingSettingsDetail::engine())
            e->handleDeviceChange(true);
    });
    connect(m_inputSamplingRate, &QComboBox::currentIndexChanged, this, [this](int index) {
        deviceOptions->setInputSamplingRateByIndex(index);
        updateFreeSpaceLabel();
        SetModified();
        // Of the three format choices only the sampling rate is announced to the sheet, with this
        // page named as the sender.
        sheet->notifyDeviceOptionsChanged(this);
        PageWidgets::requestUpdate(EngineUpdateLevel::Layout);
    });
    connect(m_channels, &QComboBox::currentIndexChanged, this, [this] {
        deviceOptions->setInputChannelFormat(static_cast<ChannelFormat>(m_channels->currentData().toInt()));
        // Has to follow the new format, because the channel count decides whether the selector
        // lists single channels or groups.
        updateFirstChannelSelector();
        updateFreeSpaceLabel();
        SetModified();
    });
    connect(m_inputBitDepth, &QComboBox::currentIndexChanged, this, [this] {
        deviceOptions->setInputBitDepthType(static_cast<BitDepthType>(m_inputBitDepth->currentData().toInt()));
        updateFreeSpaceLabel();
        SetModified();
    });
    // Acts on the current recording rather than on the settings for new ones, so it does nothing
    // without an active session.
    connect(m_channelDisplay, &QComboBox::currentIndexChanged, this, [this] {
        AppEngine* e = RecordingSettingsDetail::engine();
        if (!e || !e->hasActiveFileSession())
            return;
        FileSession* session = e->currentFileSession();
        if (session && session->setChannelMode(m_channelDisplay->currentData().toInt())) {
            // The analyses of the recording follow the channels now shown.
            session->editingSession().refreshAnalysisCaches();
            e->requestUpdate(EngineUpdateLevel::Layout, false);
        }
        SetModified();
    });
    connect(m_selectTempFolderButton, &QPushButton::clicked, this, [this] {
        // A cancelled dialog gives an empty string, which leaves the field alone. An accepted
        // folder goes through setText, whose textChanged handler also updates the free space.
        const QString chosen = QDir::toNativeSeparators(prompter().getExistingDirectory(
            this, RecordingSettingsDetail::stringTableText(121), m_tempFolderControl->text()));
        if (!chosen.isEmpty() && chosen != m_tempFolderControl->text()) {
            m_tempFolderControl->setText(chosen);
            SetModified();
        }
    });
    connect(m_tempFolderControl, &QLineEdit::textChanged, this, [this] {
        SetModified();
        updateFreeSpaceLabel();
    });
    // While typing, the field may be empty for a moment; only when editing ends is an empty field
    // replaced by the general temp folder.
    connect(m_tempFolderControl, &QLineEdit::editingFinished, this, [this] {
        if (!m_tempFolderControl->text().isEmpty())
            return;
        m_tempFolderControl->setText(QString::fromStdWString(IO::tempFolder()));
        updateFreeSpaceLabel();
    });
}

// Blocked, because showing the stored folder is not an edit. The textChanged handler therefore
// does not run, and callers update the free space label themselves.
void RecordingSettingsDialog::showFolderInForce()
{
    const QSignalBlocker blocker(m_tempFolderControl);
    m_tempFolderControl->setText(QString::fromStdWString(deviceOptions->recordingTempFolder()));
}

// Refilling loses the selection, as the combo falls back to its first item; selectInputSource has
// to follow.
void RecordingSettingsDialog::fillInputSources()
{
    const QSignalBlocker blocker(m_inputSources);
    m_inputSources->clear();
    for (const auto& device : deviceOptions->inputDevices())
        m_inputSources->addItem(device->name);
}

void RecordingSettingsDialog::selectInputSource()
{
    {
        // Blocked only for this step, so that showing the selection does not ask the engine to
        // select a device.
        const QSignalBlocker blocker(m_inputSources);
        m_inputSources->setCurrentIndex(deviceOptions->selectedInputIndex());
    }
    updateFirstChannelSelector();
    updateVolumeSlider();
}

// Offers a choice of first channel only for an RtAudio device with more than two inputs. The combo
// is emptied in any case, so a hidden selector holds no entries of the previous device.
void RecordingSettingsDialog::updateFirstChannelSelector()
{
    const QSignalBlocker blocker(m_firstChannelSelector);
    m_firstChannelSelector->clear();
    const DeviceInfo* device = deviceOptions->inputDevice();
    // With no device, or one of another kind, the cast gives null and the count becomes 0, which
    // hides the selector.
    const auto* rtAudio = dynamic_cast<const DeviceInfoRtAudio*>(device);
    const int n = rtAudio ? static_cast<int>(rtAudio->rtAudioInfo.inputChannels) : 0;
    if (n <= 2) {
        m_firstChannelLabel->hide();
        m_firstChannelSelector->hide();
        return;
    }
    m_firstChannelLabel->show();
    m_firstChannelSelector->show();
    const int width = deviceOptions->inputChannelCount();
    // Blocks may start at any channel and overlap. With 8 inputs and a width of 2, i runs from 0
    // to 6 and gives "Channels 1-2", "Channels 2-3" and so on up to "Channels 7-8"; with a width
    // of 1 there are eight entries.
    for (int i = 0; i <= n - width; ++i) {
        const QString text = width == 1 ? RecordingSettingsDetail::pageText("Channel %1").arg(i + 1)
                                        : RecordingSettingsDetail::pageText("Channels %1-%2").arg(i + 1).arg(i + width);
        m_firstChannelSelector->addItem(text, i);
    }
    const int stored = deviceOptions->inputFirstChannel();
    // Items start at channel 0, so the stored channel is also the index. A channel that no longer
    // fits shows the first entry: with 8 inputs and a width of 2, a stored 7 is above 6 and gives
    // 0.
    m_firstChannelSelector->setCurrentIndex(stored > n - width || stored < 0 ? 0 : stored);
    fitComboWidthToItems(m_firstChannelSelector);
}

void RecordingSettingsDialog::updateVolumeSlider()
{
    AppEngine* e = RecordingSettingsDetail::engine();
    PortMixerVolumeControl* control = e ? e->inputVolumeControl() : nullptr;
    {
        // Otherwise setValue would send the level just read back to the mixer.
        const QSignalBlocker blocker(m_inputVolumeSlider);
        if (control && control->isOpen()) {
            m_inputVolumeSlider->setEnabled(true);
            m_inputVolumeSlider->setValue(control->volumePercent());
        } else {
            // Without a mixer the input's level cannot be set here.
            m_inputVolumeSlider->setEnabled(false);
            m_inputVolumeSlider->setValue(0);
        }
    }
    // The blocker also held back updateLabel, so the tool tip is refreshed by hand.
    updateVolumeToolTip();
}

void RecordingSettingsDialog::updateVolumeToolTip()
{
    const int maximum = m_inputVolumeSlider->maximum();
    // The share of the maximum, which is 100 here: a value of 75 gives 75.0 and shows as 75%. The
    // test avoids dividing by zero on a slider without a range.
    const double percent = maximum != 0 ? double(m_inputVolumeSlider->value()) / double(maximum) * 100.0 : 0.0;
    const QString text = PageWidgets::percentText(
        RecordingSettingsDetail::pageText("Set the input level for recording: %.0f%%"), percent);
    m_inputVolumeSlider->setToolTipLabelText(text);
    m_inputVolumeSlider->setToolTip(text);
}

void RecordingSettingsDialog::inputVolumeChanged()
{
    // Queued because the notice can come from the mixer's thread, while widgets may be touched
    // only on the GUI thread. With this as context, a call still waiting is dropped when the page
    // is destroyed.
    QMetaObject::invokeMethod(this, [this] { updateVolumeSlider(); }, Qt::QueuedConnection);
}

// Fills the combos again from the device options, so it can be called whenever those change
// without marking the page. It does not touch the temp folder field.
void RecordingSettingsDialog::updateFormatControls()
{
    AppEngine* e = RecordingSettingsDetail::engine();
    // Fetched first because fillChannelDisplay reads this copy; without an engine the previous one
    // stays.
    if (e)
        currentFormat = e->currentAudioFormat(false);
    fillComboFromIntList(m_inputSamplingRate, deviceOptions->supportedSamplingRates(),
                         deviceOptions->samplingRateIndex(), QStringLiteral(" Hz"));
    {
        const QSignalBlocker blocker(m_channels);
        m_channels->clear();
        const QString record = RecordingSettingsDetail::stringTableText(120);
        for (ChannelFormat f : deviceOptions->supportedChannelFormats()) {
            const int value = static_cast<int>(f);
            // The bounds check guards the name lookup. The enum value is kept as item data because
            // positions depend on the device: if it supports the values 1 and 3, the second item
            // carries 3.
            if (value >= 0 && value < channelFormatNames.size())
                m_channels->addItem(record.arg(channelFormatNames[value]), value);
        }
        m_channels->setCurrentIndex(deviceOptions->channelFormatIndex());
        fitComboWidthToItems(m_channels);
    }
    {
        const QSignalBlocker blocker(m_inputBitDepth);
        m_inputBitDepth->clear();
        for (BitDepthType b : deviceOptions->supportedBitDepthTypes()) {
            const int value = static_cast<int>(b);
            if (value >= 0 && value < bitDepthNames.size())
                m_inputBitDepth->addItem(bitDepthNames[value], value);
        }
        m_inputBitDepth->setCurrentIndex(deviceOptions->bitDepthIndex());
        fitComboWidthToItems(m_inputBitDepth);
    }
    fillChannelDisplay();
    updateFreeSpaceLabel();
    PageWidgets::setQuietly(m_enableASIO, deviceOptions->asioEnabled());
}

void RecordingSettingsDialog::fillChannelDisplay()
{
    const QSignalBlocker blocker(m_channelDisplay);
    m_channelDisplay->clear();
    AppEngine* e = RecordingSettingsDetail::engine();
    if (!e)
        return;
    const Options::WindowLayout& layout = e->options().windowLayout;
    // One visible window of these three is enough to turn EGG mode on for the choices below.
    const bool eggMode = layout.isVisible(Options::WindowLayout::ShortTermAudioBit)
        || layout.isVisible(Options::WindowLayout::ShortTermEggBit)
        || layout.isVisible(Options::WindowLayout::EggHistoryBit);
    std::vector<ChannelFormat> offered;
    int index = 0;
    // Receives the formats to offer and the position of the one to select. It works from
    // currentFormat, which updateFormatControls refreshes beforehand.
    channelFormatChoices(currentFormat.channelCount, currentFormat.channelFormat, eggMode, offered, index);
    if (offered.empty())
        return;
    for (ChannelFormat f : offered) {
        const int value = static_cast<int>(f);
        if (value >= 0 && value < displayFormatNames.size())
            m_channelDisplay->addItem(displayFormatNames[value], value);
    }
    m_channelDisplay->setCurrentIndex(index);
    fitComboWidthToItems(m_channelDisplay);
}

// Leaves the label as it is when there is no folder, no engine or no data rate to work with.
void RecordingSettingsDialog::updateFreeSpaceLabel()
{
    const QString folder = m_tempFolderControl->text();
    if (folder.isEmpty())
        return;
    AppEngine* e = RecordingSettingsDetail::engine();
    if (!e)
        return;
    // The rate turns free bytes into something the user can judge: 16-bit stereo at 44100 Hz takes
    // 44100 * 2 * 2 = 176400 bytes per second.
    const int bytesPerSecond = e->currentAudioFormat(true).bytesPerSecond();
    if (bytesPerSecond == 0)
        return;
    // A source set on the page replaces the usual disk query; when it has no answer, the label is
    // emptied.
    if (freeSpaceSource) {
        const std::optional<std::uint64_t> bytes = freeSpaceSource(folder.toStdWString());
        m_freeSpaceControl->setText(bytes ? freeSpaceTextForBytes(*bytes, bytesPerSecond) : QString());
        return;
    }
    m_freeSpaceControl->setText(freeSpaceText(folder.toStdWString(), bytesPerSecond));
}

// Refreshes the combos, then fills the box of settings in use from the recording itself, not from
// the device options.
void RecordingSettingsDialog::showCurrentFormat()
{
    updateFormatControls();
    AppEngine* e = RecordingSettingsDetail::engine();
    FileSession* session = e && e->hasActiveFileSession() ? e->currentFileSession() : nullptr;
    FileManager* file = session ? session->fileManager() : nullptr;
    // A session whose file has no frames yet counts as having no recording: the labels are emptied
    // and the display combo is hidden.
    if (file && file->frameCount() > 0) {
        m_currentSamplingRateLabel->setText(QStringLiteral("%1 Hz").arg(file->sampleRate()));
        m_channelDisplay->show();
        const int depth = static_cast<int>(file->audioFormat().bitDepthType);
        m_currentSampleSizeLabel->setText(depth >= 0 && depth < bitDepthNames.size() ? bitDepthNames[depth] : QString());
    } else {
        m_currentSamplingRateLabel->clear();
        m_currentSampleSizeLabel->clear();
        m_channelDisplay->hide();
    }
}

// The session passed in is not used; showCurrentFormat asks the engine for the current one.
void RecordingSettingsDialog::onActiveFileSessionChanged(FileSession*)
{
    showCurrentFormat();
}

void RecordingSettingsDialog::onFileSessionLoaded(FileSession*)
{
    showCurrentFormat();
}

void RecordingSettingsDialog::updateFromSettings()
{
    // The folder field is left out, so a path typed but not yet applied survives.
    updateFormatControls();
}

void RecordingSettingsDialog::OnOK()
{
    if (!isModified())
        return;
    const QString requested = m_tempFolderControl->text();
    const std::wstring folder = requested.toStdWString();
    sheet->applyDeviceOptions(true, folder.c_str());
    // Whether the folder was accepted is seen only by comparing afterwards. The typed path is
    // first made absolute and given a trailing backslash, so that a difference in spelling is not
    // taken for a refusal.
    if (!requested.isEmpty() && !IO::isSamePath(IO::withTrailingBackslash(IO::absoluteNativePath(folder)),
                                                deviceOptions->recordingTempFolder())) {
        // The device options keep their folder for a path that cannot hold recordings; say so
        // rather than let the field show a folder that is not used.
        showFolderInForce();
        // The field already shows the folder in force, while requested still holds the typed one.
        // The two-argument arg fills both places in one pass, so a "%2" inside a path is not
        // replaced.
        prompter().warning(this, RecordingSettingsDetail::pageText("Error"),
                           RecordingSettingsDetail::pageText("The folder '%1' cannot hold recordings: it lies in the "
                                                             "program's folder or is not writable. Recordings stay "
                                                             "in '%2'.")
                               .arg(requested, m_tempFolderControl->text()));
        updateFreeSpaceLabel();
    }
    updateFormatControls();
    PageWidgets::requestUpdate(EngineUpdateLevel::Analyzers);
    // Comes last, since a call to onDeviceOptionsChanged during the steps above would mark the
    // page again.
    clearModified();
}

// Makes sure the typed folder exists, offering to create it. Returns false when the user declines
// or the creation fails, and the field then keeps the typed path for correction.
bool RecordingSettingsDialog::OnKillActive()
{
    const std::wstring text = m_tempFolderControl->text().toStdWString();
    // The folder already in force is accepted without checking the disk.
    if (IO::isSamePath(text, deviceOptions->recordingTempFolder()))
        return true;
    const std::wstring path = IO::withTrailingBackslash(IO::absoluteNativePath(text));
    // Signals are not blocked here, so a path that changes in this step marks the page and updates
    // the free space.
    m_tempFolderControl->setText(QString::fromStdWString(path));
    if (IO::fileExists(path))
        return true;
    QString question;
    // The temporary byte array lives until the call ends, so the pointer is valid inside format
    // but must not be kept.
    if (StringTable* table = StringTable::instance())
        table->format(122, question, QString::fromStdWString(path).toUtf8().constData());
    if (!prompter().question(this, QString(), question))
        return false;
    if (IO::makePath(QString::fromStdWString(path)))
        return true;
    QString failure;
    if (StringTable* table = StringTable::instance())
        table->format(123, failure, QString::fromStdWString(path).toUtf8().constData());
    prompter().warning(this, RecordingSettingsDetail::pageText("Error"), failure);
    return false;
}

void RecordingSettingsDialog::onDeviceOptionsChanged()
{
    // A hidden page ignores the notice and is not marked as modified by another page's change.
    if (!isVisible())
        return;
    // Not blocked: a differing index runs the rate handler, which stores the same index and
    // notifies the sheet. An equal index emits nothing, so a repeated notice ends there.
    m_inputSamplingRate->setCurrentIndex(deviceOptions->samplingRateIndex());
    updateFreeSpaceLabel();
    SetModified();
}

// Follows a change of device without marking the page; the folder field and its pending text stay
// as they are.
void RecordingSettingsDialog::onPreliminaryChangeDeviceNumber()
{
    qDebug() << "RecordingSettingsDialog::onPreliminaryChangeDeviceNumber";
    updateInputVolumeSlider(m_inputVolumeSlider);
    fillInputSources();
    selectInputSource();
    updateFormatControls();
    if (AppEngine* e = RecordingSettingsDetail::engine())
        e->refreshLevelMeter();
}

// Also runs when a minimised window is restored, so the level meter is refreshed then too.
void RecordingSettingsDialog::showEvent(QShowEvent* event)
{
    OptionsPage::showEvent(event);
    if (AppEngine* e = RecordingSettingsDetail::engine())
        e->refreshLevelMeter();
}
