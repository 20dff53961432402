/*
 * Builds a settings page in code, fills it from the engine's options and writes it back. setupUi
 * creates the widgets and layouts; the constructor then sets margins, ranges, colour map models
 * and signal connections, and loads the page. updateFromSettings copies options into widgets and
 * OnOK copies them back. The connected check boxes, the smoothing radius and the colour maps only
 * mark the page modified and wait for OnOK, while the audio delay, the criterion level and the
 * reset button change the engine's options at once. Methods that need the engine fetch it when
 * called and do without when there is none.
 */
#include "dialogs/settings/EggSettingsDialog.h"

#include "dialogs/settings/PageWidgets.h"
#include "engine/control/facade/UpdateLevels.h"
#include "engine/control/session/FileSession.h"
#include "engine/control/viewmodel/ShortTermWaveViewModel.h"
#include "foundation/ScreenScale.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/EggVibratoSettings.h"
#include "options/WindowLayout.h"
#include "widgets/ColorSchemeCombo.h"
#include "widgets/UiUtilities.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace EggSettingsDetail {

// Translation context for the texts of the form. Lookups go by context and source text together,
// so changing this string, or a text passed with it, loses the existing translations.
const char* const context = "EggSettingsDialog";

// Colour indices handed to the swatches at the end of the constructor. Two of them serve two
// swatches each, so an index does not identify a single curve.
enum ColorEntry
{
    // Given to both the audio and the EGG swatch.
    EggAudioLine = 92,
    // Given to both derivative swatches, audio and EGG.
    DerivativeLine = 93,
    CqHistoryLine = 100,
    DEggMinimumHistoryLine = 101,
    DEggMaximumHistoryLine = 102,
};

using Layout = Options::WindowLayout;

// Two visibility bits stand behind the one "Short-term Audio / EGG" box. Either is enough to count
// as shown: with the audio bit off and the EGG bit on the result is true and the box loads
// checked.
bool shortTermShown(const Layout& layout)
{
    return layout.isVisible(Layout::ShortTermAudioBit) || layout.isVisible(Layout::ShortTermEggBit);
}

// Gives both view panels the same thin, flat outline. The frame belongs to parent, so the caller
// only keeps the pointer.
QFrame* panel(QWidget* parent, const char* name)
{
    auto* frame = PageWidgets::named(new QFrame(parent), name);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Plain);
    frame->setLineWidth(1);
    return frame;
}

} // namespace EggSettingsDetail

// Creates the widgets with page, or a frame or group box on it, as parent, so Qt deletes them with
// the page. It connects no signals and loads no values; the constructor does both afterwards
// through the member pointers filled in here. Layouts the constructor adjusts later are members,
// the others stay local.
void Ui::EggSettingsDialog::setupUi(QWidget* page)
{
    using namespace PageWidgets;
    using EggSettingsDetail::panel;
    const char* c = EggSettingsDetail::context;
    // The form struct is not a QObject and has no tr() of its own, so this stands in for it with
    // the form's context.
    auto tr = [c](const char* text) { return QCoreApplication::translate(c, text); };
    page->setObjectName(QStringLiteral("EggSettingsDialog"));
    page->setWindowTitle(tr("Dialog"));
    page->resize(660, 883);
    outerLayout = new QVBoxLayout(page);
    outerLayout->setSpacing(0);

    // The two views
    auto* views = new QHBoxLayout;
    views->setObjectName(QStringLiteral("horizontalLayout_view"));
    frame_2 = panel(page, "frame_2");
    historyLayout = new QVBoxLayout(frame_2);
    m_CQHistoryButton = checkBox(c, frame_2, "m_CQHistoryButton", "EGG History");
    m_CQHistoryButton->setToolTip(tr("<b>EGG History</b><br/>Display the EGG History, which shows a long-term "
                                     "view<br/>of the Closed Quotient (CQ) and/or the Wavegram."));
    historyLayout->addWidget(m_CQHistoryButton);
    auto* historyGrid = new QGridLayout;
    historyGrid->setVerticalSpacing(2);
    historyGrid->setContentsMargins(11, 5, -1, 0);
    // Builds one row: the box in column 0, its colour swatch in column 2, column 1 left empty. The
    // members are taken as references to pointers because the lambda itself assigns them; before
    // the call they are still null.
    auto historyRow = [&](QCheckBox*& box, const char* bn, const char* text, ColorPanelButton2*& sw, const char* sn,
                          int row) {
        box = checkBox(c, frame_2, bn, text);
        sw = swatch(frame_2, sn);
        historyGrid->addWidget(box, row, 0);
        historyGrid->addWidget(sw, row, 2);
    };
    historyRow(m_eggHistoryWavegram, "m_eggHistoryWavegram", "EGG Wavegram", m_eggWavegramColor, "m_eggWavegramColor", 0);
    historyRow(m_eggHistoryDEGGWavegram, "m_eggHistoryDEGGWavegram", "dEGG Wavegram", m_dEggWavegramColor,
               "m_dEggWavegramColor", 1);
    historyRow(m_eggHistoryCQ, "m_eggHistoryCQ", "Contact Quotient (CQ)", m_eggHistoryCQColor, "m_eggHistoryCQColor", 2);
    historyRow(m_eggHistoryDEGGMax, "m_eggHistoryDEGGMax", "Close / dEGG Max", m_eggHistoryMaxColor,
               "m_eggHistoryMaxColor", 3);
    historyRow(m_eggHistoryDEGGMin, "m_eggHistoryDEGGMin", "Open / dEGG Min", m_eggHistoryMinColor,
               "m_eggHistoryMinColor", 4);
    historyLayout->addLayout(historyGrid);
    historyLayout->addStretch(1);
    views->addWidget(frame_2);
    views->addSpacerItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));

    frame_3 = panel(page, "frame_3");
    shortTermLayout = new QVBoxLayout(frame_3);
    m_shortTermAudioEggButton = checkBox(c, frame_3, "m_shortTermAudioEggButton", "Short-term Audio / EGG");
    m_shortTermAudioEggButton->setToolTip(
        tr("<b>Short-term Audio / EGG</b><br/>Display a short-term view of<br/>the Audio and EGG signal."));
    shortTermLayout->addWidget(m_shortTermAudioEggButton);
    auto* shortGrid = new QGridLayout;
    shortGrid->setVerticalSpacing(2);
    shortGrid->setContentsMargins(11, 5, -1, -1);
    // Same row scheme as historyRow, but with frame_3 as parent. Columns 3 to 6 of this grid are
    // taken by the separator and the audio delay.
    auto shortRow = [&](QCheckBox*& box, const char* bn, const char* text, ColorPanelButton2*& sw, const char* sn,
                        int row) {
        box = checkBox(c, frame_3, bn, text);
        sw = swatch(frame_3, sn);
        shortGrid->addWidget(box, row, 0);
        shortGrid->addWidget(sw, row, 2);
    };
    shortRow(m_shortTermAudio, "m_shortTermAudio", "Audio", m_audioLineColor, "m_audioLineColor", 0);
    shortRow(m_shortTermAudioDerivative, "m_shortTermAudioDerivative", "Audio Derivative", m_DAudioLineColor,
             "m_DAudioLineColor", 1);
    shortRow(m_shortTermEGG, "m_shortTermEGG", "Electroglottograph (EGG)", m_eggLineColor, "m_eggLineColor", 2);
    shortRow(m_shortTermDEGG, "m_shortTermDEGG", "EGG Derivative (dEGG)", m_DEGGLineColor, "m_DEGGLineColor", 3);
    shortRow(m_cyclePosCursor, "m_cyclePosCursor", "Cursor Line", m_cursorLineColor, "m_cursorLineColor", 4);
    line = named(new QFrame(frame_3), "line");
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    shortGrid->addItem(new QSpacerItem(12, 2, QSizePolicy::Fixed, QSizePolicy::Minimum), 0, 3);
    // Spans rows 0 to 3, beside the four curves, and stops above the cursor row. The delay column
    // added below spans all five rows, 0 to 4, so its stretch keeps the edit at the top without
    // making row 0 taller.
    shortGrid->addWidget(line, 0, 4, 4, 1);
    shortGrid->addItem(new QSpacerItem(12, 2, QSizePolicy::Fixed, QSizePolicy::Minimum), 0, 5);
    auto* delayColumn = new QVBoxLayout;
    // The qualification is needed: inside this struct the plain name label finds the member, which
    // hides the helper function of the same name brought in by the using directive.
    label = PageWidgets::label(c, frame_3, "label", "Audio Delay:");
    m_audioDelay = edit(frame_3, "m_audioDelay");
    delayColumn->addWidget(label);
    delayColumn->addWidget(m_audioDelay);
    delayColumn->addStretch(1);
    shortGrid->addLayout(delayColumn, 0, 6, 5, 1);
    shortTermLayout->addLayout(shortGrid);
    views->addWidget(frame_3);
    views->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    outerLayout->addLayout(views);
    outerLayout->addSpacerItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Fixed));

    auto* lower = new QGridLayout;
    lower->setObjectName(QStringLiteral("gridLayout_4"));
    lower->setVerticalSpacing(12);
    groupBox_signal = named(new QGroupBox(tr("Signal"), page), "groupBox_signal");
    signalLayout = new QHBoxLayout(groupBox_signal);
    label_13 = PageWidgets::label(c, groupBox_signal, "label_13", "Invert displayed polarity:");
    m_invertAudioDisplayPolarity = checkBox(c, groupBox_signal, "m_invertAudioDisplayPolarity", "Audio");
    m_invertEGGDisplayPolarity = checkBox(c, groupBox_signal, "m_invertEGGDisplayPolarity", "EGG");
    label_14 = PageWidgets::label(c, groupBox_signal, "label_14", "Smoothing radius:");
    m_smoothingRadius = edit(groupBox_signal, "m_smoothingRadius");
    signalLayout->addWidget(label_13);
    signalLayout->addWidget(m_invertAudioDisplayPolarity);
    signalLayout->addWidget(m_invertEGGDisplayPolarity);
    signalLayout->addSpacing(20);
    signalLayout->addWidget(label_14);
    signalLayout->addWidget(m_smoothingRadius);
    signalLayout->addStretch(1);
    lower->addWidget(groupBox_signal, 0, 0);

    groupBox_CQ = named(new QGroupBox(tr("Contact Quotient Determination"), page), "groupBox_CQ");
    cqLayout = new QHBoxLayout(groupBox_CQ);
    m_usedEGGPeaks = checkBox(c, groupBox_CQ, "m_usedEGGPeaks", "Use dEGG peaks");
    m_usedEGGPeaks->setToolTip(tr("If checked, use the peaks in the dEGG (the EGG slope) to estimate the glottal "
                                  "closing and opening positions in the glottal cycle.\nIf unchecked, the "
                                  "intersections of the EGG curve with the Criterion Level are used."));
    m_criterionLevelLabel = PageWidgets::label(c, groupBox_CQ, "m_criterionLevelLabel", "Criterion Level:");
    m_criterionLevelWidget = edit(groupBox_CQ, "m_criterionLevelWidget");
    m_criterionLevelWidget->setToolTip(
        tr("<b>Criterion Level</b><br/>\nThe Criterion Level (or CL) is an imaginary line that is drawn across the "
           "EGG signal.<br/>\nThe parts of the signal above the CL line are counted as closed, and the parts below "
           "the line are counted as open."));
    cqLayout->addWidget(m_usedEGGPeaks);
    cqLayout->addSpacing(20);
    cqLayout->addWidget(m_criterionLevelLabel);
    cqLayout->addWidget(m_criterionLevelWidget);
    cqLayout->addStretch(1);
    lower->addWidget(groupBox_CQ, 1, 0);

    groupBox_wavegrams = named(new QGroupBox(tr("Wavegrams"), page), "groupBox_wavegrams");
    auto* wavegramOuter = new QVBoxLayout(groupBox_wavegrams);
    wavegramLayout = new QGridLayout;
    label_3 = PageWidgets::label(c, groupBox_wavegrams, "label_3", "EGG Wavegram Colormap:");
    m_eggWavegramColormap = named(new ColorSchemeCombo(groupBox_wavegrams), "m_eggWavegramColormap");
    label_4 = PageWidgets::label(c, groupBox_wavegrams, "label_4", "dEGG Wavegram Colormap:");
    m_dEggWavegramColormap = named(new ColorSchemeCombo(groupBox_wavegrams), "m_dEggWavegramColormap");
    wavegramLayout->addWidget(label_3, 0, 0);
    wavegramLayout->addWidget(m_eggWavegramColormap, 0, 1);
    wavegramLayout->addWidget(label_4, 1, 0);
    wavegramLayout->addWidget(m_dEggWavegramColormap, 1, 1);
    wavegramLayout->setColumnStretch(2, 1);
    wavegramOuter->addLayout(wavegramLayout);
    lower->addWidget(groupBox_wavegrams, 2, 0);

    auto* resetRow = new QHBoxLayout;
    resetRow->addStretch(1);
    m_defaultSettingsButton = button(c, page, "m_defaultSettingsButton", "Reset to defaults");
    resetRow->addWidget(m_defaultSettingsButton);
    lower->addLayout(resetRow, 3, 0);
    outerLayout->addLayout(lower);
    outerLayout->addSpacerItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    // Keyboard focus order, top to bottom through the page. The colour swatches are not part of
    // the chain. A new control has to be entered at its place here, or it falls outside the order
    // set by this loop.
    QWidget* order[] = {m_CQHistoryButton, m_eggHistoryWavegram, m_eggHistoryDEGGWavegram, m_eggHistoryCQ,
                        m_eggHistoryDEGGMax, m_eggHistoryDEGGMin, m_shortTermAudioEggButton, m_shortTermAudio,
                        m_shortTermAudioDerivative, m_shortTermEGG, m_shortTermDEGG, m_cyclePosCursor, m_audioDelay,
                        m_invertAudioDisplayPolarity, m_invertEGGDisplayPolarity, m_smoothingRadius, m_usedEGGPeaks,
                        m_criterionLevelWidget, m_eggWavegramColormap, m_dEggWavegramColormap,
                        m_defaultSettingsButton};
    // Starts at 1 because each step links a widget to the one before it: 21 entries give 20 links.
    // The links must be made from front to back, since each call places the second widget right
    // after the first.
    for (size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

// The order matters: the widgets must exist before anything is set on them, the ranges are set
// before the values are loaded, and the colour map models are connected only after they have
// received their first scheme.
EggSettingsDialog::EggSettingsDialog(QWidget* parent)
    : OptionsPage(parent), eggModel(std::make_unique<ColorSchemeComboModel>()),
      dEggModel(std::make_unique<ColorSchemeComboModel>())
{
    using namespace EggSettingsDetail;
    setupUi(this);
    // Margins are set here, after setupUi, and replace the ones the layouts were created with. The
    // outer layout of the wavegram group is a local of setupUi and is therefore reached through
    // its group box.
    outerLayout->setContentsMargins(11, 11, 11, 11);
    historyLayout->setContentsMargins(12, 8, 8, 8);
    shortTermLayout->setContentsMargins(12, 8, 8, 8);
    signalLayout->setContentsMargins(0, 6, 0, 6);
    cqLayout->setContentsMargins(12, 8, 8, 10);
    groupBox_wavegrams->layout()->setContentsMargins(12, 8, 8, 8);
    wavegramLayout->setHorizontalSpacing(10);
    wavegramLayout->setVerticalSpacing(10);

    // These widgets keep their space in the grid while hidden, so that the neighbouring rows and
    // columns do not move. None of them is loaded by updateFromSettings, stored by OnOK or given a
    // colour index below.
    for (QWidget* w : std::initializer_list<QWidget*>{m_cyclePosCursor, m_cursorLineColor, m_eggWavegramColor,
                                                      m_dEggWavegramColor})
        setRetainSizeWhenHidden(w, true, true);

    // The lower bound is below zero, so the stored delay may be negative; code that reads it must
    // not assume otherwise.
    m_audioDelay->setRange(-0.5, 9, 1.0, NumericEditUnit::Ms, 2, 0.1, false);
    m_eggWavegramColormap->setMinimumWidth(ScreenScale::instance().scaleXRounded(300));

    // Scheme names used when there is no engine to ask. With an engine both are replaced by the
    // stored names before the models see them.
    std::wstring eggName = L"Dark Orange";
    std::wstring dEggName = L"Blue-Orange";
    if (AppEngine* engine = PageWidgets::engine()) {
        eggName = engine->options().eggDisplay.EggColorMap2;
        dEggName = engine->options().eggDisplay.DEggColorMap;
    }
    eggModel->setCombo(m_eggWavegramColormap, eggName);
    dEggModel->setCombo(m_dEggWavegramColormap, dEggName);

    QFont bold = m_CQHistoryButton->font();
    bold.setBold(true);
    m_CQHistoryButton->setFont(bold);
    m_shortTermAudioEggButton->setFont(bold);

    m_smoothingRadius->setRange(0, 5, 1.5, NumericEditUnit::Percent, 2, 0.1, false);
    connect(m_smoothingRadius, &NumericEditWidget::valueChanged, this, &EggSettingsDialog::SetModified);
    // clicked comes from the user's action and not from setChecked, so loading values into the
    // boxes does not mark the page modified through these connections.
    for (QCheckBox* box : {m_CQHistoryButton, m_eggHistoryCQ, m_eggHistoryDEGGMax, m_eggHistoryDEGGMin,
                           m_eggHistoryWavegram, m_eggHistoryDEGGWavegram, m_shortTermAudioEggButton, m_shortTermAudio,
                           m_shortTermAudioDerivative, m_shortTermEGG, m_shortTermDEGG})
        connect(box, &QCheckBox::clicked, this, &EggSettingsDialog::OnBnClicked);
    // This edit does not go through SetModified like the smoothing radius: its slot writes the
    // option and updates the view while the user is still changing the value.
    connect(m_audioDelay, &NumericEditWidget::valueChanged, this, &EggSettingsDialog::onAudioDelayChanged);
    for (QCheckBox* box : {m_usedEGGPeaks, m_invertAudioDisplayPolarity, m_invertEGGDisplayPolarity})
        connect(box, &QCheckBox::clicked, this, &EggSettingsDialog::SetModified);
    m_criterionLevelWidget->setRange(0, 100, 50, NumericEditUnit::Percent, 0, 1, false);
    // Also written at once by its own slot, so the analysis can follow the edit without waiting
    // for OnOK.
    connect(m_criterionLevelWidget, &NumericEditWidget::valueChanged, this, &EggSettingsDialog::onCriterionLevelChanged);
    connect(m_defaultSettingsButton, &QPushButton::clicked, this, &EggSettingsDialog::onResetClicked);

    updateFromSettings();

    // Connected last on purpose. setCombo above has already chosen the initial schemes, and a
    // change signal from that would otherwise have marked a freshly opened page as modified.
    connect(eggModel.get(), &ColorSchemeComboModel::currentSchemeChanged, this, &EggSettingsDialog::OnBnClicked);
    connect(dEggModel.get(), &ColorSchemeComboModel::currentSchemeChanged, this, &EggSettingsDialog::OnBnClicked);

    // Audio and EGG share one index, and so do their two derivatives, so each of these pairs
    // refers to a single colour entry.
    m_eggHistoryCQColor->setColorIndex(CqHistoryLine);
    m_eggHistoryMaxColor->setColorIndex(DEggMaximumHistoryLine);
    m_eggHistoryMinColor->setColorIndex(DEggMinimumHistoryLine);
    m_audioLineColor->setColorIndex(EggAudioLine);
    m_DAudioLineColor->setColorIndex(DerivativeLine);
    m_eggLineColor->setColorIndex(EggAudioLine);
    m_DEGGLineColor->setColorIndex(DerivativeLine);
}

// Releases the models while the combo boxes they were set on still exist: the combos are child
// widgets and are deleted later, by the QWidget destructor. Moving the models to a longer-lived
// owner would turn that order round.
EggSettingsDialog::~EggSettingsDialog()
{
    dEggModel.reset();
    eggModel.reset();
}

// Shared by the view and curve boxes and by both colour map models. It writes no option and does
// not change which boxes are enabled; both happen in OnOK.
void EggSettingsDialog::OnBnClicked()
{
    SetModified();
}

// Copies the engine's options into the widgets and sets which of them are enabled. It leaves the
// colour map models alone, so a caller that changes those names must select them itself, as
// onResetClicked does. Without an engine the widgets keep what they show. The modified flag is not
// touched.
void EggSettingsDialog::updateFromSettings()
{
    using namespace EggSettingsDetail;
    using PageWidgets::setQuietly;
    AppEngine* engine = PageWidgets::engine();
    if (!engine)
        return;
    const Options::BrisantoGraphOptions& o = engine->options();
    const Options::EggDisplaySettings& d = o.eggDisplay;
    const Options::QMOptions& q = o.eggOptions;

    const bool history = o.windowLayout.isVisible(Layout::EggHistoryBit);
    setQuietly(m_CQHistoryButton, history);
    // Pairs each box with its stored value. OnOK writes the same pairs back one by one, so a new
    // curve needs an entry here and an assignment there.
    const struct
    {
        QCheckBox* box;
        bool value;
    } historyBoxes[] = {
        {m_eggHistoryCQ, d.eggHistoryShowCQ},
        {m_eggHistoryDEGGMax, d.eggHistoryShowMax},
        {m_eggHistoryDEGGMin, d.eggHistoryShowMin},
        {m_eggHistoryWavegram, d.eggHistoryShowWavegram},
        {m_eggHistoryDEGGWavegram, d.eggHistoryShowDEggWavegram},
    };
    for (const auto& b : historyBoxes) {
        setQuietly(b.box, b.value);
        // The curve boxes can be changed only while their view is shown, but they keep their
        // stored check marks when disabled, so hiding the view does not lose the selection.
        b.box->setEnabled(history);
    }

    const bool shortTerm = shortTermShown(o.windowLayout);
    setQuietly(m_shortTermAudioEggButton, shortTerm);
    const struct
    {
        QCheckBox* box;
        bool value;
    } shortTermBoxes[] = {
        {m_shortTermAudio, d.displayShortTermAudio},
        {m_shortTermAudioDerivative, d.displayShortTermDAudio},
        {m_shortTermEGG, d.displayShortTermEgg},
        {m_shortTermDEGG, d.displayShortTermDEgg},
    };
    for (const auto& b : shortTermBoxes) {
        setQuietly(b.box, b.value);
        b.box->setEnabled(shortTerm);
    }

    // The quiet setter is used because valueChanged of this edit leads to onAudioDelayChanged,
    // which would write the option back and request an engine update just for loading the page.
    m_audioDelay->setValueQuietly(d.eggAudioDelay);
    m_smoothingRadius->setValueQuietly(q.smoothingRadius);
    setQuietly(m_usedEGGPeaks, q.useDEGGPeaks);
    // Stored as a fraction and edited in percent: 0.35 is shown as 35. OnOK and
    // onCriterionLevelChanged divide by 100 on the way back.
    m_criterionLevelWidget->setValueQuietly(q.criterionLevel * 100.0);
    // The level is used only when the contact quotient is found from intersections with the curve,
    // so it is greyed out while dEGG peaks are used.
    m_criterionLevelLabel->setEnabled(!q.useDEGGPeaks);
    m_criterionLevelWidget->setEnabled(!q.useDEGGPeaks);
    setQuietly(m_invertAudioDisplayPolarity, d.invertDisplayAudio);
    setQuietly(m_invertEGGDisplayPolarity, d.invertDisplayEGG);
}

// Stores the whole page, not just the changed widgets, and then asks the engine for one update. On
// an unmodified page it returns at once; the delay and the criterion level are not lost by that,
// as their slots have already stored them.
void EggSettingsDialog::OnOK()
{
    AppEngine* engine = PageWidgets::engine();
    if (!isModified() || !engine)
        return;
    Options::BrisantoGraphOptions& o = engine->options();
    Options::EggDisplaySettings& d = o.eggDisplay;
    Options::QMOptions& q = o.eggOptions;
    o.windowLayout.setEggHistoryVisible(m_CQHistoryButton->isChecked());
    d.eggHistoryShowCQ = m_eggHistoryCQ->isChecked();
    d.eggHistoryShowMax = m_eggHistoryDEGGMax->isChecked();
    d.eggHistoryShowMin = m_eggHistoryDEGGMin->isChecked();
    d.eggHistoryShowWavegram = m_eggHistoryWavegram->isChecked();
    d.eggHistoryShowDEggWavegram = m_eggHistoryDEGGWavegram->isChecked();
    // One check mark is passed for both short-term views, while loading looks at the two bits
    // separately. A layout with only one of them shown therefore loads as checked, and that single
    // value is what gets stored.
    o.windowLayout.setShortTermAudioEggFlags(m_shortTermAudioEggButton->isChecked());
    d.displayShortTermAudio = m_shortTermAudio->isChecked();
    d.displayShortTermDAudio = m_shortTermAudioDerivative->isChecked();
    d.displayShortTermEgg = m_shortTermEGG->isChecked();
    d.displayShortTermDEgg = m_shortTermDEGG->isChecked();
    d.eggAudioDelay = m_audioDelay->value();
    q.smoothingRadius = m_smoothingRadius->value();
    q.criterionLevel = m_criterionLevelWidget->value() / 100.0;
    q.useDEGGPeaks = m_usedEGGPeaks->isChecked();
    // The scheme names come from the models, not from the combo boxes. They are the same names the
    // constructor hands to setCombo the next time the page is built.
    d.EggColorMap2 = eggModel->currentSchemeName();
    d.DEggColorMap = dEggModel->currentSchemeName();
    d.invertDisplayAudio = m_invertAudioDisplayPolarity->isChecked();
    d.invertDisplayEGG = m_invertEGGDisplayPolarity->isChecked();
    if (isModified()) {
        // Requests the widest level named in this code, since curves, visibility and signal
        // options may all have changed. The two immediate slots below ask only for Analyzers. All
        // options must be stored before this call, so that the update works from the new values.
        engine->requestUpdate(EngineUpdateLevel::All, false);
        clearModified();
    }
    // Loads the page again so that the enabled states follow what was just stored, for example the
    // history curve boxes after the history view was switched on.
    updateFromSettings();
}

// Stores the delay in milliseconds and passes it straight to the short-term view of the current
// recording, then requests an update. The option is written first, so it is kept even when no
// recording is open.
void EggSettingsDialog::onAudioDelayChanged(double ms)
{
    AppEngine* engine = PageWidgets::engine();
    if (!engine)
        return;
    engine->options().eggDisplay.eggAudioDelay = ms;
    FileSession* session = engine->currentFileSession();
    // There may be no session, or one without a short-term view model; the model is asked for only
    // after both have been checked.
    if (session && session->hasShortTermWaveViewModel()) {
        ShortTermWaveViewModel2* model = session->shortTermWaveViewModel();
        model->setDelayMs(ms);
        model->invalidate();
    }
    engine->requestUpdate(EngineUpdateLevel::Analyzers, false);
}

// Runs on each change of the edit and stores the percentage as a fraction, 35 becoming 0.35,
// before the update is requested.
void EggSettingsDialog::onCriterionLevelChanged(double percent)
{
    AppEngine* engine = PageWidgets::engine();
    if (!engine)
        return;
    engine->options().eggOptions.criterionLevel = percent / 100.0;
    engine->requestUpdate(EngineUpdateLevel::Analyzers, false);
}

// Changes the engine's options directly, before any OnOK. The defaults go in first, then the
// widgets are loaded from the options, so check marks not yet stored are replaced by the stored
// values.
void EggSettingsDialog::onResetClicked()
{
    AppEngine* engine = PageWidgets::engine();
    if (!engine)
        return;
    Options::BrisantoGraphOptions& o = engine->options();
    o.eggOptions.setDefaults();
    updateFromSettings();
    // updateFromSettings does not cover the colour maps, so they are selected from the stored
    // names here. The quiet call keeps the choice from coming back through OnBnClicked.
    eggModel->selectQuietly(o.eggDisplay.EggColorMap2);
    dEggModel->selectQuietly(o.eggDisplay.DEggColorMap);
    // No update is requested here. Marking the page last makes a following OnOK pass its modified
    // check, store the page and ask the engine for the update.
    SetModified();
}
