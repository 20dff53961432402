/*
 * Runs the form that edits the pitch and overtone settings of a generated tone, working on a
 * record handed in from outside. The constructor builds the widgets, then the range controller,
 * then fills and connects everything; loadData and saveData later copy between record and form.
 * User edits run a handler that adapts the visible controls and emits a change signal, which
 * m_loading holds back while code fills the form. The start note is also mirrored in the shared
 * tone selection: m_toneGuard stops the two directions, form to selection and selection to form,
 * from triggering each other.
 */
#include "tonegen/window/ToneGeneratorFundamental.h"

#include "engine/signal/analysis/Analyzer.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/signal/frames/FreqViewModelSpectrum.h"
#include "engine/control/session/FileSession.h"
#include "foundation/CrossThreadCall.h"
#include "options/FrequencyConverter.h"
#include "options/SelectedTone.h"
#include "options/SliderData.h"
#include "options/SliderLine.h"
#include "options/ToneGeneratorOptions.h"
#include "widgets/FontStyleComboBox.h"
#include "widgets/FreqRangeWidgetController.h"
#include "widgets/HarmonicAmplitudeEditor.h"
#include "widgets/NumericEdit.h"
#include "widgets/Prompter.h"
#include "widgets/UiUtilities.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDebug>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTextEdit>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {
using TG = Options::ToneGeneratorOptions;

// Row order of the pitch-type list with the type each row stands for.
struct FundamentalTypeRow
{
    // Stored as the item data of the row, so the record keeps this number and not the row
    // position. The rows can therefore stand in any order on screen.
    int type;
    const char* text;
};
// QT_TRANSLATE_NOOP only marks the texts for translation and leaves plain literals, which lets the
// table be constexpr. The lookup happens in fundamentalText when the list is filled. Type and
// position differ: the third row, index 2, has type 11.
constexpr FundamentalTypeRow kFundamentalTypeRows[] = {
    {0, QT_TRANSLATE_NOOP("ToneGeneratorFundamental", "Constant Pitch")},
    {1, QT_TRANSLATE_NOOP("ToneGeneratorFundamental", "Single Step")},
    {11, QT_TRANSLATE_NOOP("ToneGeneratorFundamental", "Use Overtone Sliders")},
    {4, QT_TRANSLATE_NOOP("ToneGeneratorFundamental", "Major triad")},
    {2, QT_TRANSLATE_NOOP("ToneGeneratorFundamental", "Major scale")},
    {5, QT_TRANSLATE_NOOP("ToneGeneratorFundamental", "Minor triad")},
    {3, QT_TRANSLATE_NOOP("ToneGeneratorFundamental", "Minor scale")},
    {8, QT_TRANSLATE_NOOP("ToneGeneratorFundamental", "Fifth + Fourth")},
    {9, QT_TRANSLATE_NOOP("ToneGeneratorFundamental", "Intervals")},
    {6, QT_TRANSLATE_NOOP("ToneGeneratorFundamental", "Sweep (linear)")},
    {7, QT_TRANSLATE_NOOP("ToneGeneratorFundamental", "Sweep (log)")},
    {10, QT_TRANSLATE_NOOP("ToneGeneratorFundamental", "Semitone steps")},
    {12, QT_TRANSLATE_NOOP("ToneGeneratorFundamental", "Click Track")},
};
// Channel on which this form selects its own start note. Incoming notes are read from channel 0,
// so the two kinds of selection stay apart.
constexpr int kToneChannel = 3;

// The context string must match the one in the table's QT_TRANSLATE_NOOP marks, otherwise the
// translation is not found and the English text is returned.
QString fundamentalText(const char* text)
{
    return QCoreApplication::translate("ToneGeneratorFundamental", text);
}
} // namespace

// The record is stored as a plain pointer and read here without a check, so it must not be null
// and must stay alive as long as the handlers can run. Without an engine the MIDI base gets a null
// dispatcher. The order of the steps matters: widgets first, then the range controller that points
// to them, then initControls, which uses both.
ToneGeneratorFundamental::ToneGeneratorFundamental(QWidget* parent, Options::ToneGeneratorOptions* record)
    : QWidget(parent)
    , MidiInputSource(AppEngine::global() ? AppEngine::global()->toneDispatcher() : nullptr, this)
    , m_record(record)
{
    // Takes up the selection ownership that the destructor looks for when it decides whether to
    // clear the tones.
    if (ToneDispatcher* d = dispatcher())
        m_owner.activate(*d);
    buildForm();
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The load and swap buttons exist in two variants. Only the Win variants are shown or hidden
    // later by the pitch type.
    m_loadSliderPitchButtonMac->hide();
    m_swapFromToButtonMac->hide();

    // Needs the finished form, because it receives pointers to the note lists, the frequency
    // edits, the octave box and the swap button.
    m_range = std::make_unique<FreqRangeWidgetController>(nullptr, m_minNoteCombo, m_maxNoteCombo, m_editSpinScaleMin,
                                                          m_editSpinScaleMax, m_octavesOnly, m_swapFromToButtonWin);
    // Set before initControls connects hasChanged, so filling in the initial range does not reach
    // onFrequencyRangeChanged yet.
    m_range->initRange(m_record->fundamentalFrom, m_record->fundamentalTo, 20000.0, 20000.0);

    // These ranges and start values are also set before any valueChanged connection exists, so
    // opening the form does not count as an edit.
    m_editSpinBreathiness->setRange(0, 100, m_record->breathiness, NumericEditUnit::Percent, 2, 1.0, false);
    m_editSpinScaleTransition->setRange(0, 100, m_record->transitionFraction, NumericEditUnit::Percent, 0, 1.0, false);
    m_clickTrackTempo->setRange(1, 1000, m_record->clickTempo, NumericEditUnit::None, 0, 1.0, true);
    m_clickTrackBeatsPerMeasure->setRange(1, 20, m_record->beatsPerMeasure, NumericEditUnit::None, 0, 1.0, false);
    m_clickDuration->setRange(1, 100, m_record->clickDuration, NumericEditUnit::Ms, 0, 1.0, false);
    m_editSpinAmplitudeDBDelta->setRange(-32, 32, m_record->harmonicAmplitudeDelta, NumericEditUnit::dB, 2, 0.1, false);
    // Provisional setup: this edit serves as a count or as a frequency, and onChangeNumberType
    // sets the range for the chosen mode as soon as initControls runs.
    m_editSpinNumHarmonics->setRange(1, 24000, m_record->maxHarmonicFrequency, NumericEditUnit::Hz, 0, 1.0, true);
    // Also provisional, since onChangeSpacingType chooses between the ranges 1 to 5 and 0 to 5 and
    // between two record fields.
    m_editSpinLacunarity->setRange(0, 5, m_record->lacunarity, NumericEditUnit::None, 2, 0.01, false);
    // The number, factor and dB edits keep their room when a type hides them.
    for (QWidget* w : std::initializer_list<QWidget*>{m_editSpinNumHarmonics, m_editSpinLacunarity,
                                                      m_editSpinAmplitudeDBDelta})
        setRetainSizeWhenHidden(w, true, false);

    // One menu serves both the amplitude editor and the small menu button below it. The form is
    // its parent and deletes it.
    m_harmonicsMenu = new QMenu(this);
    m_matchHarmonics = m_harmonicsMenu->addAction(tr("Match harmonics of current spectrum"));
    m_harmonicsMenu->addSeparator();
    m_resonancesApplied = m_harmonicsMenu->addAction(tr("Resonances are applied"));
    m_resonancesApplied->setCheckable(true);
    m_resonancesApplied->setChecked(m_record->applyFormantFilter);
    m_harmonicAmplitudeEditor->setContextMenu(m_harmonicsMenu);
    // The editor is given the record before updateFromOptions asks it to take its state from
    // there.
    m_harmonicAmplitudeEditor->setGeneratorOptions(m_record);
    m_harmonicEditorContextMenuButton->contextMenu = m_harmonicsMenu;
    m_harmonicAmplitudeEditor->updateFromOptions(true);

    // Comes last because it runs the change handlers, which need the range controller and all
    // edits in place.
    initControls();
}

// The selection is cleared only if this form still owns it, so closing it leaves alone the tones
// of an owner that took over in the meantime.
ToneGeneratorFundamental::~ToneGeneratorFundamental()
{
    // Closing the window clears every selected tone, in every source.
    if (ToneDispatcher* d = dispatcher())
        if (d->owner() == &m_owner)
            d->clearOwnerSelection(true);
    // The child widgets are deleted later, by the QWidget base destructor. Dropping the controller
    // here means it goes while the widgets it points to still exist.
    m_range.reset();
}

// Looks the dispatcher up on each call instead of caching it. The result is null when there is no
// engine, so callers have to test it.
ToneDispatcher* ToneGeneratorFundamental::dispatcher() const
{
    AppEngine* engine = AppEngine::global();
    return engine ? engine->toneDispatcher() : nullptr;
}

// Creates widgets and layouts only. It reads nothing from the record and connects no signals,
// which is why it can run before the ranges and lists are set up. Labels, layouts and spacers that
// the handlers change later are kept as members; the others are left to their parents.
void ToneGeneratorFundamental::buildForm()
{
    setObjectName(QStringLiteral("ToneGeneratorFundamental"));
    setWindowTitle(tr("Fundamental & Overtones"));
    auto* outer = new QHBoxLayout(this);
    m_leftLayout = new QVBoxLayout();
    outer->addLayout(m_leftLayout);

    auto* waveGrid = new QGridLayout();
    waveGrid->addWidget(new QLabel(tr("Fundamental:"), this), 0, 0);
    m_waveformTypeCombo = new QComboBox(this);
    m_waveformTypeCombo->setObjectName(QStringLiteral("m_waveformTypeCombo"));
    m_waveformTypeCombo->setToolTip(tr("Select the fundamental waveform out of which this sound is composed by adding "
                                       "multiple waveforms of this type together."));
    waveGrid->addWidget(m_waveformTypeCombo, 0, 1);
    m_whiteNoiseLabel = new QLabel(tr("White Noise (Breathiness):"), this);
    waveGrid->addWidget(m_whiteNoiseLabel, 1, 0);
    m_editSpinBreathiness = new NumericEditWidget(this);
    m_editSpinBreathiness->setToolTip(tr("Set the amount of white noise in the generated sound. This can simulate "
                                         "breathiness in a voice, or background noise of a recording."));
    waveGrid->addWidget(m_editSpinBreathiness, 1, 1);
    m_leftLayout->addLayout(waveGrid);
    // Kept as a member because onChangeWaveform turns it from a fixed gap of 6 pixels into an
    // expanding one when the pitch box below it is hidden.
    m_waveformSpacer = new QSpacerItem(10, 6, QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_leftLayout->addItem(m_waveformSpacer);

    m_scaleRange_groupBox = new QGroupBox(tr("Pitch"), this);
    m_pitchLayout = new QVBoxLayout(m_scaleRange_groupBox);
    auto* typeRow = new QGridLayout();
    typeRow->addWidget(new QLabel(tr("Type:"), m_scaleRange_groupBox), 0, 0);
    m_fundamentalTypeCombo = new FontStyleComboBox(m_scaleRange_groupBox);
    m_fundamentalTypeCombo->setObjectName(QStringLiteral("m_fundamentalTypeCombo"));
    m_fundamentalTypeCombo->setToolTip(tr("Select the movement of the pitch between the <b>from</b> and the <b>to</b> note."));
    typeRow->addWidget(m_fundamentalTypeCombo, 0, 1);
    m_smoothnessLabel = new QLabel(tr("Smoothness:"), m_scaleRange_groupBox);
    typeRow->addWidget(m_smoothnessLabel, 1, 0);
    m_editSpinScaleTransition = new NumericEditWidget(m_scaleRange_groupBox);
    m_editSpinScaleTransition->setToolTip(tr("The <b>Smoothness</b> determines how gradually the pitch changes from "
                                             "one note to the next."));
    typeRow->addWidget(m_editSpinScaleTransition, 1, 1);
    m_pitchLayout->addLayout(typeRow);

    auto* buttonsRow = new QHBoxLayout();
    m_loadSliderPitchButtonWin = new QToolButton(m_scaleRange_groupBox);
    m_loadSliderPitchButtonWin->setText(tr("Load Slider Pitch"));
    m_loadSliderPitchButtonMac = new QPushButton(tr("Load Slider Pitch"), m_scaleRange_groupBox);
    m_returnToStart = new QCheckBox(tr("return to start"), m_scaleRange_groupBox);
    m_returnToStart->setToolTip(tr("If checked, the pitch will move back to the <b>from</b> note after reaching the "
                                   "<b>to</b> note."));
    buttonsRow->addWidget(m_loadSliderPitchButtonWin);
    buttonsRow->addWidget(m_loadSliderPitchButtonMac);
    buttonsRow->addWidget(m_returnToStart);
    buttonsRow->addStretch();
    m_pitchLayout->addLayout(buttonsRow);
    m_sliderPitchText = new QTextEdit(m_scaleRange_groupBox);
    m_sliderPitchText->setReadOnly(true);
    m_sliderPitchText->setUndoRedoEnabled(false);
    m_sliderPitchText->setPlaceholderText(
        tr("Create some Overtone Sliders and click on \"Load Slider Pitch\" to import their notes."));
    m_pitchLayout->addWidget(m_sliderPitchText);

    auto* rangeGrid = new QGridLayout();
    m_fromLabel = new QLabel(tr("from:"), m_scaleRange_groupBox);
    m_toLabel = new QLabel(tr("to:"), m_scaleRange_groupBox);
    rangeGrid->addWidget(m_fromLabel, 0, 1);
    rangeGrid->addWidget(m_toLabel, 0, 3);
    m_noteLabel = new QLabel(tr("Note:"), m_scaleRange_groupBox);
    rangeGrid->addWidget(m_noteLabel, 1, 0);
    m_minNoteCombo = new FontStyleComboBox(m_scaleRange_groupBox);
    m_minNoteCombo->setToolTip(tr("Set note from which the pitch movement starts."));
    m_maxNoteCombo = new FontStyleComboBox(m_scaleRange_groupBox);
    m_maxNoteCombo->setToolTip(tr("Set the note where the pitch movement ends."));
    rangeGrid->addWidget(m_minNoteCombo, 1, 1);
    rangeGrid->addWidget(m_maxNoteCombo, 1, 3);
    m_frequencyLabel = new QLabel(tr("Frequency:"), m_scaleRange_groupBox);
    rangeGrid->addWidget(m_frequencyLabel, 2, 0);
    m_editSpinScaleMin = new NumericEditWidget(m_scaleRange_groupBox);
    m_editSpinScaleMin->setToolTip(tr("Set the frequency where the pitch movement starts."));
    m_editSpinScaleMax = new NumericEditWidget(m_scaleRange_groupBox);
    m_editSpinScaleMax->setToolTip(tr("Set the frequency where the pitch movement ends."));
    rangeGrid->addWidget(m_editSpinScaleMin, 2, 1);
    rangeGrid->addWidget(m_editSpinScaleMax, 2, 3);
    m_swapFromToButtonWin = new QToolButton(m_scaleRange_groupBox);
    m_swapFromToButtonWin->setIcon(QIcon(QStringLiteral(":/res/swap@2x.png")));
    m_swapFromToButtonWin->setToolTip(tr("Swap from and to"));
    m_swapFromToButtonMac = new QPushButton(m_scaleRange_groupBox);
    m_swapFromToButtonMac->setIcon(QIcon(QStringLiteral(":/res/swap@2x.png")));
    m_swapFromToButtonMac->setToolTip(tr("Swap from and to"));
    m_swapFromToButtonMac->setMaximumWidth(28);
    rangeGrid->addWidget(m_swapFromToButtonWin, 2, 2);
    rangeGrid->addWidget(m_swapFromToButtonMac, 1, 2);
    m_pitchLayout->addLayout(rangeGrid);
    m_octavesOnly = new QCheckBox(tr("one octave"), m_scaleRange_groupBox);
    m_octavesOnly->setToolTip(tr("If checked, the pitch movement will always span exactly one octave."));
    m_pitchLayout->addWidget(m_octavesOnly);
    m_addSliders = new QCheckBox(tr("Add slider for each note"), m_scaleRange_groupBox);
    m_addSliders->setToolTip(tr("When checked, insert an Overtone Slider for each generated note"));
    m_pitchLayout->addWidget(m_addSliders);

    // Groups the click settings in a single widget, so that onChangeFundamentalType can show or
    // hide them with one call.
    m_clickTrackWidget = new QWidget(m_scaleRange_groupBox);
    auto* clickGrid = new QGridLayout(m_clickTrackWidget);
    clickGrid->setContentsMargins(0, 0, 0, 0);
    clickGrid->addWidget(new QLabel(tr("Tempo (Beats per Minute):"), m_clickTrackWidget), 0, 0);
    m_clickTrackTempo = new NumericEditWidget(m_clickTrackWidget);
    clickGrid->addWidget(m_clickTrackTempo, 0, 1);
    clickGrid->addWidget(new QLabel(tr("Beats per measure:"), m_clickTrackWidget), 1, 0);
    m_clickTrackBeatsPerMeasure = new NumericEditWidget(m_clickTrackWidget);
    clickGrid->addWidget(m_clickTrackBeatsPerMeasure, 1, 1);
    clickGrid->addWidget(new QLabel(tr("Minimum click duration:"), m_clickTrackWidget), 2, 0);
    m_clickDuration = new NumericEditWidget(m_clickTrackWidget);
    clickGrid->addWidget(m_clickDuration, 2, 1);
    m_pitchLayout->addWidget(m_clickTrackWidget);
    // Pushes the pitch controls upwards. It gives up its stretch when the slider pitch list is
    // shown, see onChangeFundamentalType.
    m_pitchSpacer = new QSpacerItem(10, 10, QSizePolicy::Minimum, QSizePolicy::Expanding);
    m_pitchLayout->addItem(m_pitchSpacer);
    m_leftLayout->addWidget(m_scaleRange_groupBox);

    m_stackedWidget = new QStackedWidget(this);
    // The order of the two pages is fixed by onChangeWaveform, which selects them by index: 0 for
    // the harmonics, 1 for white noise.
    auto* page = new QWidget(m_stackedWidget);
    page->setObjectName(QStringLiteral("page"));
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setObjectName(QStringLiteral("m_verticalLayout_page1"));
    // The top margin shrinks by one pixel on screens with a pixel ratio of 1 or less, for example
    // from 9 to 8. The pointer is tested first because a widget may have no screen.
    if (screen() && screen()->devicePixelRatio() <= 1.0) {
        QMargins m = pageLayout->contentsMargins();
        m.setTop(m.top() - 1);
        pageLayout->setContentsMargins(m);
    }
    m_groupBox_Overtones = new QGroupBox(tr("Harmonics"), page);
    auto* harmonicsGrid = new QGridLayout(m_groupBox_Overtones);
    harmonicsGrid->addWidget(new QLabel(tr("Number:"), m_groupBox_Overtones), 0, 0);
    m_overtoneNumberCombo = new FontStyleComboBox(m_groupBox_Overtones);
    m_overtoneNumberCombo->setMinimumWidth(200);
    m_overtoneNumberCombo->setToolTip(tr("Specify the amount of overtones, which can range from 1 (just the "
                                         "fundamental), to all that fall below the maximum frequency."));
    harmonicsGrid->addWidget(m_overtoneNumberCombo, 0, 1);
    m_editSpinNumHarmonics = new NumericEditWidget(m_groupBox_Overtones);
    harmonicsGrid->addWidget(m_editSpinNumHarmonics, 0, 2);
    harmonicsGrid->addWidget(new QLabel(tr("Spacing:"), m_groupBox_Overtones), 1, 0);
    m_overtoneSpacingCombo = new FontStyleComboBox(m_groupBox_Overtones);
    m_overtoneSpacingCombo->setToolTip(tr("The spacing of the overtones determines the distance or the ratio between "
                                          "successive overtones."));
    harmonicsGrid->addWidget(m_overtoneSpacingCombo, 1, 1);
    m_editSpinLacunarity = new NumericEditWidget(m_groupBox_Overtones);
    harmonicsGrid->addWidget(m_editSpinLacunarity, 1, 2);
    harmonicsGrid->addWidget(new QLabel(tr("Amplitude:"), m_groupBox_Overtones), 2, 0);
    m_overtoneAmplitudeCombo = new FontStyleComboBox(m_groupBox_Overtones);
    m_overtoneAmplitudeCombo->setToolTip(
        tr("Set the amplitude, or intensity, of successive overtones. The values are measured in decibel (dB). A value "
           "of -6 dB corresponds to a reduction of the intensity by half. If the dropoff by octave or overtone is zero, "
           "all overtones will have the same intensity. If it is negative, higher overtones will be quieter than the "
           "lower ones."));
    harmonicsGrid->addWidget(m_overtoneAmplitudeCombo, 2, 1);
    m_editSpinAmplitudeDBDelta = new NumericEditWidget(m_groupBox_Overtones);
    m_editSpinAmplitudeDBDelta->setToolTip(tr("Specify the change of intensity (in dB) of successive overtones."));
    harmonicsGrid->addWidget(m_editSpinAmplitudeDBDelta, 2, 2);
    m_harmonicAmplitudeEditor = new HarmonicAmplitudeEditor(m_groupBox_Overtones);
    m_harmonicAmplitudeEditor->setMinimumHeight(120);
    harmonicsGrid->addWidget(m_harmonicAmplitudeEditor, 3, 0, 1, 3);
    m_harmonicEditorContextMenuButton = new ContextMenuButton(m_groupBox_Overtones);
    harmonicsGrid->addWidget(m_harmonicEditorContextMenuButton, 4, 2, Qt::AlignRight);
    pageLayout->addWidget(m_groupBox_Overtones);
    m_stackedWidget->addWidget(page);
    // Stays empty. It takes the place of the harmonics page for white noise, so the stacked widget
    // itself remains in the layout.
    auto* page2 = new QWidget(m_stackedWidget);
    page2->setObjectName(QStringLiteral("page_2"));
    m_stackedWidget->addWidget(page2);
    outer->addWidget(m_stackedWidget, 1);
}

// Fills the lists, selects the recorded entries and runs each handler once by hand, since nothing
// is connected yet and the visible controls would otherwise not fit the selection. The connections
// follow at the end, so the filling cannot set off handlers twice.
void ToneGeneratorFundamental::initControls()
{
    m_loading = true;
    // The record stores the row index of this list directly, so the order of the entries must
    // agree with the waveform constants.
    m_waveformTypeCombo->addItems({tr("Sine Wave"), tr("White Noise")});
    m_waveformTypeCombo->setCurrentIndex(m_record->waveformType);
    for (const FundamentalTypeRow& row : kFundamentalTypeRows)
        m_fundamentalTypeCombo->addItem(fundamentalText(row.text), row.type);
    FontStyleComboBox::setItemStyle(m_fundamentalTypeCombo, 2, false, true);
    // For this list and the next two the row index is itself the stored type. Inserting or moving
    // an entry means changing the matching constants too, unlike the pitch types, which carry
    // their number as item data.
    m_overtoneNumberCombo->addItems({tr("Specify max amount:"), tr("Up to maximum"), tr("Up to frequency:")});
    m_overtoneSpacingCombo->addItems({tr("Harmonic Series"), tr("Octaves"), tr("Multiply by:"), tr("Fundamental factor:")});
    m_overtoneAmplitudeCombo->addItems(
        {tr("Tilt (dB/Octave):"), tr("dB/Overtone:"), tr("Half intensity/Octave"), tr("Flat"), tr("Custom")});
    m_overtoneNumberCombo->setCurrentIndex(m_record->overtoneNumberType);
    m_overtoneSpacingCombo->setCurrentIndex(m_record->overtoneSpacingType);
    m_overtoneAmplitudeCombo->setCurrentIndex(m_record->overtoneAmplitudeType);
    // findData gives -1 for a type that is not in the table. The list then keeps its present row
    // instead of being set to no selection.
    const int typeRow = m_fundamentalTypeCombo->findData(m_record->fundamentalType);
    if (typeRow >= 0)
        m_fundamentalTypeCombo->setCurrentIndex(typeRow);
    m_returnToStart->setChecked(m_record->returnToStart);
    m_octavesOnly->setChecked(m_record->limitToOneOctave);
    m_addSliders->setChecked(m_record->addSliderPerNote);

    onChangeNumberType();
    onChangeSpacingType();
    onChangeAmplitudeType();
    onChangeFundamentalType();
    onChangeWaveform();
    // Besides telling listeners the frequency, this first call puts the start note into the shared
    // tone selection.
    onFrequencyRangeChanged();

    connect(m_waveformTypeCombo, &QComboBox::currentIndexChanged, this, &ToneGeneratorFundamental::onChangeWaveform);
    connect(m_fundamentalTypeCombo, &QComboBox::currentIndexChanged, this,
            &ToneGeneratorFundamental::onChangeFundamentalType);
    connect(m_overtoneNumberCombo, &QComboBox::currentIndexChanged, this, &ToneGeneratorFundamental::onChangeNumberType);
    connect(m_overtoneSpacingCombo, &QComboBox::currentIndexChanged, this,
            &ToneGeneratorFundamental::onChangeSpacingType);
    connect(m_overtoneAmplitudeCombo, &QComboBox::currentIndexChanged, this,
            &ToneGeneratorFundamental::onChangeAmplitudeType);
    // This edit has its own handler because a count of 1 disables the spacing and amplitude
    // controls, so each new value must be checked against that limit.
    connect(m_editSpinNumHarmonics, &NumericEditWidget::valueChanged, this, [this] {
        updateHarmonicsEnabled();
        onChanged(false);
    });
    // Value edits change no visible control, so they do not re-fit the window.
    for (NumericEditWidget* edit :
         {m_editSpinBreathiness, m_editSpinScaleTransition, m_editSpinLacunarity, m_editSpinAmplitudeDBDelta,
          m_clickTrackTempo, m_clickTrackBeatsPerMeasure, m_clickDuration})
        connect(edit, &NumericEditWidget::valueChanged, this, [this] { onChanged(false); });
    // The boxes use clicked, which setChecked does not emit. Loading or forcing a state by code
    // therefore does not run these handlers.
    connect(m_returnToStart, &QCheckBox::clicked, this, &ToneGeneratorFundamental::onReturnToStartClicked);
    // Passes the new state as the layout flag: ticking the box emits both the layout signal and
    // the change signal, unticking it only the change signal.
    connect(m_addSliders, &QCheckBox::clicked, this, [this](bool checked) { onChanged(checked); });
    connect(m_loadSliderPitchButtonWin, &QToolButton::clicked, this, &ToneGeneratorFundamental::onLoadSliderPitch);
    connect(m_loadSliderPitchButtonMac, &QPushButton::clicked, this, &ToneGeneratorFundamental::onLoadSliderPitch);
    // Edits of the notes, the frequencies, the octave box and the swap button are left to the
    // controller, which reports them through this one signal.
    connect(m_range.get(), &FreqRangeWidgetController::hasChanged, this,
            &ToneGeneratorFundamental::onFrequencyRangeChanged);
    connect(m_harmonicAmplitudeEditor, &HarmonicAmplitudeEditor::onSetCustomAmplitudes, this,
            &ToneGeneratorFundamental::onCustomAmplitudesSet);
    connect(m_matchHarmonics, &QAction::triggered, this, &ToneGeneratorFundamental::onMatchHarmonics);
    m_loading = false;
}

// Returns the type stored with the row, not the row index: "Major triad" is at index 3 but gives
// 4. With nothing selected the data is invalid and the result is 0, the constant pitch.
int ToneGeneratorFundamental::currentFundamentalType() const
{
    const QVariant data = m_fundamentalTypeCombo->currentData();
    return data.isValid() ? data.toInt() : 0;
}

// Copies the record into the form under m_loading, so the handlers adapt the controls without
// emitting hasChanged. Waveform and pitch type handlers run through the list signals, and only if
// the row really changes. hasChangedFundamentalType is not held back by the flag and can still go
// out.
void ToneGeneratorFundamental::loadData()
{
    m_loading = true;
    m_waveformTypeCombo->setCurrentIndex(m_record->waveformType);
    const int typeRow = m_fundamentalTypeCombo->findData(m_record->fundamentalType);
    if (typeRow >= 0)
        m_fundamentalTypeCombo->setCurrentIndex(typeRow);
    m_editSpinScaleTransition->setValueQuietly(m_record->transitionFraction);
    m_addSliders->setChecked(m_record->addSliderPerNote);
    // "Intervals" fixes both boxes (the type's handler set them).
    if (m_record->fundamentalType != TG::Intervals) {
        m_returnToStart->setChecked(m_record->returnToStart);
        m_octavesOnly->setChecked(m_record->limitToOneOctave);
    }
    m_range->setFromTo(m_record->fundamentalFrom, m_record->fundamentalTo, true);
    m_clickTrackTempo->setValueQuietly(m_record->clickTempo);
    m_clickTrackBeatsPerMeasure->setValueQuietly(m_record->beatsPerMeasure);
    m_clickDuration->setValueQuietly(m_record->clickDuration);
    m_editSpinBreathiness->setValueQuietly(m_record->breathiness);
    m_overtoneNumberCombo->setCurrentIndex(m_record->overtoneNumberType);
    m_overtoneSpacingCombo->setCurrentIndex(m_record->overtoneSpacingType);
    m_overtoneAmplitudeCombo->setCurrentIndex(m_record->overtoneAmplitudeType);
    // Called directly because their edits depend on record values that may differ even when the
    // selected row is the same, in which case the lists emit nothing.
    onChangeNumberType();
    onChangeSpacingType();
    onChangeAmplitudeType();
    // The amplitude editor is refreshed through its timer and not directly from here.
    m_harmonicAmplitudeEditor->refreshTimerRef().start();
    m_loading = false;
}

// Copies the form into the record. Two edits serve several modes, so their value goes to the field
// that belongs to the type just stored, and the fields of the other modes keep their numbers.
void ToneGeneratorFundamental::saveData()
{
    m_record->setWaveformType(m_waveformTypeCombo->currentIndex());
    m_record->setFundamentalType(currentFundamentalType());
    m_record->transitionFraction = m_editSpinScaleTransition->value();
    m_record->returnToStart = m_returnToStart->isChecked();
    m_record->fundamentalFrom = m_range->fromFrequency();
    m_record->fundamentalTo = m_range->toFrequency();
    m_record->limitToOneOctave = m_octavesOnly->isChecked();
    m_record->addSliderPerNote = m_addSliders->isChecked();
    m_record->clickTempo = m_clickTrackTempo->value();
    m_record->beatsPerMeasure = static_cast<int32_t>(m_clickTrackBeatsPerMeasure->value());
    m_record->clickDuration = static_cast<int32_t>(m_clickDuration->value());
    m_record->breathiness = m_editSpinBreathiness->value();

    // With 10 harmonics stored and a limit of 5000 Hz, switching to "Up to frequency:" first loads
    // 5000 into the edit. A save then writes 5000 to the frequency and leaves the 10 alone. "Up to
    // maximum" writes neither field.
    m_record->setOvertoneNumberType(m_overtoneNumberCombo->currentIndex());
    if (m_record->overtoneNumberType == TG::SpecifiedCount)
        m_record->numHarmonics = static_cast<int32_t>(m_editSpinNumHarmonics->value());
    else if (m_record->overtoneNumberType == TG::UpToFrequency)
        m_record->maxHarmonicFrequency = static_cast<int32_t>(m_editSpinNumHarmonics->value());

    // The type is set first, as the tests below read it back from the record to pick the target
    // field. "Harmonic Series" and "Octaves" have no number to save.
    m_record->setOvertoneSpacingType(m_overtoneSpacingCombo->currentIndex());
    if (m_record->overtoneSpacingType == TG::MultiplySpacing)
        m_record->lacunarity = m_editSpinLacunarity->value();
    else if (m_record->overtoneSpacingType == TG::FactorSpacing)
        m_record->addFactor = m_editSpinLacunarity->value();

    m_record->setOvertoneAmplitudeType(m_overtoneAmplitudeCombo->currentIndex());
    // Both modes share one field. The other amplitude modes hide the edit, so its value is not
    // stored for them.
    if (m_record->overtoneAmplitudeType == TG::TiltPerOctave || m_record->overtoneAmplitudeType == TG::DbPerOvertone)
        m_record->harmonicAmplitudeDelta = m_editSpinAmplitudeDBDelta->value();

    m_harmonicAmplitudeEditor->refreshTimerRef().start();
    // The check mark follows the record here and is not a source for it. Blocking the action keeps
    // this update from being announced as a toggle.
    const QSignalBlocker blocker(m_resonancesApplied);
    m_resonancesApplied->setChecked(m_record->applyFormantFilter);
}

// Common exit for plain value edits. Nothing is emitted while m_loading is set; otherwise the
// layout signal goes out before the change signal.
void ToneGeneratorFundamental::onChanged(bool layoutChanged)
{
    if (m_loading)
        return;
    if (layoutChanged)
        emit hasChangedLayout();
    emit hasChanged();
}

// White noise has no pitch and no harmonics, so breathiness, the pitch box and the harmonics page
// all disappear and only the waveform list remains.
void ToneGeneratorFundamental::onChangeWaveform()
{
    qDebug() << "ToneGeneratorFundamental::onChangeWaveform";
    const bool noise = m_waveformTypeCombo->currentIndex() == TG::WhiteNoiseWaveform;
    m_whiteNoiseLabel->setVisible(!noise);
    m_editSpinBreathiness->setVisible(!noise);
    m_scaleRange_groupBox->setVisible(!noise);
    m_stackedWidget->setCurrentIndex(noise ? 1 : 0);
    // The spacer takes up the free height when the pitch box is gone, which keeps the waveform
    // list at the top. A layout does not notice changeSize by itself, so it has to be invalidated
    // afterwards.
    m_waveformSpacer->changeSize(10, 6, QSizePolicy::Minimum, noise ? QSizePolicy::Expanding : QSizePolicy::Fixed);
    m_leftLayout->invalidate();
    if (!m_loading) {
        emit hasChangedLayout();
        emit hasChanged();
    }
}

// Derives a few flags from the type and sets the visibility of each control from them. Examples:
// "Major scale" is moving and stepwise and shows everything for range and smoothness; "Sweep
// (log)" is moving only and loses smoothness and the slider box; "Constant Pitch" keeps just the
// start note and frequency.
void ToneGeneratorFundamental::onChangeFundamentalType()
{
    qDebug() << "ToneGeneratorFundamental::onChangeFundamentalType";
    const int t = currentFundamentalType();
    const bool moving = t != TG::ConstantPitch && t != TG::OvertoneSliderSteps;
    // The click track counts as stepwise here because it is neither constant nor a sweep. The
    // lines below therefore exclude it explicitly where smoothness, added sliders or the return do
    // not apply.
    const bool stepwise = moving && t != TG::LinearSweep && t != TG::LogSweep;
    const bool click = t == TG::ClickTrack;
    const bool sliders = t == TG::OvertoneSliderSteps;
    m_loadSliderPitchButtonWin->setVisible(sliders);
    m_sliderPitchText->setVisible(sliders);
    // These four stay visible for all types except the overtone sliders, whose pitches come from
    // the loaded list instead of a start note.
    for (QWidget* w : std::initializer_list<QWidget*>{m_noteLabel, m_minNoteCombo, m_frequencyLabel, m_editSpinScaleMin})
        w->setVisible(!sliders);
    for (QWidget* w : std::initializer_list<QWidget*>{m_fromLabel, m_toLabel, m_maxNoteCombo, m_editSpinScaleMax,
                                                      m_swapFromToButtonWin, m_octavesOnly})
        w->setVisible(moving);
    for (QWidget* w : std::initializer_list<QWidget*>{m_smoothnessLabel, m_editSpinScaleTransition, m_addSliders})
        w->setVisible(stepwise && !click);
    m_returnToStart->setVisible(moving && !click);
    m_groupBox_Overtones->setVisible(!click);
    m_clickTrackWidget->setVisible(click);
    // The click track reuses the two range ends as the pitches of the strong and the weak click,
    // so only the labels change.
    m_fromLabel->setText(click ? tr("Strong click:") : tr("from:"));
    m_toLabel->setText(click ? tr("Weak click:") : tr("to:"));
    // The custom-step list takes the room of the spacer.
    m_pitchSpacer->changeSize(10, 10, QSizePolicy::Minimum, sliders ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    m_pitchLayout->invalidate();
    {
        // The boxes are set by code below, and blocking them keeps anyone who listens to them from
        // taking this for user input. The inner scope lifts the block before the signals further
        // down are emitted.
        const QSignalBlocker returnBlocker(m_returnToStart);
        const QSignalBlocker octaveBlocker(m_octavesOnly);
        if (t == TG::Intervals) {
            m_returnToStart->setEnabled(false);
            m_returnToStart->setChecked(true);
            m_octavesOnly->setEnabled(false);
            m_octavesOnly->setChecked(false);
        } else {
            m_returnToStart->setEnabled(true);
            m_returnToStart->setChecked(m_record->returnToStart);
            m_octavesOnly->setEnabled(true);
            m_octavesOnly->setChecked(m_record->limitToOneOctave);
            // The list may have been filled from an earlier record state, so it is rebuilt from
            // the stored steps when it comes into view.
            if (sliders)
                updateSliderPitchText();
        }
    }
    if (!m_loading) {
        emit hasChangedLayout();
        emit hasChanged();
    }
    // Sent even during loading, unlike the two signals above, so listeners must be ready for it
    // while the form is still being filled.
    emit hasChangedFundamentalType();
}

// Shares the type signal with onChangeFundamentalType, so listeners to that signal also learn when
// the return movement is switched.
void ToneGeneratorFundamental::onReturnToStartClicked()
{
    if (!m_loading)
        emit hasChanged();
    emit hasChangedFundamentalType();
}

// Reuses one edit as a count from 1 to 100 or as a frequency from 1 to 24000 Hz and reloads the
// matching value from the record. Each mode thus comes back with the number last saved for it.
void ToneGeneratorFundamental::onChangeNumberType()
{
    qDebug() << "ToneGeneratorFundamental::onChangeNumberType";
    // setRange can change the value. Unblocked, that would run the edit's own handler and report a
    // change in addition to the hasChanged at the end.
    const QSignalBlocker blocker(m_editSpinNumHarmonics);
    switch (m_overtoneNumberCombo->currentIndex()) {
    case TG::SpecifiedCount:
        m_editSpinNumHarmonics->show();
        m_editSpinNumHarmonics->setToolTip(m_overtoneNumberCombo->toolTip());
        m_editSpinNumHarmonics->setRange(1, 100, m_record->numHarmonics, NumericEditUnit::None, 0, 1.0, false);
        break;
    case TG::UpToFrequency:
        m_editSpinNumHarmonics->show();
        m_editSpinNumHarmonics->setToolTip(wrapToolTipText(
            tr("Add overtones up to this frequency (or half the sampling rate, whichever is lower).")));
        m_editSpinNumHarmonics->setRange(1, 24000, m_record->maxHarmonicFrequency, NumericEditUnit::Hz, 0, 1.0, true);
        break;
    default: m_editSpinNumHarmonics->hide(); break;
    }
    // The blocked edit cannot trigger this check, so it is made here after the new value is in
    // place.
    updateHarmonicsEnabled();
    if (!m_loading)
        emit hasChanged();
}

// Works like onChangeNumberType for the factor edit. The edit keeps its room while hidden, so the
// grid does not jump when the other two spacings are chosen.
void ToneGeneratorFundamental::onChangeSpacingType()
{
    qDebug() << "ToneGeneratorFundamental::onChangeSpacingType";
    const QSignalBlocker blocker(m_editSpinLacunarity);
    switch (m_overtoneSpacingCombo->currentIndex()) {
    case TG::MultiplySpacing:
        m_editSpinLacunarity->show();
        m_editSpinLacunarity->setToolTip(
            tr("<p>Each overtone will have the frequency of its predecessor multiplied by the entered factor. If the "
               "factor is 2.0, this is the same as selecting Octaves.</p><p>In mathematical terms:<br/><code>"
               "frequency(n)&nbsp;=&nbsp;factor*frequency(n-1)</code></p>"));
        // The lower limit is 1 because this factor is applied again for each overtone: from 1
        // upwards no overtone falls below its predecessor.
        m_editSpinLacunarity->setRange(1, 5, m_record->lacunarity, NumericEditUnit::None, 2, 0.01, false);
        break;
    case TG::FactorSpacing:
        m_editSpinLacunarity->show();
        m_editSpinLacunarity->setToolTip(
            tr("<p>Each overtone will have the frequency of the fundamental, multiplied by a factor and by the number of "
               "the overtone. If the factor is 1.0, this will generate the harmonic series. In other words, the factor "
               "sets the distance between consecutive overtones.</p><p>In mathematical terms:<br/><code>"
               "frequency(n)&nbsp;=&nbsp;n*factor*fundamental</code></p>"));
        // Here the factor is a multiple of the fundamental and is not compounded, so values below
        // 1 are allowed. It has its own record field, apart from the multiplier.
        m_editSpinLacunarity->setRange(0, 5, m_record->addFactor, NumericEditUnit::None, 2, 0.01, false);
        break;
    default: m_editSpinLacunarity->hide(); break;
    }
    if (!m_loading)
        emit hasChanged();
}

// Only the two modes with a dB number show the edit. Since they share the stored value, -6 dB per
// octave becomes -6 dB per overtone after switching, as long as the record is up to date.
void ToneGeneratorFundamental::onChangeAmplitudeType()
{
    qDebug() << "ToneGeneratorFundamental::onChangeAmplitudeType";
    const int row = m_overtoneAmplitudeCombo->currentIndex();
    const bool shown = row == TG::TiltPerOctave || row == TG::DbPerOvertone;
    m_editSpinAmplitudeDBDelta->setVisible(shown);
    if (shown)
        m_editSpinAmplitudeDBDelta->setValueQuietly(m_record->harmonicAmplitudeDelta);
    if (!m_loading)
        emit hasChanged();
}

// With a specified count of 1 there is only the fundamental, so spacing and amplitude have nothing
// to act on and are disabled. A count of 2 enables them, and so do the two other number modes
// whatever the edit holds.
void ToneGeneratorFundamental::updateHarmonicsEnabled()
{
    const bool enabled =
        m_overtoneNumberCombo->currentIndex() != TG::SpecifiedCount || m_editSpinNumHarmonics->value() > 1.0;
    for (QWidget* w : std::initializer_list<QWidget*>{m_overtoneSpacingCombo, m_editSpinLacunarity,
                                                      m_overtoneAmplitudeCombo, m_editSpinAmplitudeDBDelta})
        w->setEnabled(enabled);
}

// Passes the start frequency on to the tone selection as its nearest note index. The guard is up
// when the change came from a selected tone, and then only the signal is sent.
void ToneGeneratorFundamental::onFrequencyRangeChanged()
{
    if (!m_toneGuard) {
        const int note = FrequencyConverter::instance().noteIndexOf(m_range->fromFrequency());
        ToneDispatcher* d = dispatcher();
        // Note indexes of 0 or less are not selected, and neither is anything when there is no
        // dispatcher.
        if (note > 0 && d) {
            // selectTone can report back to this object through tonesChanged. The guard makes
            // onTonesChanged ignore that echo.
            m_toneGuard = true;
            d->selectTone(this, kToneChannel, SelectedTone::fromNote(note, note), true, true);
            m_toneGuard = false;
        }
    }
    emit hasChangedFundamentalFrequency();
}

void ToneGeneratorFundamental::tonesChanged(ToneSelectionOwner* owner, int channel, int change)
{
    (void)owner;
    // A MIDI note arrives on the MIDI library's thread: widgets and the selection are touched on
    // the GUI thread only.
    if (QThread::currentThread() != thread()) {
        // Only the two numbers are captured, by value. The owner pointer is not needed and does
        // not travel to the other thread.
        CrossThreadCall::post(this, [this, channel, change] { onTonesChanged(channel, change); });
        return;
    }
    onTonesChanged(channel, change);
}

// Moves the start of the range to a newly added tone on channel 0. Other channels, removals and
// the form's own selections are ignored. The tone is looked up in the dispatcher now, not taken
// from the notification, so after a thread change it is the newest one at this moment.
void ToneGeneratorFundamental::onTonesChanged(int channel, int change)
{
    if (m_toneGuard || channel != 0 || change != ToneDispatcher::ChangeAdded)
        return;
    ToneDispatcher* d = dispatcher();
    if (!d)
        return;
    const ToneList& tones = d->tonesOf(nullptr, 0);
    // An empty list is possible here, for instance if the tone is gone again by the time a posted
    // call runs. A negative id is not accepted either.
    if (tones.empty() || tones.back().id < 0)
        return;
    // Copied because tones refers to the dispatcher's own list, which the selectTone calls below
    // may alter.
    const SelectedTone tone = tones.back();
    // Must be read before the range moves, since it is the note whose selection has to be
    // withdrawn. If the tone is already the start note, there is nothing to do.
    const int oldNote = FrequencyConverter::instance().noteIndexOf(m_range->fromFrequency());
    if (oldNote == tone.note)
        return;
    // Covers all three steps: the old note is withdrawn, the range moves, the new tone is
    // selected. Without it, the range change would make onFrequencyRangeChanged select a note of
    // its own in between.
    m_toneGuard = true;
    d->selectTone(this, kToneChannel, SelectedTone::fromNote(oldNote, oldNote), false, false);
    m_range->setFromKeepingRatio(tone.frequency);
    d->selectTone(this, kToneChannel, tone, true, false);
    m_toneGuard = false;
}

// Writes the sliders of the current session straight into the record, as saveData does not handle
// the steps. Without an active file session the steps loaded before are kept.
void ToneGeneratorFundamental::onLoadSliderPitch()
{
    AppEngine* engine = AppEngine::global();
    if (!engine || !engine->hasActiveFileSession())
        return;
    m_record->customSteps = engine->currentSliderData();
    updateSliderPitchText();
}

// Rebuilds the whole text from the record and numbers the lines from 1, so the slider at index 0
// appears as "1: ...". With no steps the text is empty and the placeholder hint shows.
void ToneGeneratorFundamental::updateSliderPitchText()
{
    QString text;
    SliderData& steps = m_record->customSteps;
    // The number of sliders is not asked for: the first index without a slider ends the list.
    for (int i = 0;; ++i) {
        const OvertoneSlider* slider = steps.slider(i);
        if (!slider)
            break;
        const std::wstring label = formatLineLabel(false, true, true, 0, slider->fundamental, false, 0, 0.0f);
        text += QStringLiteral("%1: %2\n").arg(i + 1).arg(QString::fromStdWString(label));
    }
    m_sliderPitchText->setPlainText(text);
}

// Takes the harmonic levels of the current spectrum as custom overtone amplitudes. Without a
// session it does nothing; if the levels cannot be read, it shows a warning and leaves the record
// as it was.
void ToneGeneratorFundamental::onMatchHarmonics()
{
    AppEngine* engine = AppEngine::global();
    if (!engine || !engine->hasActiveFileSession())
        return;
    FileSession* session = engine->currentFileSession();
    FreqViewModelSpectrum& model = session->spectrumModel();
    // The model's bin count is preferred. If it is not set, the length of the front buffer's
    // spectrum stands in for it.
    int bins = model.binCount;
    if (bins <= 0)
        bins = static_cast<int>(model.frontBuffer()->spectrum.size());
    // Falls back to the sampling rate of the session when the model has none.
    const double rate = model.sampleRate > 0.0 ? model.sampleRate : static_cast<double>(session->samplingRate());
    FFTPointsBase grid;
    // The grid is sized with twice the number of bins, so 1024 bins give 2048 points. It stays
    // unset when either input is missing.
    if (bins > 0 && rate > 0.0)
        grid.setSize(rate, 2 * bins);
    std::vector<std::pair<float, float>> levels;
    // The two tests come first so that harmonicLevels is not called with an unset grid.
    if (bins <= 0 || rate <= 0.0 || !model.frontBuffer()->harmonicLevels(grid, levels, 0.0f)) {
        prompter().warning(this, tr("Match harmonics"),
                           tr("To match the current harmonics, enable the spectrum and place the cursor at a time "
                              "position where there is a valid fundamental pitch."));
        return;
    }
    std::vector<double> amplitudes;
    amplitudes.reserve(levels.size());
    // Converts each level from decibels to a linear factor: 0 dB gives 1.0, -6 dB about 0.5 and
    // -20 dB 0.1. The first number of each pair is not used.
    for (const auto& level : levels)
        amplitudes.push_back(std::pow(10.0, level.second * 0.05));
    // The record is complete before the editor updates, because the editor takes its new state
    // from there. The last call then brings the amplitude list into line.
    m_record->setCustomAmplitudes(amplitudes);
    m_record->overtoneAmplitudeType = TG::CustomAmplitude;
    m_harmonicAmplitudeEditor->updateFromOptions(true);
    onCustomAmplitudesSet();
}

// Runs after a match and also when the amplitude editor reports custom values. It switches the
// mode to "Custom" in both the record and the list.
void ToneGeneratorFundamental::onCustomAmplitudesSet()
{
    m_record->overtoneAmplitudeType = TG::CustomAmplitude;
    // Selecting the row runs onChangeAmplitudeType, which still has to hide the dB edit but must
    // not emit hasChanged. Listeners get hasChangedHarmonics instead.
    m_loading = true;
    m_overtoneAmplitudeCombo->setCurrentIndex(TG::CustomAmplitude);
    m_loading = false;
    emit hasChangedHarmonics();
}
