/*
 * Lets the user edit the analyzer settings and their named profiles on one options page. The page
 * works on its own record, m_analyzerData: the handlers for transform sizes, time window and pitch
 * window change it at once, while the remaining controls hold their values until readPlainControls
 * collects them. updateControls carries the record to the widgets, and updateReadouts recomputes
 * the lists and texts that depend on the sampling rate. OnOK hands the profile list back to the
 * program and, if the page was modified, stops the engine, writes its options, requests an update
 * and resumes the earlier state.
 */
#include "dialogs/settings/AnalyzerInputOptionsDialog.h"

#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/control/facade/UpdateLevels.h"
#include "engine/control/session/FileSession.h"
#include "engine/store/storage/FileManager.h"
#include "foundation/StringTable.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options-gui/ProgramObjects.h"
#include "widgets/AdjustedControls.h"
#include "widgets/CursorManager.h"
#include "widgets/NumericEdit.h"
#include "widgets/Prompter.h"
#include "widgets/UiUtilities.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace AnalyzerInputDetail {

// String-table texts of the read-outs and the window functions.
constexpr unsigned PointsPerTransformText = 137;
constexpr unsigned PitchWindowText = 138;
// This text is filled with updates per second, milliseconds and samples in that order, while the
// pitch text takes just milliseconds and samples. The table texts and the format calls must change
// together.
constexpr unsigned TimeWindowText = 212;

// The window number is stored as item data, because row and number differ: number 5 sits in row 1
// and number 1 in row 2. Code that reads or selects a window must go through the data, not the row
// index.
struct WindowFunctionItem
{
    unsigned number;
    unsigned text;
};
// The combo's order, each with its window number and string-table text.
constexpr WindowFunctionItem windowFunctions[] = {
    {0, 126}, {5, 133}, {1, 127}, {2, 128}, {3, 129}, {4, 130}, {6, 131}, {7, 132}, {8, 134}, {9, 135}, {10, 136},
};

QString tr(const char* text)
{
    return QCoreApplication::translate("AnalyzerInputOptionsForm", text);
}

// Treats an engine without an implementation like no engine at all, so that callers need a single
// null test before they use options or sessions.
AppEngine* engine()
{
    AppEngine* e = AppEngine::global();
    return e && e->hasImplementation() ? e : nullptr;
}

// Returned by value, so the page starts from a separate list. OnOK assigns the edited list back;
// without program objects the page starts with an empty manager.
AnalyzerDataSchemaManager globalProfiles()
{
    if (ProgramObjects* objects = ProgramObjects::instance())
        return objects->analyzerProfiles;
    return AnalyzerDataSchemaManager();
}

// "%1 Hz" with one decimal above 1 Hz and two at or below.
QString frequencyText(double hz)
{
    // The second decimal keeps small steps apart: 48000 / 4096 = 11.72 is shown as 11.7 Hz, and
    // 48000 / 65536 = 0.732 as 0.73 Hz.
    return QStringLiteral("%1 Hz").arg(QLocale().toString(hz, 'f', hz > 1.0 ? 1 : 2));
}

// The result stays empty when there is no string table.
QString formatted(unsigned id, double a, int b)
{
    QString out;
    if (StringTable* table = StringTable::instance())
        table->format(id, out, a, b);
    return out;
}

NumericEditWidget* numericEdit(QWidget* parent, const char* name)
{
    auto* edit = new NumericEditWidget(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

QLabel* label(QWidget* parent, const char* name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

FontStyleComboBox* sizeCombo(QWidget* parent, const char* name)
{
    auto* combo = new FontStyleComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    return combo;
}

QString titledTip(const char* title, const char* text)
{
    // The two-argument form of arg replaces both markers in one pass, so a percent marker inside
    // the title or text is not replaced in turn.
    return QStringLiteral("<b>%1</b><br>%2").arg(tr(title), tr(text));
}

} // namespace AnalyzerInputDetail

// Creates the widgets and assigns the form's pointers, so it has to run before other code of the
// page touches them. Texts go through the helper tr and translate in the form's context. Ranges,
// list items and connections are left to initControls.
void Ui::AnalyzerInputOptionsForm::setupUi(QWidget* page)
{
    using namespace AnalyzerInputDetail;
    page->setObjectName(QStringLiteral("AnalyzerInputOptionsForm"));
    page->setWindowTitle(tr("Analyzer Settings"));
    page->resize(595, 601);
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    frame = new QFrame(page);
    frame->setFrameShape(QFrame::NoFrame);
    outer->addWidget(frame);
    auto* column = new QVBoxLayout(frame);

    m_titleLabel = label(frame, "m_titleLabel", tr("Analyzer Settings"));
    column->addWidget(m_titleLabel);

    // Spectral Analysis
    groupBox_spectral = new QGroupBox(tr("Spectral Analysis"), frame);
    groupBox_spectral->setObjectName(QStringLiteral("groupBox_spectral"));
    auto* spectral = new QVBoxLayout(groupBox_spectral);
    gridLayout_spectral = new QGridLayout;
    gridLayout_spectral->setObjectName(QStringLiteral("gridLayout_spectral"));
    label_4 = label(groupBox_spectral, "label_4", tr("Sampling Rate:"));
    m_samplingRate = label(groupBox_spectral, "m_samplingRate", QStringLiteral("48000"));
    m_samplingRate->setAlignment(Qt::AlignCenter);
    label_11 = label(groupBox_spectral, "label_11", tr("samples per second"));
    m_spacerCombo1 = new QComboBox(groupBox_spectral);
    m_spacerCombo1->setObjectName(QStringLiteral("m_spacerCombo1"));
    gridLayout_spectral->addWidget(label_4, 0, 0);
    gridLayout_spectral->addWidget(m_samplingRate, 0, 1);
    gridLayout_spectral->addWidget(label_11, 0, 2);
    // The empty combo shares the cell of the sampling rate label. The cell has to fit the larger
    // of the two, which gives the label's row the measure of a combo.
    gridLayout_spectral->addWidget(m_spacerCombo1, 0, 1);
    label_3 = label(groupBox_spectral, "label_3", tr("Spectrogram Resolution:"));
    m_frequencyResolution = sizeCombo(groupBox_spectral, "m_frequencyResolution");
    m_pointsPerTransform = label(groupBox_spectral, "m_pointsPerTransform", QString());
    gridLayout_spectral->addWidget(label_3, 1, 0);
    gridLayout_spectral->addWidget(m_frequencyResolution, 1, 1);
    gridLayout_spectral->addWidget(m_pointsPerTransform, 1, 2);
    label_spectrum_resolution = label(groupBox_spectral, "label_spectrum_resolution", tr("Spectrum Resolution:"));
    m_frequencyResolutionHD = sizeCombo(groupBox_spectral, "m_frequencyResolutionHD");
    m_pointsPerTransformHDCtrl = label(groupBox_spectral, "m_pointsPerTransformHDCtrl", QString());
    gridLayout_spectral->addWidget(label_spectrum_resolution, 2, 0);
    gridLayout_spectral->addWidget(m_frequencyResolutionHD, 2, 1);
    gridLayout_spectral->addWidget(m_pointsPerTransformHDCtrl, 2, 2);
    gridLayout_spectral->setColumnStretch(3, 1);
    spectral->addLayout(gridLayout_spectral);

    gridLayout_spectrumWindow = new QGridLayout;
    gridLayout_spectrumWindow->setObjectName(QStringLiteral("gridLayout_spectrumWindow"));
    label_2 = label(groupBox_spectral, "label_2", tr("Spectrum Time Window:"));
    m_timeResolutionType = sizeCombo(groupBox_spectral, "m_timeResolutionType");
    m_updatesPerSecondCtrl = numericEdit(groupBox_spectral, "m_updatesPerSecondCtrl");
    gridLayout_spectrumWindow->addWidget(label_2, 0, 0);
    gridLayout_spectrumWindow->addWidget(m_timeResolutionType, 0, 1);
    gridLayout_spectrumWindow->addWidget(m_updatesPerSecondCtrl, 0, 2);
    // A sample text that gives the label a size until updateTimeWindowLabel replaces it.
    m_samplesPerBufferCtrl = label(groupBox_spectral, "m_samplesPerBufferCtrl", tr("updates / second (83 ms, 3680 samples)"));
    gridLayout_spectrumWindow->addWidget(m_samplesPerBufferCtrl, 1, 1, 1, 3);
    gridLayout_spectrumWindow->setColumnStretch(3, 1);
    spectral->addLayout(gridLayout_spectrumWindow);

    windowFunctionRow = new QHBoxLayout;
    m_wf_type = label(groupBox_spectral, "m_wf_type", tr("FFT-Window Function:"));
    m_windowFunction = sizeCombo(groupBox_spectral, "m_windowFunction");
    m_windowFunction->setMinimumWidth(75);
    m_windowFunction->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    windowFunctionRow->addWidget(m_wf_type);
    windowFunctionRow->addWidget(m_windowFunction);
    windowFunctionRow->addStretch(1);
    spectral->addLayout(windowFunctionRow);

    averagingRow = new QHBoxLayout;
    m_avgSpectrumLeftLabel = label(groupBox_spectral, "m_avgSpectrumLeftLabel", tr("Spectrum Averaging:"));
    m_avgSpectrumPitchDuration = numericEdit(groupBox_spectral, "m_avgSpectrumPitchDuration");
    m_ltasResolutionLabel = label(groupBox_spectral, "m_ltasResolutionLabel", tr("LTAS Overlap:"));
    m_ltasTimeResolution = numericEdit(groupBox_spectral, "m_ltasTimeResolution");
    averagingRow->addWidget(m_avgSpectrumLeftLabel);
    averagingRow->addWidget(m_avgSpectrumPitchDuration);
    averagingRow->addWidget(m_ltasResolutionLabel);
    averagingRow->addWidget(m_ltasTimeResolution);
    averagingRow->addStretch(1);
    spectral->addLayout(averagingRow);
    column->addWidget(groupBox_spectral);

    // Pitch Detection
    groupBox_pitch = new QGroupBox(tr("Pitch Detection"), frame);
    groupBox_pitch->setObjectName(QStringLiteral("groupBox_pitch"));
    gridLayout_pitch = new QGridLayout(groupBox_pitch);
    m_pitchLabel = label(groupBox_pitch, "m_pitchLabel", tr("Pitch Detection Time Window:"));
    m_pitchResolutionCombo = sizeCombo(groupBox_pitch, "m_pitchResolutionCombo");
    m_pitchSamplesPerBufferCtrl = label(groupBox_pitch, "m_pitchSamplesPerBufferCtrl", tr("updates / second"));
    gridLayout_pitch->addWidget(m_pitchLabel, 0, 0);
    gridLayout_pitch->addWidget(m_pitchResolutionCombo, 0, 1, 1, 2);
    gridLayout_pitch->addWidget(m_pitchSamplesPerBufferCtrl, 0, 3, 1, 2);
    label_6 = label(groupBox_pitch, "label_6", tr("Frequency range to detect:"));
    m_lowestFrequency = numericEdit(groupBox_pitch, "m_lowestFrequency");
    label_8 = label(groupBox_pitch, "label_8", tr("to"));
    m_highestFrequency = numericEdit(groupBox_pitch, "m_highestFrequency");
    gridLayout_pitch->addWidget(label_6, 1, 0);
    gridLayout_pitch->addWidget(m_lowestFrequency, 1, 1);
    gridLayout_pitch->addWidget(label_8, 1, 2);
    gridLayout_pitch->addWidget(m_highestFrequency, 1, 3);
    clarityRow = new QHBoxLayout;
    label_7 = label(groupBox_pitch, "label_7", tr("Minimum Clarity:"));
    m_minimumClarity = numericEdit(groupBox_pitch, "m_minimumClarity");
    label_5 = label(groupBox_pitch, "label_5", tr("Minimum Intensity:"));
    m_minimumIntensity = numericEdit(groupBox_pitch, "m_minimumIntensity");
    clarityRow->addWidget(label_7);
    clarityRow->addWidget(m_minimumClarity);
    clarityRow->addWidget(label_5);
    clarityRow->addWidget(m_minimumIntensity);
    clarityRow->addStretch(1);
    // The row has its own layout and spans all five columns, so the widths of its labels and edits
    // do not have to line up with the frequency range above.
    gridLayout_pitch->addLayout(clarityRow, 2, 0, 1, 5);
    m_preferHarmonicFundamental = new QCheckBox(tr("prefer harmonic fundamental"), groupBox_pitch);
    m_preferHarmonicFundamental->setObjectName(QStringLiteral("m_preferHarmonicFundamental"));
    gridLayout_pitch->addWidget(m_preferHarmonicFundamental, 3, 0, 1, 5);
    gridLayout_pitch->setColumnStretch(4, 1);
    column->addWidget(groupBox_pitch);

    // Profile
    horizontalLayout_profile = new QHBoxLayout;
    horizontalLayout_profile->addStretch(1);
    label_9 = label(frame, "label_9", tr("Profile:"));
    schemeListCombo = new AdjustedComboBox(frame);
    schemeListCombo->setObjectName(QStringLiteral("schemeListCombo"));
    m_manageProfileButton = new AdjustedPushButton2(frame);
    m_manageProfileButton->setObjectName(QStringLiteral("m_manageProfileButton"));
    m_manageProfileButton->setText(tr("Manage Profile"));
    horizontalLayout_profile->addWidget(label_9);
    horizontalLayout_profile->addWidget(schemeListCombo);
    horizontalLayout_profile->addWidget(m_manageProfileButton);
    column->addLayout(horizontalLayout_profile);
    column->addStretch(1);
}

// Thirteen consecutive powers of two, built on first use. Each entry is twice the one before, so
// the last is 4096 times the first. The index limit 12 used for clamping elsewhere is the last
// position here and must follow a change of the count.
const std::array<std::int32_t, 13>& AnalyzerInputOptionsDialog::transformSizes()
{
    static const std::array<std::int32_t, 13> sizes = [] {
        std::array<std::int32_t, 13> s{};
        for (int k = 0; k < 13; ++k)
            s[static_cast<size_t>(k)] = 1 << (k + Options::AnalyzerData::MinTransformOrder);
        return s;
    }();
    return sizes;
}

// A size that is not in the table gives index 0, the smallest size. The result is therefore a
// valid row for the combos, but it does not prove that the size was found.
int AnalyzerInputOptionsDialog::sizeIndexOf(int size)
{
    const auto& sizes = transformSizes();
    const auto it = std::find(sizes.begin(), sizes.end(), size);
    return it == sizes.end() ? 0 : static_cast<int>(it - sizes.begin());
}

AnalyzerInputOptionsDialog::AnalyzerInputOptionsDialog(DeviceOptionsDialogParent* sheet)
    : OptionsPage(dynamic_cast<QWidget*>(sheet))
    , SchemaEditorBase(AnalyzerInputDetail::globalProfiles(), false)
    , m_deviceOptions(&sheet->deviceOptions())
{
    using namespace AnalyzerInputDetail;
    // The page starts from the live settings, not from the selected profile. Without an engine the
    // record keeps its default values.
    if (AppEngine* e = engine())
        m_analyzerData = e->options().analyzerData;
    // Without a current profile the starting record is added as "Default". This comes before the
    // profile combo is filled below, so the filling works on a list that has the entry.
    if (!manager.currentSchema)
        manager.addSchema(L"Default", m_analyzerData, false);

    setupUi(this);
    setupHelpTexts();
    setTitleLabel(m_titleLabel);

    // The profile list functions work on this pointer, so it is set before the first fill. setupUi
    // must have created the combo by then.
    combo = schemeListCombo;
    fillSchemaCombo(false);

    alignFirstColumns(gridLayout_spectral, gridLayout_spectrumWindow);
    gridLayout_spectral->setVerticalSpacing(10);
    gridLayout_pitch->setVerticalSpacing(10);
    windowFunctionRow->setSpacing(10);
    averagingRow->setSpacing(10);
    clarityRow->setSpacing(10);
    horizontalLayout_profile->setContentsMargins(0, 25, 0, 0);
    horizontalLayout_profile->setSpacing(10);
    // The rows of these three combos carry a second text, the size in points or samples, under the
    // SecondaryText role. The window function and time window type combos have one text per row
    // and keep the normal layout.
    for (FontStyleComboBox* sizes : {m_frequencyResolution, m_frequencyResolutionHD, m_pitchResolutionCombo})
        sizes->twoColumnLayout = true;

    m_profileMenu = new QMenu(this);
    // Here tr is the class's own function, because a member is found before the helper that the
    // using directive brings in. The menu texts therefore do not go through the form's helper.
    m_reloadAction = m_profileMenu->addAction(tr("Reload"));
    m_saveAction = m_profileMenu->addAction(tr("Save"));
    m_renameAction = m_profileMenu->addAction(tr("Rename / Copy"));
    m_deleteAction = m_profileMenu->addAction(tr("Delete"));
    connect(m_reloadAction, &QAction::triggered, this, &AnalyzerInputOptionsDialog::onReloadProfile);
    connect(m_saveAction, &QAction::triggered, this, &AnalyzerInputOptionsDialog::onSaveProfile);
    connect(m_renameAction, &QAction::triggered, this, &AnalyzerInputOptionsDialog::onRenameOrCopyProfile);
    connect(m_deleteAction, &QAction::triggered, this, &AnalyzerInputOptionsDialog::onDeleteProfile);
    saveAction = m_saveAction;
    deleteAction = m_deleteAction;
    m_manageProfileButton->setMenu(m_profileMenu);
    // Qt sends activated just for a choice by the user, also when the same row is picked again.
    // Filling or selecting from code therefore does not load a profile over the current edits.
    connect(schemeListCombo, &QComboBox::activated, this, &AnalyzerInputOptionsDialog::onProfileActivated);

    setRetainSizeWhenHidden(m_spacerCombo1, true, true);
    // Comes last, because it fills the controls from the record and connects their change signals.
    initControls();
}

// The using declarations in the function body hide the class's own tr, so plain tr here and the
// one inside titledTip both translate in the form's context.
void AnalyzerInputOptionsDialog::setupHelpTexts()
{
    using AnalyzerInputDetail::titledTip;
    using AnalyzerInputDetail::tr;
    m_frequencyResolution->setToolTip(
        titledTip("Frequency Resolution = Analyzer Accuracy",
                  "The difference in Hz between two frequencies that the analyzer can still tell apart.<br>"
                  "<b><font color=\"red\">Caution:</font></b> a high accuracy needs more processing power."));
    m_frequencyResolutionHD->setToolTip(titledTip(
        "Spectrum Frequency Resolution",
        "The spectrum of the short-term view may use a higher frequency resolution than the spectrogram."));
    m_timeResolutionType->setToolTip(titledTip(
        "Time Window Format",
        "How the time window is entered: as updates per second, in milliseconds, or as the longest window "
        "that the chosen frequency resolution allows."));
    m_updatesPerSecondCtrl->setToolTip(titledTip(
        "Spectrum Time Window Value",
        "More updates per second give a better time resolution and a lower frequency accuracy, and the reverse."));
    m_windowFunction->setToolTip(tr("The window function is applied to each buffer to reduce frequency leakage. "
                                    "Refer to the documentation for more details."));
    m_avgSpectrumPitchDuration->setToolTip(titledTip(
        "Spectrum Averaging Duration",
        "During recording and playback the spectrum is averaged over this sliding window to reduce flicker."));
    m_ltasTimeResolution->setToolTip(titledTip(
        "Long Term Average Spectrum Overlap",
        "The number of spectral slices per second from which the long-term average spectrum of the selected "
        "range is averaged."));
    m_pitchResolutionCombo->setToolTip(titledTip(
        "Pitch Detection Time Window",
        "The window in samples and the lowest frequency it can detect. Longer windows detect lower pitches "
        "with less time resolution."));
    m_lowestFrequency->setToolTip(titledTip(
        "Lowest Frequency", "Pitch detection ignores lower frequencies, such as low-frequency noise."));
    m_highestFrequency->setToolTip(titledTip(
        "Highest Frequency", "Pitch detection ignores higher frequencies, such as high-frequency noise."));
    m_minimumClarity->setToolTip(titledTip("Minimum Clarity Threshold", "The clarity a pitch needs to be accepted."));
    m_minimumIntensity->setToolTip(
        titledTip("Minimum Intensity Threshold", "The intensity in dB a pitch needs to be accepted."));
    m_preferHarmonicFundamental->setToolTip(titledTip(
        "Prefer Harmonic Fundamental",
        "Look for the fundamental of harmonic sounds rather than for the loudest harmonic."));
    schemeListCombo->setToolTip(titledTip(
        "Profile Selection",
        "Predefined or user-defined profiles for singing, speech or non-harmonic instruments."));
    m_manageProfileButton->setToolTip(
        titledTip("Manage Profiles", "Reload, save, rename or delete user-defined profiles."));
}

// Ranges and list items are set before updateControls runs, because a stored window function or
// time window type can be selected only when its row exists. Call it once: a second call would
// append the items and connect the signals again.
void AnalyzerInputOptionsDialog::initControls()
{
    using namespace AnalyzerInputDetail;
    m_samplingRate->setText(QString::number(samplingRate()));
    m_avgSpectrumPitchDuration->setRange(0, 2000, 0, NumericEditUnit::Ms, 0, 1, true);
    m_lowestFrequency->setRange(0, 20000, 0, NumericEditUnit::Hz, 0, 1, true);
    m_highestFrequency->setRange(0, 20000, 0, NumericEditUnit::Hz, 0, 1, true);
    m_minimumClarity->setRange(0, 100, 0, NumericEditUnit::Percent, 1, 1, false);
    m_minimumIntensity->setRange(-100, 0, -50, NumericEditUnit::dB, 1, 1, false);
    m_ltasTimeResolution->setRange(1, 25, 10, NumericEditUnit::StepsPerSecond, 1, 1, false);

    // The window number goes in as item data. updateControls looks it up with findData, and
    // readPlainControls reads it back.
    for (const WindowFunctionItem& item : windowFunctions)
        m_windowFunction->addItem(uiString(item.text), item.number);
    const char* const types[] = {"Updates per Second", "Milliseconds", "Maximum Frequency Resolution"};
    for (int i = 0; i < 3; ++i)
        m_timeResolutionType->addItem(QCoreApplication::translate("AnalyzerInputOptionsDialog", types[i]), i);

    // While m_initialised is false, the updateReadouts call at the end of updateControls returns
    // at once, so the read-outs are built by the explicit call that follows. The signals are
    // connected after both, so the first filling does not mark the page as modified.
    updateControls();
    m_initialised = true;
    updateReadouts(true, true);
    connectControls();
}

void AnalyzerInputOptionsDialog::connectControls()
{
    connect(m_frequencyResolution, &QComboBox::currentIndexChanged, this, &AnalyzerInputOptionsDialog::onTransformSizeChanged);
    connect(m_frequencyResolutionHD, &QComboBox::currentIndexChanged, this,
            &AnalyzerInputOptionsDialog::onHDTransformSizeChanged);
    // The window function, like the edits and the check box that connect straight to SetModified,
    // is not copied to the record on each change. Its value stays in the control until
    // readPlainControls collects it for a save or an apply.
    connect(m_windowFunction, &QComboBox::currentIndexChanged, this, &OptionsPage::SetModified);
    connect(m_timeResolutionType, &QComboBox::currentIndexChanged, this, &AnalyzerInputOptionsDialog::onTimeWindowTypeChanged);
    connect(m_updatesPerSecondCtrl, &NumericEditWidget::valueChanged, this,
            &AnalyzerInputOptionsDialog::onTimeWindowValueChanged);
    connect(m_pitchResolutionCombo, &QComboBox::currentIndexChanged, this, &AnalyzerInputOptionsDialog::onPitchWindowChanged);
    for (NumericEditWidget* edit : {m_avgSpectrumPitchDuration, m_ltasTimeResolution, m_minimumClarity, m_minimumIntensity})
        connect(edit, &NumericEditWidget::valueChanged, this, &OptionsPage::SetModified);
    for (NumericEditWidget* edit : {m_lowestFrequency, m_highestFrequency})
        connect(edit, &NumericEditWidget::valueChanged, this, &AnalyzerInputOptionsDialog::onFrequencyRangeChanged);
    connect(m_preferHarmonicFundamental, &QAbstractButton::toggled, this, &OptionsPage::SetModified);
}

// A session with recorded frames decides the rate, since its data is what gets analysed. An empty
// session, or none, falls back to the input rate of the device options, and 44100 is the last
// resort. Callers ask again for each refresh, as the answer changes with the session.
int AnalyzerInputOptionsDialog::samplingRate() const
{
    AppEngine* e = AnalyzerInputDetail::engine();
    if (e && e->hasActiveFileSession()) {
        FileSession* session = e->currentFileSession();
        if (session && session->fileManager() && session->fileManager()->frameCount() > 0)
            return static_cast<int>(session->samplingRate());
    }
    return m_deviceOptions ? m_deviceOptions->inputSamplingRate() : 44100;
}

// Goes from the record to the widgets, with signals blocked or values set quietly so that the
// change handlers do not write back into the record halfway through. Units change on the way: a
// duration of 0.25 s is shown as 250 ms and a clarity of 0.8 as 80 percent. readPlainControls does
// the reverse.
void AnalyzerInputOptionsDialog::updateControls()
{
    // The indices are set before updateReadouts, which uses them to select the rows when it
    // refills both size combos.
    m_transformSizeIndex = sizeIndexOf(m_analyzerData.numPointsPerTransform);
    m_hdTransformSizeIndex = sizeIndexOf(m_analyzerData.numPointsPerHDTransform);
    {
        const QSignalBlocker blocker(m_windowFunction);
        const int item = m_windowFunction->findData(m_analyzerData.windowFunction2);
        // A number without a row leaves the current selection as it is.
        if (item >= 0)
            m_windowFunction->setCurrentIndex(item);
    }
    {
        const QSignalBlocker blocker(m_timeResolutionType);
        const int type = m_analyzerData.windowSizeType;
        // A type outside the list is shown as the first row; the record itself is not changed
        // here.
        m_timeResolutionType->setCurrentIndex(type >= 0 && type < m_timeResolutionType->count() ? type : 0);
    }
    updateTimeWindowEdit();
    m_avgSpectrumPitchDuration->setValueQuietly(std::round(m_analyzerData.ltasDuration * 1000.0));
    m_ltasTimeResolution->setValueQuietly(m_analyzerData.ltasTimeResolution);
    m_lowestFrequency->setValueQuietly(m_analyzerData.lowestFrequency);
    m_highestFrequency->setValueQuietly(m_analyzerData.highestFrequency);
    m_minimumClarity->setValueQuietly(m_analyzerData.minimumClarity * 100.0);
    m_minimumIntensity->setValueQuietly(m_analyzerData.minimumIntensity);
    {
        const QSignalBlocker blocker(m_preferHarmonicFundamental);
        m_preferHarmonicFundamental->setChecked(m_analyzerData.preferHarmonicFundamental);
    }
    updateReadouts(true, true);
}

// The record keeps updates per second whatever unit is shown, so the edit gets a new range and
// value for each type. The longest window is one transform: at 48000 Hz and 4096 points the lower
// limit is 11.72 updates per second, which in milliseconds is an upper limit of 85.33.
void AnalyzerInputOptionsDialog::updateTimeWindowEdit()
{
    const double rate = samplingRate();
    const double lowest = rate / m_analyzerData.numPointsPerTransform;
    const QSignalBlocker blocker(m_updatesPerSecondCtrl);
    switch (m_analyzerData.windowSizeType) {
    case Options::WindowSizeCalculator::UpdatesPerSecond:
        m_updatesPerSecondCtrl->setVisible(true);
        m_updatesPerSecondCtrl->setRange(lowest, 1000, m_analyzerData.updatesPerSecond, NumericEditUnit::None, 2, 1, true);
        break;
    case Options::WindowSizeCalculator::Milliseconds:
        m_updatesPerSecondCtrl->setVisible(true);
        // Milliseconds are the reciprocal of the stored value: 20 updates per second are shown as
        // 50 ms.
        m_updatesPerSecondCtrl->setRange(1, 1000 / lowest, 1000 / m_analyzerData.updatesPerSecond, NumericEditUnit::Ms, 2,
                                         0.1, true);
        break;
    default:
        // With the window as long as the resolution allows there is no value to enter, so the edit
        // is hidden.
        m_updatesPerSecondCtrl->setVisible(false);
        break;
    }
}

// Rebuilds the rate-dependent lists and texts, in two groups so that a pitch change leaves the
// size combos alone and a time window change leaves the pitch combo alone. m_refreshing stops
// nested calls, and the blockers keep the refilled size combos from calling the handlers that led
// here. Both flags make the call return without an update, so it must not be relied on before
// initControls has set m_initialised.
void AnalyzerInputOptionsDialog::updateReadouts(bool resolution, bool pitch)
{
    if (!m_initialised || m_refreshing)
        return;
    m_refreshing = true;
    const QSignalBlocker spectrogram(m_frequencyResolution);
    const QSignalBlocker spectrum(m_frequencyResolutionHD);
    if (resolution) {
        updateTimeWindowLabel();
        fillTransformSizeCombo(m_frequencyResolution, m_pointsPerTransform, m_transformSizeIndex, 0);
        fillTransformSizeCombo(m_frequencyResolutionHD, m_pointsPerTransformHDCtrl, m_hdTransformSizeIndex,
                               m_transformSizeIndex);
    }
    if (pitch) {
        // The pitch analyser's frame length is the record's pitch frame size.
        const int rate = samplingRate();
        const int frame = m_analyzerData.pitchFrameSize(rate);
        // Shows the frame in milliseconds and samples: 2048 samples at 44100 Hz are 46.4 ms. The
        // 1000.0 comes first so that the division is not done in integers.
        m_pitchSamplesPerBufferCtrl->setText(
            AnalyzerInputDetail::formatted(AnalyzerInputDetail::PitchWindowText, 1000.0 * frame / rate, frame));
        fillPitchWindowCombo();
    }
    m_refreshing = false;
}

// Refills one size combo with a row per transform size, showing the frequency step with the number
// of points beside it. Row and size index are the same, which the change handlers rely on. The
// rows before markedItems are marked: the spectrogram passes 0, and the spectrum passes the
// spectrogram's index, so index 3 marks rows 0 to 2.
void AnalyzerInputOptionsDialog::fillTransformSizeCombo(QComboBox* combo, QLabel* label, int index, int markedItems)
{
    const QSignalBlocker blocker(combo);
    const double rate = samplingRate();
    combo->clear();
    const auto& sizes = transformSizes();
    for (size_t i = 0; i < sizes.size(); ++i) {
        combo->addItem(AnalyzerInputDetail::frequencyText(rate / sizes[i]));
        const int row = static_cast<int>(i);
        combo->setItemData(row, AnalyzerInputDetail::tr("%1 points").arg(sizes[i]), FontStyleRoles::SecondaryText);
        // Sizes below the spectrogram's stay selectable but are drawn grey and never highlighted.
        if (row < markedItems) {
            combo->setItemData(row, true, FontStyleRoles::Header);
            combo->setItemData(row, QColor(Qt::gray), Qt::ForegroundRole);
        }
    }
    // Clearing the combo lost the selection, so it is restored from the index the page keeps. The
    // blocker above makes sure that neither step counts as a user choice.
    combo->setCurrentIndex(index);
    QString text;
    if (StringTable* table = StringTable::instance())
        table->format(AnalyzerInputDetail::PointsPerTransformText, text, sizes[static_cast<size_t>(std::clamp(index, 0, 12))]);
    label->setText(text);
}

void AnalyzerInputOptionsDialog::updateTimeWindowLabel()
{
    const int rate = samplingRate();
    // The window length in samples comes from the record, which takes the rate into account. With
    // 3680 samples at 44100 Hz the label gets 11.98 updates per second, 83.4 ms and 3680.
    const int e = m_analyzerData.transformSize(rate);
    QString text;
    if (StringTable* table = StringTable::instance())
        table->format(AnalyzerInputDetail::TimeWindowText, text, double(rate) / e, 1000.0 * e / rate, e);
    m_samplesPerBufferCtrl->setText(text);
}

// Lists one frame length per power of two, with the lowest frequency as the main text: the one
// whose single period fills the frame. At 48000 Hz, order 8 gives 256 samples and 187.5 Hz, and
// order 13 gives 8192 samples and 5.9 Hz.
void AnalyzerInputOptionsDialog::fillPitchWindowCombo()
{
    const QSignalBlocker blocker(m_pitchResolutionCombo);
    const int rate = samplingRate();
    int low = 8;
    int high = 13;
    // The record may adjust both limits for this rate, so the rows can differ between rates. That
    // is why the frame length is stored as item data instead of being worked out from the row.
    m_analyzerData.pitchFrameOrderRange(rate, low, high);
    m_pitchResolutionCombo->clear();
    const int current = m_analyzerData.pitchFrameSize(rate);
    // The first row is selected when the record's frame length is not among those listed.
    int selected = 0;
    for (int p = low; p <= high; ++p) {
        const int frame = 1 << p;
        const int row = m_pitchResolutionCombo->count();
        m_pitchResolutionCombo->addItem(AnalyzerInputDetail::frequencyText(double(rate) / frame) + QLatin1Char(' ') +
                                            AnalyzerInputDetail::tr("min"),
                                        frame);
        m_pitchResolutionCombo->setItemData(row, AnalyzerInputDetail::tr("%1 samples").arg(frame),
                                            FontStyleRoles::SecondaryText);
        if (frame == current)
            selected = row;
    }
    m_pitchResolutionCombo->setCurrentIndex(selected);
}

void AnalyzerInputOptionsDialog::onTransformSizeChanged(int index)
{
    // Rejects the -1 that a combo reports when it has no selection, before it is used as an array
    // index.
    if (index < 0 || index >= static_cast<int>(transformSizes().size()))
        return;
    m_transformSizeIndex = index;
    m_analyzerData.setNumPointsPerTransform(transformSizes()[static_cast<size_t>(index)], true);
    // Setting the spectrogram size may also move the spectrum size in the record, so that index is
    // read back from the record before the combos are refilled.
    m_hdTransformSizeIndex = sizeIndexOf(m_analyzerData.numPointsPerHDTransform);
    // The transform size limits the window length, so the edit's range has to follow it before the
    // read-outs are refreshed.
    updateTimeWindowEdit();
    updateReadouts(true, true);
    SetModified();
}

// The spectrogram's index stays as it is. The time window edit and both size lists are still
// rebuilt, since they are derived from the same record.
void AnalyzerInputOptionsDialog::onHDTransformSizeChanged(int index)
{
    if (index < 0 || index >= static_cast<int>(transformSizes().size()))
        return;
    m_hdTransformSizeIndex = index;
    m_analyzerData.setNumPointsPerHDTransform(transformSizes()[static_cast<size_t>(index)], true);
    updateTimeWindowEdit();
    updateReadouts(true, true);
    SetModified();
}

// The type is stored before the edit is rebuilt, because updateTimeWindowEdit picks range and unit
// from it. Pitch read-outs do not depend on the type and are left out.
void AnalyzerInputOptionsDialog::onTimeWindowTypeChanged(int index)
{
    const int type = m_timeResolutionType->itemData(index).toInt();
    if (type >= 0 && type <= 2)
        m_analyzerData.setWindowSizeType(static_cast<unsigned>(type));
    updateTimeWindowEdit();
    updateReadouts(true, false);
    SetModified();
}

// The number is handed over as shown, in updates per second or milliseconds, so the type in the
// record must already match the edit. The edit itself is not rebuilt, as the value has just come
// from it.
void AnalyzerInputOptionsDialog::onTimeWindowValueChanged(double value)
{
    m_analyzerData.setUpdateValue(value);
    updateReadouts(true, false);
    SetModified();
}

void AnalyzerInputOptionsDialog::onPitchWindowChanged(int index)
{
    const int rate = samplingRate();
    const int frame = m_pitchResolutionCombo->itemData(index).toInt();
    if (rate > 0 && frame > 0)
        m_analyzerData.setPitchUpdatesPerSecond(double(rate) / frame);
    updateReadouts(false, true);
    SetModified();
}

// Limits entered the wrong way round are exchanged, not rejected: 500 to 400 becomes 400 to 500.
// Equal limits are left as they are.
void AnalyzerInputOptionsDialog::onFrequencyRangeChanged()
{
    const double lowest = m_lowestFrequency->value();
    const double highest = m_highestFrequency->value();
    if (lowest > highest) {
        m_lowestFrequency->setValueQuietly(highest);
        m_highestFrequency->setValueQuietly(lowest);
    }
    SetModified();
}

void AnalyzerInputOptionsDialog::updateFromSettings()
{
    if (AppEngine* e = AnalyzerInputDetail::engine())
        showProfile(e->options().analyzerData);
}

// Replaces the working record, so edits not yet applied are lost. Calls during an apply are
// ignored, because they would overwrite the record OnOK is still reading and mark the page as
// modified again.
void AnalyzerInputOptionsDialog::showProfile(const Options::AnalyzerData& record)
{
    if (m_applying)
        return;
    m_analyzerData = record;
    updateControls();
    SetModified();
}

void AnalyzerInputOptionsDialog::onSchemaItemAdded(int row, const std::wstring& name, const Options::AnalyzerData& record)
{
    (void)name;
    // Gives the new row of the profile list the description kept in the record.
    setItemDescription(row, record);
}

// The sizes in points stay the same, but their meaning in Hz and milliseconds follows the rate:
// 4096 points are 10.8 Hz at 44100 and 11.7 Hz at 48000. The lists and texts are therefore
// rebuilt, without marking the page as modified.
void AnalyzerInputOptionsDialog::onDeviceOptionsChanged()
{
    m_samplingRate->setText(QString::number(samplingRate()));
    updateReadouts(true, true);
}

void AnalyzerInputOptionsDialog::onActiveFileSessionChanged(FileSession* session)
{
    (void)session;
    // The session is not used directly, because samplingRate asks the engine for the current one.
    onDeviceOptionsChanged();
}

void AnalyzerInputOptionsDialog::onFileSessionLoaded(FileSession* session)
{
    (void)session;
    onDeviceOptionsChanged();
}

// Applies the page. The profile list is handed back first and in any case, so it is stored even
// when there is no engine or no modification; in those cases the engine is left running
// undisturbed.
void AnalyzerInputOptionsDialog::OnOK()
{
    AppEngine* e = AnalyzerInputDetail::engine();
    if (ProgramObjects* objects = ProgramObjects::instance())
        objects->analyzerProfiles = manager;
    // Keeps showProfile from reacting while the engine is updated. It has to be cleared on each
    // way out, or the page would ignore later profiles and settings.
    m_applying = true;
    if (!isModified() || !e) {
        m_applying = false;
        return;
    }
    const WaitCursorGuard busy;
    // The state is taken before stopAll, since afterwards there would be no running state left to
    // resume.
    const EngineStateId state = e->currentStateId();
    e->stopAll(true);

    Options::AnalyzerData& target = e->options().analyzerData;
    const auto& sizes = transformSizes();
    // The spectrogram size goes first, because setting it may change the spectrum size, which is
    // then set to the user's choice. Single values are written instead of the whole record, which
    // may be a copy of a profile with its readOnly and isDefault marks.
    target.setNumPointsPerTransform(sizes[static_cast<size_t>(std::clamp(m_transformSizeIndex, 0, 12))], true);
    target.setNumPointsPerHDTransform(sizes[static_cast<size_t>(std::clamp(m_hdTransformSizeIndex, 0, 12))], true);
    const int type = m_timeResolutionType->currentData().toInt();
    if (type >= 0 && type <= 2)
        target.setWindowSizeType(static_cast<unsigned>(type));
    // The type has to be set before this value, because the same number means updates per second
    // under one type and milliseconds under another.
    target.setUpdateValue(m_updatesPerSecondCtrl->value());
    readPlainControls(target);
    // Taken from the record and not from the combo, which offers just whole powers of two; a
    // stored rate that the user did not touch is passed on as it was.
    target.setPitchUpdatesPerSecond(m_analyzerData.pitchUpdatesPerSecond);

    // The update threads are stopped before the update is requested, so that they do not run on
    // while it replaces what they work with.
    if (FileSession* session = e->currentFileSession())
        session->stopUpdateThreads();
    e->requestUpdate(EngineUpdateLevel::All, false);
    clearModified();
    e->resumeState(state);
    m_applying = false;
}

// Collects the values that the page does not copy to its record on each change; sizes, time window
// and pitch window are left to the callers. Milliseconds go back to seconds and percent to a
// fraction, so 250 becomes 0.25 and 80 becomes 0.8.
void AnalyzerInputOptionsDialog::readPlainControls(Options::AnalyzerData& record) const
{
    const int window = m_windowFunction->currentData().toInt();
    // A window number outside the valid range leaves the record's own value in place.
    if (window >= 0 && window <= static_cast<int>(Options::AnalyzerData::MaxWindowFunction))
        record.windowFunction2 = static_cast<unsigned>(window);
    record.ltasDuration = m_avgSpectrumPitchDuration->value() / 1000.0;
    record.ltasTimeResolution = m_ltasTimeResolution->value();
    record.lowestFrequency = m_lowestFrequency->value();
    record.highestFrequency = m_highestFrequency->value();
    record.minimumClarity = m_minimumClarity->value() / 100.0;
    record.minimumIntensity = m_minimumIntensity->value();
    record.preferHarmonicFundamental = m_preferHarmonicFundamental->isChecked();
}

// Drops the edits made since the profile was chosen by copying the stored profile over the record.
// Without a current profile nothing happens.
void AnalyzerInputOptionsDialog::onReloadProfile()
{
    if (!manager.currentSchema)
        return;
    m_analyzerData = *manager.currentSchema;
    updateControls();
    SetModified();
}

void AnalyzerInputOptionsDialog::onSaveProfile()
{
    // The profile stores what the page shows, including the values only its controls hold.
    readPlainControls(m_analyzerData);
    saveSchema(m_analyzerData, false, QString());
    // The profile list goes back to the program with the next apply, also when nothing else
    // changed.
    SetModified();
}

void AnalyzerInputOptionsDialog::onRenameOrCopyProfile()
{
    // A result of 0 means that nothing was changed. Otherwise the page is marked as modified,
    // since the list has to go back to the program.
    if (renameOrCopySchema() != 0)
        SetModified();
}

void AnalyzerInputOptionsDialog::onDeleteProfile()
{
    const Options::AnalyzerData* current = manager.currentSchema;
    // Read-only and default profiles cannot be deleted. The test comes before the question, so the
    // user is not asked about something that would be refused.
    if (!current || current->readOnly || current->isDefault)
        return;
    const QString text = AnalyzerInputDetail::tr("Delete '%1'?").arg(QString::fromStdWString(manager.currentName));
    if (!prompter().question(QApplication::activeWindow(), AnalyzerInputDetail::tr("Confirm Deletion"), text))
        return;
    // The combo is refilled only after a successful deletion, so that it does not go on listing
    // the removed profile. The page's other controls are not touched directly here.
    if (manager.deleteCurrentSchema(false)) {
        fillSchemaCombo(true);
        SetModified();
    }
}

void AnalyzerInputOptionsDialog::onProfileActivated()
{
    onSchemaComboChanged(true);
}
