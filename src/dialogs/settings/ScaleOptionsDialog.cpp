/*
 * Lets the user edit the displayed frequency range, the linear or logarithmic mode, the note
 * naming and the frequency colours. Range and mode are edited in working, a copy of the engine's
 * converter, which scaleController ties to the note combos and number fields; OnOK copies it back.
 * Notation and concert pitch go into the shared FrequencyConverter at once, and the two note
 * display boxes trigger application actions at once. Accidental, background lines and colours wait
 * for OnOK. Reloads and range changes from the engine flow the other way and are shown without
 * counting as user edits.
 */
#include "dialogs/settings/ScaleOptionsDialog.h"

#include "dialogs/scale/ScaleWidgetController.h"
#include "dialogs/settings/PageWidgets.h"
#include "dialogs/settings/SettingsPageHost.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/control/facade/UpdateLevels.h"
#include "foundation/ScreenScale.h"
#include "foundation/StringTable.h"
#include "options/AnalyzerDisplayType.h"
#include "options/FrequencyConverter.h"
#include "options/SliderData.h"
#include "widgets/ColorSchemeCombo.h"
#include "widgets/FontStyleComboBox.h"
#include "widgets/FughettaLabel.h"
#include "widgets/IconTiles.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace ScaleOptionsDetail {

const char* const context = "ScaleOptionsForm";
constexpr int IconStripId = 10;
constexpr double DefaultConcertPitch = 440.0;
// The string-table names of the pitch notations, in the order of their numbers: Helmholtz,
// scientific, piano keys, solfège.
constexpr unsigned FirstNotationNameId = 139;
// Position in the list is the notation number: ids 139 to 142 become combo entries 0 to 3, and the
// chosen index goes to setNotation as it is. The ids must therefore stay consecutive and in this
// order.
constexpr unsigned LastNotationNameId = 142;

// Gives a pointer into the engine's live options, not a copy, or null when there is no engine.
// Callers have to test it before reading.
Options::AnalyzerDisplayType* displayType()
{
    AppEngine* engine = PageWidgets::engine();
    return engine ? &engine->options().analyzerDisplayType() : nullptr;
}

// Rounds through float, so 440.0 stays exact while 440.1 becomes about 440.100006. Both places
// that store the concert pitch use it, so applying the page stores the same number that editing
// the field already did.
double singlePrecision(double value)
{
    return static_cast<double>(static_cast<float>(value));
}

} // namespace ScaleOptionsDetail

// Only creates, places and names the widgets. Their values and signal connections come later in
// initControls, so nothing built here can reach a handler yet.
void Ui::ScaleOptionsForm::setupUi(QWidget* page)
{
    using namespace PageWidgets;
    const char* c = ScaleOptionsDetail::context;
    auto tr = [c](const char* text) { return QCoreApplication::translate(c, text); };
    page->setObjectName(QStringLiteral("ScaleOptionsForm"));
    page->resize(515, 577);
    const PageWidgets::PageFrame form = PageWidgets::pageFrame(page, c, "Frequency Scale");
    QFrame* frame = form.frame;
    QVBoxLayout* body = form.body;
    m_titleLabel = form.title;
    page->setWindowTitle(m_titleLabel->text());

    auto* rangeRow = new QHBoxLayout;
    groupBox = named(new QGroupBox(tr("Scale Range"), frame), "groupBox");
    auto* range = new QGridLayout(groupBox);
    label_2 = PageWidgets::label(c, groupBox, "label_2", "from:");
    label_3 = PageWidgets::label(c, groupBox, "label_3", "to:");
    m_minNoteCombo = named(new FontStyleComboBox(groupBox), "m_minNoteCombo");
    m_minNoteCombo->setToolTip(tr("Set lowest displayed note."));
    m_maxNoteCombo = named(new FontStyleComboBox(groupBox), "m_maxNoteCombo");
    m_maxNoteCombo->setToolTip(tr("Set highest displayed note."));
    m_editSpinScaleMin = edit(groupBox, "m_editSpinScaleMin");
    m_editSpinScaleMin->setToolTip(tr("Lowest displayed frequency"));
    m_editSpinScaleMax = edit(groupBox, "m_editSpinScaleMax");
    m_editSpinScaleMax->setToolTip(tr("Highest displayed frequency"));
    range->addWidget(label_2, 0, 0);
    range->addWidget(m_minNoteCombo, 0, 1);
    range->addWidget(m_editSpinScaleMin, 0, 2);
    range->addWidget(label_3, 1, 0);
    range->addWidget(m_maxNoteCombo, 1, 1);
    range->addWidget(m_editSpinScaleMax, 1, 2);
    rangeRow->addWidget(groupBox);

    groupBox_2 = named(new QGroupBox(tr("Frequency Display"), frame), "groupBox_2");
    auto* display = new QVBoxLayout(groupBox_2);
    m_scaleLinearButton = radio(c, groupBox_2, "m_scaleLinearButton", "linear");
    m_scaleLinearButton->setToolTip(tr("Use the linear scale for frequencies and notes. All harmonics will have the "
                                       "same distance to each other."));
    m_scaleLogButton = radio(c, groupBox_2, "m_scaleLogButton", "logarithmic");
    m_scaleLogButton->setToolTip(tr("Use the log scale for frequencies and notes. All keys on the piano will have "
                                    "the same size."));
    display->addWidget(m_scaleLinearButton);
    display->addWidget(m_scaleLogButton);
    display->addStretch(1);
    rangeRow->addWidget(groupBox_2);
    body->addLayout(rangeRow);

    groupBox_4 = named(new QGroupBox(tr("Musical Notes"), frame), "groupBox_4");
    auto* notes = new QGridLayout(groupBox_4);
    m_displayNote = checkBox(c, groupBox_4, "m_displayNote", "show note name");
    m_displayFrequency = checkBox(c, groupBox_4, "m_displayFrequency", "show frequency");
    notes->addWidget(m_displayNote, 0, 0, 1, 2);
    notes->addWidget(m_displayFrequency, 0, 2, 1, 3);
    label_4 = PageWidgets::label(c, groupBox_4, "label_4", "Accidental:");
    // The two accidental buttons share groupBox_4 as parent, which makes Qt treat them as one
    // exclusive pair. The linear and logarithmic buttons are given groupBox_2 and so form a
    // separate pair; moving all four under one parent would let only one of them be checked.
    m_sharpButton = named(new QRadioButton(groupBox_4), "m_sharpButton");
    m_sharpButton->setToolTip(tr("Use the sharp symbol as accidental."));
    m_sharpLabel = named(new FughettaLabel(groupBox_4), "m_sharpLabel");
    m_flatButton = named(new QRadioButton(groupBox_4), "m_flatButton");
    m_flatButton->setToolTip(tr("Use the flat symbol as accidental."));
    m_flatLabel = named(new FughettaLabel(groupBox_4), "m_flatLabel");
    auto* accidentals = new QHBoxLayout;
    accidentals->addWidget(m_sharpButton);
    accidentals->addWidget(m_sharpLabel);
    accidentals->addSpacing(12);
    accidentals->addWidget(m_flatButton);
    accidentals->addWidget(m_flatLabel);
    accidentals->addStretch(1);
    notes->addWidget(label_4, 1, 0);
    notes->addLayout(accidentals, 1, 1, 1, 4);
    label_5 = PageWidgets::label(c, groupBox_4, "label_5", "Concert Pitch A:");
    m_editSpinConcertPitch = edit(groupBox_4, "m_editSpinConcertPitch");
    m_editSpinConcertPitch->setToolTip(tr("Set the concert pitch that is used to calculate all note frequencies."));
    m_resetConcertPitch = button(c, groupBox_4, "m_resetConcertPitch", "Reset to 440 Hz");
    notes->addWidget(label_5, 2, 0);
    notes->addWidget(m_editSpinConcertPitch, 2, 1, 1, 2);
    notes->addWidget(m_resetConcertPitch, 2, 3);
    label_6 = PageWidgets::label(c, groupBox_4, "label_6", "Notation System:");
    m_pitchNotationList = named(new QComboBox(groupBox_4), "m_pitchNotationList");
    m_pitchNotationList->setToolTip(tr("Select the notation system for the piano keys and note names."));
    notes->addWidget(label_6, 3, 0);
    notes->addWidget(m_pitchNotationList, 3, 1, 1, 4);
    m_drawTemperedButton =
        checkBox(c, groupBox_4, "m_drawTemperedButton", "draw note frequencies on analyzer view background");
    m_drawTemperedButton->setToolTip(tr("Display lines that correspond to each well-tempered tone."));
    notes->addWidget(m_drawTemperedButton, 4, 0, 1, 5);
    // The rows use columns 0 to 4, and only the last one takes spare width. The reset button in
    // column 3 thus stays beside the pitch field when the page grows.
    notes->setColumnStretch(4, 1);
    body->addWidget(groupBox_4);
    body->addSpacerItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Fixed));

    m_colorByFrequencyGroup = named(new QGroupBox(tr("Color by Frequency"), frame), "m_colorByFrequencyGroup");
    auto* colour = new QGridLayout(m_colorByFrequencyGroup);
    m_colorPitchByFrequency = checkBox(c, m_colorByFrequencyGroup, "m_colorPitchByFrequency", "Pitch Line");
    m_colorPianoLabels = checkBox(c, m_colorByFrequencyGroup, "m_colorPianoLabels", "Piano Keys");
    m_colorStaffViewNotes = checkBox(c, m_colorByFrequencyGroup, "m_colorStaffViewNotes", "Staff View Notes");
    m_colorSliderLabels = checkBox(c, m_colorByFrequencyGroup, "m_colorSliderLabels", "Sliders");
    label_7 = PageWidgets::label(c, m_colorByFrequencyGroup, "label_7", "Frequency Colormap:");
    m_pitchFrequencyColormap = named(new ColorSchemeCombo(m_colorByFrequencyGroup), "m_pitchFrequencyColormap");
    colour->addWidget(m_colorPitchByFrequency, 0, 0);
    colour->addWidget(m_colorPianoLabels, 0, 1);
    colour->addWidget(m_colorStaffViewNotes, 0, 2);
    colour->addWidget(m_colorSliderLabels, 0, 3);
    colour->addWidget(label_7, 1, 0);
    colour->addWidget(m_pitchFrequencyColormap, 1, 1, 1, 3);
    // The controls end at column 3, so the empty column 4 takes up the spare width and keeps the
    // boxes together on the left.
    colour->setColumnStretch(4, 1);
    body->addWidget(m_colorByFrequencyGroup);
    body->addSpacerItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    // Links each widget to the one before it, so the loop starts at 1 and the 18 entries give 17
    // links. A new control has to be inserted at its place in this list to be reached in visual
    // order.
    QWidget* order[] = {m_minNoteCombo, m_maxNoteCombo, m_editSpinScaleMin, m_editSpinScaleMax, m_scaleLinearButton,
                        m_scaleLogButton, m_displayNote, m_displayFrequency, m_sharpButton, m_flatButton,
                        m_editSpinConcertPitch, m_pitchNotationList, m_drawTemperedButton, m_colorPitchByFrequency,
                        m_colorPianoLabels, m_colorStaffViewNotes, m_colorSliderLabels, m_pitchFrequencyColormap};
    for (size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

// The order matters: working is filled before initControls hands its address to the controller,
// and the widgets exist before the colour model and the controller receive them. Without an
// engine, working keeps its default state and the colour map falls back to "Sinebow".
ScaleOptionsDialog::ScaleOptionsDialog(QWidget* parent) : OptionsPage(parent)
{
    AppEngine* engine = PageWidgets::engine();
    if (engine)
        working = engine->linLogConverter();
    colormapModelPtr = std::make_unique<ColorSchemeComboModel>();
    setupUi(this);
    setTitleLabel(m_titleLabel);

    m_pitchFrequencyColormap->setMinimumWidth(ScreenScale::instance().scaleXRounded(300));
    const Options::AnalyzerDisplayType* type = ScaleOptionsDetail::displayType();
    colormapModelPtr->setCombo(m_pitchFrequencyColormap, type ? type->pitchFrequencyColorMap : std::wstring(L"Sinebow"));
    PageWidgets::setQuietly(m_colorPitchByFrequency, type && type->colorPitchByFrequency);
    // These three boxes are given neither a stored value nor a handler. Layouts reserve no room
    // for hidden widgets, so the pitch line box stands alone in its row.
    for (QWidget* hidden : std::initializer_list<QWidget*>{m_colorPianoLabels, m_colorStaffViewNotes, m_colorSliderLabels})
        hidden->hide();

    scaleController = new ScaleWidgetController(this, m_minNoteCombo, m_maxNoteCombo, m_editSpinScaleMin, m_editSpinScaleMax);
    // A range change committed through the controller marks the page as modified, which OnOK later
    // needs to request an engine update.
    connect(scaleController, &ScaleWidgetController::commitScaleChange, this, &ScaleOptionsDialog::SetModified);
    initControls();
    if (engine) {
        // Registered last, when every control that onFrequencyRangeChanged touches is in place.
        // The search keeps the page from being entered twice, since one removal in the destructor
        // has to match one registration.
        Options::BrisantoGraphOptions& o = engine->options();
        const auto& list = o.outputZoomListeners();
        if (std::find(list.begin(), list.end(), this) == list.end())
            o.addOutputZoomListener(this);
    }
}

// The options hold a plain pointer to this page, so it must be taken out before the page is gone;
// otherwise the next range change would call into a destroyed object.
ScaleOptionsDialog::~ScaleOptionsDialog()
{
    if (AppEngine* engine = PageWidgets::engine())
        engine->options().removeOutputZoomListener(this);
}

// Loads the controls first and connects them afterwards, so the initial values do not count as
// edits. Meant to run once, from the constructor: a second run would append the notation names
// again and double the connections.
void ScaleOptionsDialog::initControls()
{
    using PageWidgets::setQuietly;
    FrequencyConverter& notes = FrequencyConverter::instance();
    m_sharpLabel->setText(QStringLiteral("#"));
    m_flatLabel->setText(QStringLiteral("b"));
    setQuietly(notes.useSharpAccidental() ? m_sharpButton : m_flatButton, true);
    AppEngine* engine = PageWidgets::engine();
    setQuietly(m_drawTemperedButton, engine && engine->options().drawTempered);
    // The controller works on the page's copy, not on the engine's converter, so range edits stay
    // local until OnOK. It keeps using this address, so working must be changed in place.
    scaleController->setConverter(&working);
    scaleController->initialize();
    showScaleMode();
    // Limits the concert pitch to 340 to 540 Hz, a span that contains the 440 Hz reset value. It
    // is set before valueChanged is connected, so the starting value does not rebuild the note
    // tables.
    m_editSpinConcertPitch->setRange(340, 540, notes.a1Freq(), NumericEditUnit::Hz, 2, 0.1, false);
    {
        const QSignalBlocker blocker(m_pitchNotationList);
        for (unsigned id = ScaleOptionsDetail::FirstNotationNameId; id <= ScaleOptionsDetail::LastNotationNameId; ++id)
            m_pitchNotationList->addItem(uiString(id));
        m_pitchNotationList->setCurrentIndex(notes.notation());
    }
    if (engine) {
        const SliderData& sliders = engine->defaultSliderData();
        setQuietly(m_displayNote, sliders.showNoteName);
        setQuietly(m_displayFrequency, sliders.showFrequency);
    }
    const IconStrip& strip = iconStrip(ScaleOptionsDetail::IconStripId);
    m_displayNote->setIcon(iconTile(strip, 4));
    m_displayFrequency->setIcon(iconTile(strip, 5));
    m_drawTemperedButton->setIcon(iconTile(strip, 8));

    // One connection serves both buttons: choosing either one flips the linear button exactly
    // once. Connecting the logarithmic button too would run the handler twice for each choice.
    connect(m_scaleLinearButton, &QRadioButton::toggled, this, &ScaleOptionsDialog::onScaleModeToggled);
    connect(m_drawTemperedButton, &QCheckBox::toggled, this, &ScaleOptionsDialog::SetModified);
    // Uses clicked and not toggled, because setChecked does not emit clicked. Showing the stored
    // accidental therefore leaves the page unmodified, and one choice is not reported by both
    // buttons.
    connect(m_sharpButton, &QRadioButton::clicked, this, &ScaleOptionsDialog::SetModified);
    connect(m_flatButton, &QRadioButton::clicked, this, &ScaleOptionsDialog::SetModified);
    connect(m_pitchNotationList, &QComboBox::currentIndexChanged, this, &ScaleOptionsDialog::onNotationChanged);
    connect(m_editSpinConcertPitch, &NumericEditWidget::valueChanged, this, &ScaleOptionsDialog::onConcertPitchChanged);
    connect(m_resetConcertPitch, &QPushButton::clicked, this, &ScaleOptionsDialog::onResetConcertPitch);
    // These two boxes act at once through the application's own commands and do not mark the page
    // as modified. That is why stored values are put into them with setQuietly: a reload must not
    // trigger the command.
    connect(m_displayNote, &QCheckBox::toggled, this, [this] { triggerAction(Commands::ToolbarShowNotename); });
    connect(m_displayFrequency, &QCheckBox::toggled, this, [this] { triggerAction(Commands::ToolbarShowFrequency); });
    connect(colormapModelPtr.get(), &ColorSchemeComboModel::currentSchemeChanged, this, &ScaleOptionsDialog::SetModified);
    connect(m_colorPitchByFrequency, &QCheckBox::clicked, this, &ScaleOptionsDialog::SetModified);
}

// Mode 0 is linear and any other value is shown as logarithmic. Without the blockers, checking the
// linear button would run onScaleModeToggled, so merely showing the mode would write to working
// and mark the page as modified.
void ScaleOptionsDialog::showScaleMode()
{
    // Both buttons quiet: checking one unchecks the other.
    const QSignalBlocker linear(m_scaleLinearButton);
    const QSignalBlocker log(m_scaleLogButton);
    m_scaleLinearButton->setChecked(working.scaleMode() == 0);
    m_scaleLogButton->setChecked(working.scaleMode() != 0);
}

void ScaleOptionsDialog::onScaleModeToggled()
{
    // The linear button alone decides, as the pair is exclusive. The mode has to be in working
    // before the controller recomputes the range from it; the engine still keeps its old mode
    // until OnOK.
    working.setScaleMode(m_scaleLinearButton->isChecked() ? 0 : 1, true);
    scaleController->setConverter(&working);
    scaleController->updateRange(true, true);
    SetModified();
}

// Ignores -1, which a combo reports when it has no selection, and an index already in force. With
// notation 0 in force, picking the third entry passes 2, rebuilds the tables and only then refills
// the note combos, whose names depend on them. The range itself is unchanged: the selected notes
// are looked up again from working.
void ScaleOptionsDialog::onNotationChanged(int index)
{
    FrequencyConverter& notes = FrequencyConverter::instance();
    if (index < 0 || index == notes.notation())
        return;
    notes.setNotation(index);
    notes.rebuildTables();
    fillNoteCombo(m_minNoteCombo, namedNotePosition(working.requiredMin()));
    fillNoteCombo(m_maxNoteCombo, namedNotePosition(working.requiredMax()));
    SetModified();
}

// Takes effect without waiting for OnOK. The tables must be rebuilt before the controller
// refreshes, because a new concert pitch shifts the frequencies that belong to the notes.
void ScaleOptionsDialog::onConcertPitchChanged(double value)
{
    FrequencyConverter& notes = FrequencyConverter::instance();
    notes.setA1Freq(ScaleOptionsDetail::singlePrecision(value));
    notes.rebuildTables();
    scaleController->refresh(true, true);
}

void ScaleOptionsDialog::onResetConcertPitch()
{
    // Goes through the spin box, so a reset takes the same path as a typed value. If the box
    // already holds 440, its value does not change and nothing follows.
    m_editSpinConcertPitch->spinBox()->setValue(ScaleOptionsDetail::DefaultConcertPitch);
}

// Does nothing when no host is installed or the host has no action for the command. Only the
// command is passed, not the new state of the box, so box and action have to agree beforehand.
void ScaleOptionsDialog::triggerAction(Commands::Id command)
{
    if (SettingsPageHost* host = SettingsPageHost::installed())
        if (QAction* action = host->actionById(command))
            action->activate(QAction::Trigger);
}

// Writes every setting of the page first and requests the engine update last, so that the update
// sees all of them together. Without an engine it returns early and the page keeps its modified
// mark.
void ScaleOptionsDialog::OnOK()
{
    AppEngine* engine = PageWidgets::engine();
    if (!engine)
        return;
    // A reference, so the assignment below overwrites the engine's own converter. The controller
    // stays bound to working, and later edits are again local.
    LinLogConverter& scale = engine->linLogConverter();
    scale = working;
    engine->options().drawTempered = m_drawTemperedButton->isChecked();
    FrequencyConverter& notes = FrequencyConverter::instance();
    // Accidental and pitch are both set before the single rebuild, so the tables reflect the two
    // together.
    notes.setUseSharpAccidental(m_sharpButton->isChecked());
    notes.setA1Freq(ScaleOptionsDetail::singlePrecision(m_editSpinConcertPitch->value()));
    notes.rebuildTables();
    // The note names follow the accidental only now.
    fillNoteCombo(m_minNoteCombo, namedNotePosition(scale.requiredMin()));
    fillNoteCombo(m_maxNoteCombo, namedNotePosition(scale.requiredMax()));
    Options::AnalyzerDisplayType& type = engine->options().analyzerDisplayType();
    type.pitchFrequencyColorMap = colormapModelPtr->currentSchemeName();
    type.colorPitchByFrequency = m_colorPitchByFrequency->isChecked();
    // The settings are stored even for an unmodified page, but only a modified one pays for a full
    // engine update. The mark must be read here, before it is cleared.
    if (isModified())
        engine->requestUpdate(EngineUpdateLevel::All, false);
    clearModified();
}

// Fills the controls without running their handlers, so a reload neither rebuilds tables nor marks
// the page. The note part comes from the shared converter; the colour controls stay as they are
// when displayType gives null.
void ScaleOptionsDialog::readNoteAndColorSettings()
{
    FrequencyConverter& notes = FrequencyConverter::instance();
    m_editSpinConcertPitch->setValueQuietly(notes.a1Freq());
    {
        const QSignalBlocker blocker(m_pitchNotationList);
        m_pitchNotationList->setCurrentIndex(notes.notation());
    }
    if (const Options::AnalyzerDisplayType* type = ScaleOptionsDetail::displayType()) {
        colormapModelPtr->selectQuietly(type->pitchFrequencyColorMap);
        PageWidgets::setQuietly(m_colorPitchByFrequency, type->colorPitchByFrequency);
    }
}

void ScaleOptionsDialog::updateFromSettings()
{
    using PageWidgets::setQuietly;
    AppEngine* engine = PageWidgets::engine();
    if (!engine)
        return;
    // Drops range and mode edits that were not applied. The copy is overwritten in place, so the
    // pointer held by the controller remains valid, and the mode buttons and range fields are then
    // redrawn from it.
    working = engine->linLogConverter();
    showScaleMode();
    scaleController->refresh(false, false);
    const SliderData& sliders = engine->defaultSliderData();
    setQuietly(m_displayNote, sliders.showNoteName);
    setQuietly(m_displayFrequency, sliders.showFrequency);
    setQuietly(m_drawTemperedButton, engine->options().drawTempered);
    const bool sharp = FrequencyConverter::instance().useSharpAccidental();
    setQuietly(sharp ? m_sharpButton : m_flatButton, true);
    // A profile applied meanwhile must not be taken back by the next apply of this page.
    readNoteAndColorSettings();
    fillNoteCombo(m_minNoteCombo, namedNotePosition(working.requiredMin()));
    fillNoteCombo(m_maxNoteCombo, namedNotePosition(working.requiredMax()));
}

// Follows a range change made elsewhere. Only the range and the snapping choice are taken over,
// not the whole converter: if the user has picked linear but not yet applied it, that choice stays
// in working while the limits move.
void ScaleOptionsDialog::onFrequencyRangeChanged()
{
    AppEngine* engine = PageWidgets::engine();
    if (!engine)
        return;
    const LinLogConverter& scale = engine->linLogConverter();
    // The engine's own snapping choice goes with its range, so that the next apply keeps it.
    working.setRange(scale.requiredMin(), scale.requiredMax(), scale.adjustPianoKeys());
    scaleController->refresh(false, false);
}

void ScaleOptionsDialog::customUIChanged()
{
    // Needs no blocker: if the index changes, onNotationChanged finds it equal to the converter's
    // notation and returns before it can mark the page as modified.
    m_pitchNotationList->setCurrentIndex(FrequencyConverter::instance().notation());
}
