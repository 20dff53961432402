#include "tonegen/window/ToneGeneratorModulation.h"

#include "options/ToneGeneratorOptions.h"
#include "widgets/NumericEdit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDebug>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace {
using TG = Options::ToneGeneratorOptions;
using Options::GradientParam;

const char* const kTargetLabels[Options::kModifierTargetCount] = {
    QT_TRANSLATE_NOOP("ToneGeneratorModulation", "Frequency (Pitch)"),
    QT_TRANSLATE_NOOP("ToneGeneratorModulation", "Irregularity"),
    QT_TRANSLATE_NOOP("ToneGeneratorModulation", "Sine Wave"),
    QT_TRANSLATE_NOOP("ToneGeneratorModulation", "Frequency"),
    QT_TRANSLATE_NOOP("ToneGeneratorModulation", "Gradient"),
    QT_TRANSLATE_NOOP("ToneGeneratorModulation", "Irregularity"),
    QT_TRANSLATE_NOOP("ToneGeneratorModulation", "Sine Wave"),
    QT_TRANSLATE_NOOP("ToneGeneratorModulation", "Amplitude"),
    QT_TRANSLATE_NOOP("ToneGeneratorModulation", "Gradient"),
    QT_TRANSLATE_NOOP("ToneGeneratorModulation", "Irregularity"),
    QT_TRANSLATE_NOOP("ToneGeneratorModulation", "Sine Wave"),
    QT_TRANSLATE_NOOP("ToneGeneratorModulation", "Amplitude (Volume)"),
    QT_TRANSLATE_NOOP("ToneGeneratorModulation", "Gradient"),
    QT_TRANSLATE_NOOP("ToneGeneratorModulation", "Irregularity"),
    QT_TRANSLATE_NOOP("ToneGeneratorModulation", "Sine Wave"),
    QT_TRANSLATE_NOOP("ToneGeneratorModulation", "Frequency"),
    QT_TRANSLATE_NOOP("ToneGeneratorModulation", "Gradient"),
    QT_TRANSLATE_NOOP("ToneGeneratorModulation", "Irregularity"),
    QT_TRANSLATE_NOOP("ToneGeneratorModulation", "Sine Wave"),
    QT_TRANSLATE_NOOP("ToneGeneratorModulation", "Amplitude"),
    QT_TRANSLATE_NOOP("ToneGeneratorModulation", "Gradient"),
    QT_TRANSLATE_NOOP("ToneGeneratorModulation", "Irregularity"),
    QT_TRANSLATE_NOOP("ToneGeneratorModulation", "Sine Wave"),
};

const char* const kTargetDescriptions[Options::kModifierTargetCount] = {
    QT_TRANSLATE_NOOP("ToneGeneratorModulation", "Apply modifiers to the fundamental frequency<br/>(the pitch) of the generated sound."),
    QT_TRANSLATE_NOOP("ToneGeneratorModulation", "Apply <b>irregularity</b> to the <b>pitch</b>."),
    QT_TRANSLATE_NOOP("ToneGeneratorModulation", "Apply a <b>sine wave</b> to the <b>pitch</b>."),
    QT_TRANSLATE_NOOP("ToneGeneratorModulation", "Apply modifiers to the <b>frequency</b> of<br/>the <b>sine wave</b> applied to the <b>pitch</b>."),
    QT_TRANSLATE_NOOP("ToneGeneratorModulation", "Apply a <b>gradient</b> to the <b>frequency</b> of<br/>the <b>sine wave</b> applied to the <b>pitch</b>."),
    QT_TRANSLATE_NOOP("ToneGeneratorModulation", "Apply <b>irregularity</b> to the <b>frequency</b> of<br/>the <b>sine wave</b> applied to the <b>pitch</b>."),
    QT_TRANSLATE_NOOP("ToneGeneratorModulation", "Apply a <b>sine wave</b> to the <b>frequency</b> of<br/>the <b>sine wave</b> applied to the <b>pitch</b>."),
    QT_TRANSLATE_NOOP("ToneGeneratorModulation", "Apply modifiers to the <b>amplitude</b> of<br/>the <b>sine wave</b> applied to the <b>pitch</b>."),
    QT_TRANSLATE_NOOP("ToneGeneratorModulation", "Apply a <b>gradient</b> to the <b>amplitude</b> of<br/>the <b>sine wave</b> applied to the <b>pitch</b>."),
    QT_TRANSLATE_NOOP("ToneGeneratorModulation", "Apply <b>irregularity</b> to the <b>amplitude</b> of<br/>the <b>sine wave</b> applied to the <b>pitch</b>."),
    QT_TRANSLATE_NOOP("ToneGeneratorModulation", "Apply a <b>sine wave</b> to the <b>amplitude</b> of<br/>the <b>sine wave</b> applied to the <b>pitch</b>."),
    QT_TRANSLATE_NOOP("ToneGeneratorModulation", "Select how the amplitude (the volume) of <br/>the generated sound will be normalized."),
    QT_TRANSLATE_NOOP("ToneGeneratorModulation", "Apply a <b>gradient</b> to the <b>volume</b>."),
    QT_TRANSLATE_NOOP("ToneGeneratorModulation", "Apply <b>irregularity</b> to the <b>volume</b>."),
    QT_TRANSLATE_NOOP("ToneGeneratorModulation", "Apply a <b>sine wave</b> to the <b>volume</b>."),
    QT_TRANSLATE_NOOP("ToneGeneratorModulation", "Apply modifiers to the <b>frequency</b> of<br/>the <b>sine wave</b> applied to the <b>volume</b>."),
    QT_TRANSLATE_NOOP("ToneGeneratorModulation", "Apply a <b>gradient</b> to the <b>frequency</b> of<br/>the <b>sine wave</b> applied to the <b>volume</b>."),
    QT_TRANSLATE_NOOP("ToneGeneratorModulation", "Apply <b>irregularity</b> to the <b>frequency</b> of<br/>the <b>sine wave</b> applied to the <b>volume</b>."),
    QT_TRANSLATE_NOOP("ToneGeneratorModulation", "Apply a <b>sine wave</b> to the <b>frequency</b> of<br/>the <b>sine wave</b> applied to the <b>volume</b>."),
    QT_TRANSLATE_NOOP("ToneGeneratorModulation", "Apply modifiers to the <b>amplitude</b> of<br/>the <b>sine wave</b> applied to the <b>volume</b>."),
    QT_TRANSLATE_NOOP("ToneGeneratorModulation", "Apply a <b>gradient</b> to the <b>amplitude</b> of<br/>the <b>sine wave</b> applied to the <b>volume</b>."),
    QT_TRANSLATE_NOOP("ToneGeneratorModulation", "Apply <b>irregularity</b> to the <b>amplitude</b> of<br/>the <b>sine wave</b> applied to the <b>volume</b>."),
    QT_TRANSLATE_NOOP("ToneGeneratorModulation", "Apply a <b>sine wave</b> to the <b>amplitude</b> of<br/>the <b>sine wave</b> applied to the <b>volume</b>."),
};

bool validTarget(int id)
{
    return id >= 0 && id < Options::kModifierTargetCount;
}

bool hasCheckBox(int id)
{
    const int kind = Options::modifierTarget(id).kind;
    return kind == Options::IrregularityKind || kind == Options::SineWaveKind || kind == Options::SineOnSineKind ||
        kind == Options::GradientKind;
}

// A value in dB, "-∞" at the floor of the scale.
QString dbText(double value, int decimals)
{
    return value <= -150.0 ? QStringLiteral("-\u221E") : QString::number(value, 'f', decimals);
}

QString factorDbText(double factor)
{
    return factor <= 0.0 ? QStringLiteral("-\u221E") : dbText(20.0 * std::log10(factor), 2);
}

int targetIdOf(const QTreeWidgetItem* item)
{
    return item ? item->data(0, Qt::UserRole).toInt() : -1;
}

NumericEditWidget* addEditRow(QGridLayout* grid, int row, const QString& label, const QString& tip, QWidget* parent)
{
    grid->addWidget(new QLabel(label, parent), row, 0);
    auto* edit = new NumericEditWidget(parent);
    edit->setToolTip(tip);
    grid->addWidget(edit, row, 1);
    return edit;
}
} // namespace

ToneGeneratorModulation::ToneGeneratorModulation(QWidget* parent, Options::ToneGeneratorOptions* record)
    : QWidget(parent)
    , m_record(record)
{
    buildForm();
    m_swapFromToButtonMac->hide();
    buildTargetTree();
    m_gradientTypeCombo->addItem(tr("Straight line"), 0);
    m_gradientTypeCombo->addItem(tr("Bell curve"), 1);
    m_gradientTypeCombo->addItem(tr("Steps"), 2);

    m_editSpinNoiseFrequency->setRange(0, 1000, 5, NumericEditUnit::Hz, 2, 1.0, true);
    m_editSpinNoiseAmplitude->setRange(0, 2400, 1, NumericEditUnit::Cent, 0, 1.0, false);
    m_editSpinNumHarmonics->setRange(1, 20, 1, NumericEditUnit::None, 0, 1.0, false);
    m_editSpinLacunarity->setRange(0, 10, 2, NumericEditUnit::None, 2, 0.1, false);
    m_editSpinAmplitudeDBDelta->setRange(-32, 32, -6, NumericEditUnit::dB, 2, 1.0, false);
    const Options::SineWaveParam& sine = m_record->sineWaveParamOrDefault(0);
    m_editSpinSineFrequency->setRange(0, 20, sine.frequency, NumericEditUnit::Hz, 2, 0.1, false);
    m_editSpinSineAmplitude->setRange(0, 1200, sine.amplitude, NumericEditUnit::Cent, 0, 1.0, false);
    m_editSpinScaleMin->setRange(1, 1000, 100, NumericEditUnit::Percent, 0, 1.0, false);
    m_editSpinScaleMax->setRange(1, 1000, 200, NumericEditUnit::Percent, 0, 1.0, false);
    m_editSpinNumSteps->setRange(1, 100, 10, NumericEditUnit::None, 0, 1.0, false);
    m_editSpinStepSize->setRange(0, 1, 0.1, NumericEditUnit::None, 2, 0.1, false);
    m_targetMagnitude->setRange(-100, 0, m_record->fromMagnitude, NumericEditUnit::dB, 1, 0.1, false);
    m_normalizationInterval->setRange(0, 120, m_record->normalizationInterval, NumericEditUnit::Seconds, 2, 0.1, true);
    for (QWidget* w : std::initializer_list<QWidget*>{m_numStepsLabel, m_editSpinNumSteps, m_stepSizeLabel,
                                                      m_editSpinStepSize})
        w->hide();

    connect(m_uncheckAll, &QLabel::linkActivated, this, &ToneGeneratorModulation::onUncheckAll);
    connect(m_noiseTarget, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { onCurrentModifierTargetChanged(current); });
    connect(m_noiseTarget, &QTreeWidget::itemChanged, this, &ToneGeneratorModulation::onItemChanged);
    connect(m_editSpinNumHarmonics, &NumericEditWidget::valueChanged, this, [this] {
        onChangeNumOvertones();
        onChangeCurrentNoiseValues();
    });
    for (NumericEditWidget* edit :
         {m_editSpinNoiseFrequency, m_editSpinNoiseAmplitude, m_editSpinLacunarity, m_editSpinAmplitudeDBDelta})
        connect(edit, &NumericEditWidget::valueChanged, this, &ToneGeneratorModulation::onChangeCurrentNoiseValues);
    for (NumericEditWidget* edit : {m_editSpinSineFrequency, m_editSpinSineAmplitude})
        connect(edit, &NumericEditWidget::valueChanged, this, &ToneGeneratorModulation::onChangeCurrentSineWaveValues);
    connect(m_gradientTypeCombo, &QComboBox::currentIndexChanged, this, &ToneGeneratorModulation::onChangeGradientType);
    connect(m_returnToStart, &QCheckBox::clicked, this, &ToneGeneratorModulation::onChangeCurrentGradientValues);
    connect(m_linButton, &QRadioButton::toggled, this, &ToneGeneratorModulation::onChangeScale);
    const std::array<NumericEditWidget*, 4> gradientEdits{m_editSpinScaleMin, m_editSpinScaleMax, m_editSpinNumSteps,
                                                          m_editSpinStepSize};
    for (int field = 0; field < 4; ++field)
        connect(gradientEdits[static_cast<std::size_t>(field)], &NumericEditWidget::valueChanged, this,
                [this, field] { onChangeCurrentGradientValues2(field); });
    connect(m_swapFromToButtonWin, &QToolButton::clicked, this, &ToneGeneratorModulation::onSwapFromTo);
    connect(m_compressDynamicRange, &QCheckBox::clicked, this, &ToneGeneratorModulation::onChangeCompressDynamicRange);
    connect(m_normalizationButtonGroup, &QButtonGroup::idClicked, this,
            &ToneGeneratorModulation::onChangeNormalizationType);
}

ToneGeneratorModulation::~ToneGeneratorModulation() = default;

void ToneGeneratorModulation::buildForm()
{
    setObjectName(QStringLiteral("ToneGeneratorModulation"));
    setWindowTitle(tr("Modulation"));
    resize(751, 373);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 10);

    auto* left = new QVBoxLayout();
    auto* header = new QHBoxLayout();
    header->addWidget(new QLabel(tr("Modifiers:"), this));
    header->addStretch();
    m_uncheckAll = new QLabel(this);
    m_uncheckAll->setObjectName(QStringLiteral("m_uncheckAll"));
    m_uncheckAll->setText(QStringLiteral("<a href=\"#\">%1</a>").arg(tr("uncheck all")));
    QFont small = font();
    small.setBold(true);
    small.setPointSizeF(font().pointSizeF() * 0.9);
    m_uncheckAll->setFont(small);
    header->addWidget(m_uncheckAll);
    left->addLayout(header);
    m_noiseTarget = new QTreeWidget(this);
    m_noiseTarget->setObjectName(QStringLiteral("m_noiseTarget"));
    m_noiseTarget->setToolTip(tr("Select the modifiers to be applied to the fundamental signal."));
    m_noiseTarget->setHeaderHidden(true);
    m_noiseTarget->setColumnCount(2);
    QFont treeFont = m_noiseTarget->font();
    treeFont.setPointSize(9);
    m_noiseTarget->setFont(treeFont);
    m_noiseTarget->setAlternatingRowColors(true);
    m_noiseTarget->setIndentation(16);
    m_noiseTarget->setUniformRowHeights(true);
    m_noiseTarget->setAutoScrollMargin(18);
    m_noiseTarget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_noiseTarget->setDropIndicatorShown(false);
    m_noiseTarget->setFixedWidth(width() / 2);
    left->addWidget(m_noiseTarget);
    outer->addLayout(left);

    auto* right = new QVBoxLayout();
    m_breadCrumbLabel = new QLabel(this);
    m_breadCrumbLabel->setTextFormat(Qt::RichText);
    right->addWidget(m_breadCrumbLabel);
    m_stackedWidget = new QStackedWidget(this);
    right->addWidget(m_stackedWidget);
    right->addStretch();
    outer->addLayout(right, 1);

    m_noisePage = new QWidget(m_stackedWidget);
    auto* noise = new QGridLayout(m_noisePage);
    m_editSpinNoiseFrequency = addEditRow(noise, 0, tr("Frequency:"), tr("Frequency of the generated coherent noise."), m_noisePage);
    m_editSpinNoiseAmplitude = addEditRow(
        noise, 1, tr("Range:"),
        tr("Amplitude of the generated noise. This value is the maximum amount by which the target parameter is "
           "modified.<br/>Frequency targets will be modified in cents (1 octave=1200 cents).<br/>Amplitude targets will "
           "be modified in percent."),
        m_noisePage);
    m_editSpinNumHarmonics = addEditRow(noise, 2, tr("Overtones:"),
                                        tr("Number of overtones for the noise generator, for example to combine low "
                                           "frequency with high frequency noise."),
                                        m_noisePage);
    m_editSpinLacunarity = addEditRow(noise, 3, tr("Lacunarity:"),
                                      tr("Lacunarity is the frequency ratio of successive overtones (equivalent to the "
                                         "<b>multiply by</b> setting for the overtone spacing of the fundamental)."),
                                      m_noisePage);
    m_editSpinAmplitudeDBDelta = addEditRow(noise, 4, tr("dB Delta:"),
                                            tr("The intensity reduction, in dB, for each successive overtone. This is "
                                               "equivalent to the <b>dB / Overtone</b> setting for the overtone amplitude."),
                                            m_noisePage);
    noise->setRowStretch(5, 1);

    m_sinePage = new QWidget(m_stackedWidget);
    auto* sine = new QGridLayout(m_sinePage);
    m_editSpinSineFrequency = addEditRow(sine, 0, tr("Frequency:"), tr("Frequency of the generated sine wave."), m_sinePage);
    m_editSpinSineAmplitude = addEditRow(
        sine, 1, tr("Amplitude:"),
        tr("Amplitude of the generated sine wave. This value is the amount by which the target parameter is "
           "modified.<br/>Frequency targets will be modified in cents (1 octave=1200 cents).<br/>Amplitude targets will "
           "be modified in percent."),
        m_sinePage);
    sine->setRowStretch(2, 1);

    m_gradientPage = new QWidget(m_stackedWidget);
    auto* gradient = new QGridLayout(m_gradientPage);
    gradient->addWidget(new QLabel(tr("Type:"), m_gradientPage), 0, 0);
    m_gradientTypeCombo = new QComboBox(m_gradientPage);
    m_gradientTypeCombo->setToolTip(
        tr("Select the movement of the gradient curve between the <b>from</b> and the <b>to</b> values."));
    gradient->addWidget(m_gradientTypeCombo, 0, 1);
    m_returnToStart = new QCheckBox(tr("return to start"), m_gradientPage);
    m_returnToStart->setToolTip(tr("If checked, the gradient curve will move back to the <b>from</b> value after "
                                   "reaching the <b>to</b> value."));
    gradient->addWidget(m_returnToStart, 0, 2, 1, 2);
    gradient->addWidget(new QLabel(tr("Scale:"), m_gradientPage), 1, 0);
    m_linButton = new QRadioButton(tr("lin (%)"), m_gradientPage);
    m_logButton = new QRadioButton(tr("log"), m_gradientPage);
    gradient->addWidget(m_linButton, 1, 1);
    gradient->addWidget(m_logButton, 1, 2);
    m_fromLabel = new QLabel(tr("from:"), m_gradientPage);
    m_toLabel = new QLabel(tr("to:"), m_gradientPage);
    gradient->addWidget(m_fromLabel, 2, 1);
    gradient->addWidget(m_toLabel, 2, 3);
    gradient->addWidget(new QLabel(tr("Range:"), m_gradientPage), 3, 0);
    m_editSpinScaleMin = new NumericEditWidget(m_gradientPage);
    m_editSpinScaleMin->setToolTip(tr("Set the value where the gradient curve starts."));
    gradient->addWidget(m_editSpinScaleMin, 3, 1);
    m_swapFromToButtonWin = new QToolButton(m_gradientPage);
    m_swapFromToButtonWin->setIcon(QIcon(QStringLiteral(":/res/swap@2x.png")));
    m_swapFromToButtonWin->setToolTip(tr("Swap from and to"));
    m_swapFromToButtonMac = new QPushButton(m_gradientPage);
    m_swapFromToButtonMac->setIcon(QIcon(QStringLiteral(":/res/swap@2x.png")));
    m_swapFromToButtonMac->setToolTip(tr("Swap from and to"));
    m_swapFromToButtonMac->setMaximumWidth(28);
    auto* swaps = new QHBoxLayout();
    swaps->addWidget(m_swapFromToButtonWin);
    swaps->addWidget(m_swapFromToButtonMac);
    gradient->addLayout(swaps, 3, 2);
    m_editSpinScaleMax = new NumericEditWidget(m_gradientPage);
    m_editSpinScaleMax->setToolTip(tr("Set the value where the gradient curve ends."));
    gradient->addWidget(m_editSpinScaleMax, 3, 3);
    m_numStepsLabel = new QLabel(tr("Steps:"), m_gradientPage);
    gradient->addWidget(m_numStepsLabel, 4, 0);
    m_editSpinNumSteps = new NumericEditWidget(m_gradientPage);
    gradient->addWidget(m_editSpinNumSteps, 4, 1);
    m_stepSizeLabel = new QLabel(tr("Size:"), m_gradientPage);
    m_stepSizeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    gradient->addWidget(m_stepSizeLabel, 4, 2);
    m_editSpinStepSize = new NumericEditWidget(m_gradientPage);
    gradient->addWidget(m_editSpinStepSize, 4, 3);
    m_effectiveRangeLabelPrefix = new QLabel(tr("Effective Range:"), m_gradientPage);
    m_effectiveRangeLabelPrefix->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    gradient->addWidget(m_effectiveRangeLabelPrefix, 5, 0);
    m_effectiveRangeLabel = new QLabel(m_gradientPage);
    m_effectiveRangeLabel->setObjectName(QStringLiteral("m_effectiveRangeLabel"));
    gradient->addWidget(m_effectiveRangeLabel, 5, 1, 1, 3);
    gradient->setRowStretch(6, 1);

    m_normalizationPage = new QWidget(m_stackedWidget);
    auto* norm = new QGridLayout(m_normalizationPage);
    m_normalizeBeforeFilterButton = new QRadioButton(tr("Normalize before resonance filters"), m_normalizationPage);
    m_normalizeAfterFilterButton = new QRadioButton(tr("Normalize after resonance filters"), m_normalizationPage);
    m_dontNormalizeButton = new QRadioButton(tr("Don't normalize"), m_normalizationPage);
    m_normalizationButtonGroup = new QButtonGroup(this);
    m_normalizationButtonGroup->addButton(m_normalizeBeforeFilterButton);
    m_normalizationButtonGroup->addButton(m_normalizeAfterFilterButton);
    m_normalizationButtonGroup->addButton(m_dontNormalizeButton);
    norm->addWidget(m_normalizeBeforeFilterButton, 0, 0, 1, 2);
    norm->addWidget(m_normalizeAfterFilterButton, 1, 0, 1, 2);
    m_targetMagnitudeLabel = new QLabel(tr("Level:"), m_normalizationPage);
    norm->addWidget(m_targetMagnitudeLabel, 2, 0);
    m_targetMagnitude = new NumericEditWidget(m_normalizationPage);
    m_targetMagnitude->setToolTip(tr("Set the target level in decibel to which the volume should be normalized."));
    norm->addWidget(m_targetMagnitude, 2, 1);
    norm->addWidget(m_dontNormalizeButton, 3, 0, 1, 2);
    auto* line = new QFrame(m_normalizationPage);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    norm->addWidget(line, 4, 0, 1, 2);
    m_compressDynamicRange = new QCheckBox(tr("Compress dynamic range"), m_normalizationPage);
    m_compressDynamicRange->setToolTip(tr("If checked, the generated audio will be normalized over the given interval."));
    norm->addWidget(m_compressDynamicRange, 5, 0, 1, 2);
    norm->addWidget(new QLabel(tr("Interval:"), m_normalizationPage), 6, 0);
    m_normalizationInterval = new NumericEditWidget(m_normalizationPage);
    m_normalizationInterval->setToolTip(
        tr("Select the time interval over which the volume should be normalized. A short interval means that the volume "
           "will be flattened, while a long interval will preserve the dynamic range."));
    norm->addWidget(m_normalizationInterval, 6, 1);
    norm->setRowStretch(7, 1);

    m_summaryPage = new QWidget(m_stackedWidget);
    for (QWidget* page : {m_noisePage, m_sinePage, m_gradientPage, m_normalizationPage, m_summaryPage})
        m_stackedWidget->addWidget(page);
    m_stackedWidget->setCurrentWidget(m_gradientPage);
}

QWidget* ToneGeneratorModulation::pageOfTarget(int id) const
{
    switch (Options::modifierTarget(id).kind) {
    case Options::IrregularityKind: return m_noisePage;
    case Options::SineWaveKind:
    case Options::SineOnSineKind: return m_sinePage;
    case Options::GradientKind: return m_gradientPage;
    case Options::VolumeRootKind: return m_normalizationPage;
    default: return m_summaryPage;
    }
}

QString ToneGeneratorModulation::targetDescription(int id)
{
    if (!validTarget(id))
        return QString();
    return QCoreApplication::translate("ToneGeneratorModulation", kTargetDescriptions[id]);
}

void ToneGeneratorModulation::buildTargetTree()
{
    const QSignalBlocker blocker(m_noiseTarget);
    for (int id = 0; id < Options::kModifierTargetCount; ++id) {
        const int parent = Options::modifierTarget(id).parent;
        QTreeWidgetItem* item = validTarget(parent) && parent != id
            ? new QTreeWidgetItem(m_items[static_cast<std::size_t>(parent)])
            : new QTreeWidgetItem(m_noiseTarget);
        item->setText(0, QCoreApplication::translate("ToneGeneratorModulation", kTargetLabels[id]));
        if (hasCheckBox(id)) {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, m_record->isModifierEnabled(id) ? Qt::Checked : Qt::Unchecked);
        }
        if (id == 0 || id == 11) {
            QFont bold = item->font(0);
            bold.setBold(true);
            item->setFont(0, bold);
        }
        item->setData(0, Qt::UserRole, id);
        m_items[static_cast<std::size_t>(id)] = item;
    }
    m_noiseTarget->collapseAll();
    m_items[0]->setExpanded(true);
    m_items[11]->setExpanded(true);
    for (int id = 0; id < Options::kModifierTargetCount; ++id)
        if (hasCheckBox(id) && m_record->isModifierEnabled(id))
            for (QTreeWidgetItem* up = m_items[static_cast<std::size_t>(id)]->parent(); up; up = up->parent())
                up->setExpanded(true);
    m_noiseTarget->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
}

void ToneGeneratorModulation::changed()
{
    if (!m_loading)
        emit hasChanged();
}

void ToneGeneratorModulation::onCurrentModifierTargetChanged(QTreeWidgetItem* item)
{
    qDebug() << "ToneGeneratorModulation::onCurrentModifierTargetChanged";
    const int id = targetIdOf(item);
    if (!validTarget(id))
        return;
    m_stackedWidget->setCurrentWidget(pageOfTarget(id));
    m_record->selectedModifier = id;
    m_breadCrumbLabel->setText(targetDescription(id));
    m_record->visitModifier(id, *this);
    if (Options::modifierTarget(id).kind == Options::GradientKind)
        updateStepControls();
}

void ToneGeneratorModulation::onItemChanged(QTreeWidgetItem* item)
{
    if (!item)
        return;
    const bool checked = item->checkState(0) == Qt::Checked;
    const int id = targetIdOf(item);
    qDebug() << "ToneGeneratorModulation::onItemChanged" << item->text(0) << (checked ? "checked" : "not checked");
    if (!validTarget(id) || !hasCheckBox(id))
        return;
    m_record->setModifierEnabled(id, checked);
    if (checked) {
        {
            // A modifier of a sine wave's frequency or amplitude needs that sine wave.
            const QSignalBlocker blocker(m_noiseTarget);
            for (QTreeWidgetItem* up = item->parent(); up; up = up->parent()) {
                const int upId = targetIdOf(up);
                if (validTarget(upId) && hasCheckBox(upId)) {
                    up->setCheckState(0, Qt::Checked);
                    m_record->setModifierEnabled(upId, true);
                }
            }
        }
        m_noiseTarget->setCurrentItem(item);
    }
    changed();
}

void ToneGeneratorModulation::onUncheckAll()
{
    m_record->disableAllModifiers();
    {
        const QSignalBlocker blocker(m_noiseTarget);
        for (int id = 0; id < Options::kModifierTargetCount; ++id)
            if (hasCheckBox(id))
                m_items[static_cast<std::size_t>(id)]->setCheckState(0, Qt::Unchecked);
    }
    changed();
}

void ToneGeneratorModulation::showNoiseParam(int group)
{
    const Options::NoiseParam& noise = m_record->noiseParamOrDefault(group);
    {
        const QSignalBlocker b0(m_noiseTarget), b1(m_editSpinNoiseFrequency), b2(m_editSpinNoiseAmplitude),
            b3(m_editSpinNumHarmonics), b4(m_editSpinLacunarity), b5(m_editSpinAmplitudeDBDelta);
        if (Options::isFrequencyGroup(group))
            m_editSpinNoiseAmplitude->setRange(0, 2400, 0, NumericEditUnit::Cent, 0, 1.0, false);
        else
            m_editSpinNoiseAmplitude->setRange(0, 1000, 0, NumericEditUnit::Percent, 2, 0.1, false);
        m_editSpinNoiseFrequency->setValueQuietly(noise.frequency);
        m_editSpinNoiseAmplitude->setValueQuietly(noise.amplitude);
        m_editSpinNumHarmonics->setValueQuietly(noise.numOvertones);
        m_editSpinLacunarity->setValueQuietly(noise.lacunarity);
        m_editSpinAmplitudeDBDelta->setValueQuietly(noise.dbDelta);
    }
    const bool wasLoading = m_loading;
    m_loading = true;
    onChangeNumOvertones();
    m_loading = wasLoading;
}

void ToneGeneratorModulation::onChangeNumOvertones()
{
    qDebug() << "ToneGeneratorModulation::onChangeNumOvertones";
    const bool several = m_editSpinNumHarmonics->value() > 1.0;
    m_editSpinLacunarity->setEnabled(several);
    m_editSpinAmplitudeDBDelta->setEnabled(several);
    changed();
}

void ToneGeneratorModulation::onChangeCurrentNoiseValues()
{
    qDebug() << "ToneGeneratorModulation::onChangeCurrentNoiseValues";
    auto* noise = dynamic_cast<Options::NoiseParam*>(m_record->modifier(m_record->selectedModifier));
    if (!noise)
        return;
    noise->frequency = m_editSpinNoiseFrequency->value();
    noise->amplitude = m_editSpinNoiseAmplitude->value();
    noise->numOvertones = static_cast<int32_t>(m_editSpinNumHarmonics->value());
    noise->lacunarity = m_editSpinLacunarity->value();
    noise->dbDelta = m_editSpinAmplitudeDBDelta->value();
    changed();
}

void ToneGeneratorModulation::showSineWaveParam(int group)
{
    const Options::SineWaveParam& sine = m_record->sineWaveParamOrDefault(group);
    m_editSpinSineFrequency->setValueQuietly(sine.frequency);
    m_editSpinSineAmplitude->setValueQuietly(sine.amplitude);
    static constexpr int kUnits[Options::kModifierGroupCount] = {NumericEditUnit::Cent,    NumericEditUnit::dB,
                                                                 NumericEditUnit::Cent,    NumericEditUnit::Percent,
                                                                 NumericEditUnit::Cent,    NumericEditUnit::Percent};
    if (group >= 0 && group < Options::kModifierGroupCount)
        m_editSpinSineAmplitude->spinBox()->setUnit(kUnits[group]);
}

void ToneGeneratorModulation::onChangeCurrentSineWaveValues()
{
    qDebug() << "ToneGeneratorModulation::onChangeCurrentSineWaveValues";
    auto* sine = dynamic_cast<Options::SineWaveParam*>(m_record->modifier(m_record->selectedModifier));
    if (!sine)
        return;
    sine->frequency = m_editSpinSineFrequency->value();
    sine->amplitude = m_editSpinSineAmplitude->value();
    changed();
}

GradientParam* ToneGeneratorModulation::selectedGradient()
{
    if (!validTarget(m_record->selectedModifier) ||
        Options::modifierTarget(m_record->selectedModifier).kind != Options::GradientKind)
        return nullptr;
    return dynamic_cast<GradientParam*>(m_record->modifier(m_record->selectedModifier));
}

void ToneGeneratorModulation::showGradientParam(int group)
{
    const GradientParam& gradient = m_record->gradientParamOrDefault(group);
    showGradientValues(gradient);
    updateEffectiveRange(gradient);
    updateStepControls();
}

void ToneGeneratorModulation::showGradientValues(const GradientParam& gradient)
{
    const QSignalBlocker b0(m_gradientTypeCombo), b1(m_returnToStart), b2(m_linButton), b3(m_logButton),
        b4(m_editSpinScaleMin), b5(m_editSpinScaleMax), b6(m_editSpinNumSteps), b7(m_editSpinStepSize);
    m_gradientTypeCombo->setCurrentIndex(gradient.type);
    m_linButton->setChecked(!gradient.isLog);
    m_logButton->setChecked(gradient.isLog);
    struct UnitRanges
    {
        double lo, hi;
        int decimals;
        double stepLo, stepHi;
        int stepDecimals;
        int unit;
    };
    static constexpr UnitRanges kRanges[] = {
        {0, 1000, 1, -1000, 1000, 2, NumericEditUnit::Percent},
        {-150, 0, 1, -150, 150, 2, NumericEditUnit::dB},
        {-2400, 2400, 0, -4800, 4800, 1, NumericEditUnit::Cent},
    };
    const int unit = gradient.unit();
    const UnitRanges& r = kRanges[unit >= 0 && unit <= 2 ? unit : 0];
    m_editSpinScaleMin->setRange(r.lo, r.hi, gradient.from, r.unit, r.decimals, 1.0, false);
    m_editSpinScaleMax->setRange(r.lo, r.hi, gradient.to, r.unit, r.decimals, 1.0, false);
    m_editSpinStepSize->setRange(r.stepLo, r.stepHi, gradient.stepSize, r.unit, r.stepDecimals, 0.1, true);
    if (gradient.type == GradientParam::Steps && m_record->isStepwiseFundamental()) {
        m_returnToStart->setChecked(m_record->returnToStart);
        m_editSpinNumSteps->setValueQuietly(m_record->fundamentalStepCount(100));
    } else {
        m_returnToStart->setChecked(gradient.returnToStart);
        m_editSpinNumSteps->setValueQuietly(gradient.stepCount());
    }
}

void ToneGeneratorModulation::updateStepControls()
{
    const bool steps = m_gradientTypeCombo->currentIndex() == GradientParam::Steps;
    for (QWidget* w : std::initializer_list<QWidget*>{m_numStepsLabel, m_editSpinNumSteps, m_stepSizeLabel,
                                                      m_editSpinStepSize})
        w->setVisible(steps);
    if (steps) {
        const bool fromPitch = m_record->isStepwiseFundamental();
        m_editSpinNumSteps->setEnabled(!fromPitch);
        m_returnToStart->setEnabled(!fromPitch);
        m_numStepsLabel->setText(fromPitch ? tr("Steps (from pitch):") : tr("Steps:"));
        const QString tip = fromPitch ? tr("Number of steps is determined by the Fundamental Pitch Type.")
                                      : tr("Number of discrete steps in the gradient.");
        m_numStepsLabel->setToolTip(tip);
        m_editSpinNumSteps->setToolTip(tip);
    } else {
        m_returnToStart->setEnabled(true);
    }
    if (validTarget(m_record->selectedModifier) &&
        Options::modifierTarget(m_record->selectedModifier).kind == Options::GradientKind) {
        GradientParam logForm = m_record->gradientParamOrDefault(Options::modifierGroup(m_record->selectedModifier));
        logForm.isLog = true;
        QString unitText;
        switch (logForm.unit()) {
        case Options::DecibelUnit: unitText = QStringLiteral("dB"); break;
        case Options::CentsUnit: unitText = tr("cent"); break;
        default: unitText = tr("%"); break;
        }
        m_logButton->setText(tr("log (%1)").arg(unitText));
    }
}

void ToneGeneratorModulation::updateEffectiveRange(const GradientParam& gradient)
{
    const int id = gradient.target >= 0 ? gradient.target : m_record->selectedModifier;
    const int group = Options::modifierGroup(id);
    QString first;
    QString second;
    switch (gradient.unit()) {
    case Options::DecibelUnit:
        first = tr("%1 dB to %2 dB").arg(dbText(gradient.from, 1), dbText(gradient.to, 1));
        break;
    case Options::CentsUnit: {
        first = tr("%1 cent to %2 cent").arg(QString::number(gradient.from, 'f', 0), QString::number(gradient.to, 'f', 0));
        // The gradient sits on the frequency of a sine wave: of the pitch's (group 2) or the volume's.
        const double f = m_record->sineWaveParam(group == 2 ? 0 : 1).frequency;
        second = tr("(%1 Hz to %2 Hz)")
                     .arg(QString::number(f * std::exp2(gradient.from / 1200.0), 'f', 2),
                          QString::number(f * std::exp2(gradient.to / 1200.0), 'f', 2));
        break;
    }
    default: {
        first = tr("%1% to %2%").arg(QString::number(gradient.from, 'f', 1), QString::number(gradient.to, 'f', 1));
        double lo = 0.0, hi = 0.0, reference = 1.0;
        m_record->gradientFactors(gradient, id, lo, hi, reference);
        if (group == 1 || group == 5)
            second = tr("(%1 to %2 dB)").arg(factorDbText(lo * reference), factorDbText(hi * reference));
        else if (group == 3)
            second = tr("(%1 cent to %2 cent)")
                         .arg(QString::number(lo * reference, 'f', 0), QString::number(hi * reference, 'f', 0));
        else
            second = tr("(%1 Hz to %2 Hz)").arg(QString::number(lo, 'f', 2), QString::number(hi, 'f', 2));
        break;
    }
    }
    m_effectiveRangeLabel->setText(second.isEmpty() ? first : first + QLatin1Char('\n') + second);
}

void ToneGeneratorModulation::onChangeCurrentGradientValues2(int changedField)
{
    qDebug() << "ToneGeneratorModulation::onChangeCurrentGradientValues2" << changedField;
    GradientParam* gradient = selectedGradient();
    if (!gradient)
        return;
    gradient->returnToStart = m_returnToStart->isChecked();
    gradient->isLog = m_logButton->isChecked();
    if (m_gradientTypeCombo->currentIndex() == GradientParam::Steps) {
        if (m_loading)
            return;
        m_record->setSelectedGradientSteps(changedField, m_editSpinScaleMin->value(), m_editSpinScaleMax->value(),
                                           static_cast<int32_t>(m_editSpinNumSteps->value()), m_editSpinStepSize->value());
        m_loading = true;
        m_editSpinScaleMin->setValueQuietly(gradient->from);
        m_editSpinScaleMax->setValueQuietly(gradient->to);
        m_editSpinStepSize->setValueQuietly(gradient->stepSize);
        m_editSpinNumSteps->setValueQuietly(m_record->isStepwiseFundamental() ? m_record->fundamentalStepCount(100)
                                                                              : gradient->stepCount());
        updateEffectiveRange(*gradient);
        m_loading = false;
        emit hasChanged();
        return;
    }
    gradient->from = m_editSpinScaleMin->value();
    gradient->to = m_editSpinScaleMax->value();
    gradient->stepSize = m_editSpinStepSize->value();
    updateEffectiveRange(*gradient);
    changed();
}

void ToneGeneratorModulation::onChangeCurrentGradientValues()
{
    qDebug() << "ToneGeneratorModulation::onChangeCurrentGradientValues";
    GradientParam* gradient = selectedGradient();
    if (!gradient)
        return;
    gradient->returnToStart = m_returnToStart->isChecked();
    gradient->isLog = m_logButton->isChecked();
    if (gradient->type != GradientParam::Steps) {
        gradient->setRange(m_editSpinScaleMin->value(), m_editSpinScaleMax->value());
        gradient->stepSize = m_editSpinStepSize->value();
    }
    updateEffectiveRange(*gradient);
    changed();
}

void ToneGeneratorModulation::onChangeGradientType(int index)
{
    qDebug() << "ToneGeneratorModulation::onChangeGradientType" << index;
    if (GradientParam* gradient = selectedGradient()) {
        gradient->type = index >= 0 && index < 3 ? index : 0;
        // Steps of a stepwise pitch show the pitch's step count.
        showGradientValues(*gradient);
    }
    updateStepControls();
    onChangeCurrentGradientValues();
}

void ToneGeneratorModulation::onChangeScale()
{
    GradientParam* gradient = selectedGradient();
    if (!gradient)
        return;
    const int oldUnit = gradient->unit();
    const int steps = gradient->stepCount();
    gradient->isLog = m_logButton->isChecked();
    if (gradient->unit() != oldUnit) {
        gradient->convertFromUnit(oldUnit);
        gradient->stepSize = steps > 0 ? (gradient->to - gradient->from) / steps : 0.0;
        showGradientValues(*gradient);
        updateEffectiveRange(*gradient);
    }
    changed();
}

void ToneGeneratorModulation::onSwapFromTo()
{
    if (!selectedGradient())
        return;
    const double from = m_editSpinScaleMin->value();
    m_editSpinScaleMin->spinBox()->setValue(m_editSpinScaleMax->value());
    m_editSpinScaleMax->spinBox()->setValue(from);
}

void ToneGeneratorModulation::onChangeFundamentalType()
{
    if (m_stackedWidget->currentWidget() == m_gradientPage && validTarget(m_record->selectedModifier) &&
        Options::modifierTarget(m_record->selectedModifier).kind == Options::GradientKind)
        showGradientParam(Options::modifierGroup(m_record->selectedModifier));
}

void ToneGeneratorModulation::loadNormalization()
{
    if (m_record->magnitudeType == TG::NormaliseAfterFilters)
        m_normalizeAfterFilterButton->setChecked(true);
    else if (m_record->magnitudeType == TG::NoNormalisation)
        m_dontNormalizeButton->setChecked(true);
    else
        m_normalizeBeforeFilterButton->setChecked(true);
    m_targetMagnitude->setValueQuietly(m_record->fromMagnitude);
    m_targetMagnitude->setEnabled(m_record->magnitudeType != TG::NoNormalisation);
    m_normalizationInterval->setValueQuietly(m_record->normalizationInterval);
    m_compressDynamicRange->setChecked(m_record->compressDynamicRange);
    m_normalizationInterval->setEnabled(m_record->compressDynamicRange);
}

void ToneGeneratorModulation::loadData()
{
    qDebug() << "ToneGeneratorModulation::loadData";
    m_loading = true;
    {
        const QSignalBlocker blocker(m_noiseTarget);
        loadNormalization();
        if (validTarget(m_record->selectedModifier))
            m_noiseTarget->setCurrentItem(m_items[static_cast<std::size_t>(m_record->selectedModifier)]);
        for (int id = 0; id < Options::kModifierTargetCount; ++id)
            if (hasCheckBox(id))
                m_items[static_cast<std::size_t>(id)]->setCheckState(
                    0, m_record->isModifierEnabled(id) ? Qt::Checked : Qt::Unchecked);
        updateEnabledState();
        onCurrentModifierTargetChanged(m_noiseTarget->currentItem());
    }
    m_loading = false;
}

void ToneGeneratorModulation::saveData()
{
    if (m_normalizeBeforeFilterButton->isChecked())
        m_record->magnitudeType = TG::NormaliseBeforeFilters;
    else if (m_dontNormalizeButton->isChecked())
        m_record->magnitudeType = TG::NoNormalisation;
    else
        m_record->magnitudeType = TG::NormaliseAfterFilters;
    m_record->fromMagnitude = m_targetMagnitude->value();
    m_record->normalizationInterval = m_normalizationInterval->value();
    m_record->compressDynamicRange = m_compressDynamicRange->isChecked();
}

void ToneGeneratorModulation::updateEnabledState()
{
    const QSignalBlocker blocker(m_noiseTarget);
    m_items[0]->setDisabled(!m_record->hasPitch());
    m_items[11]->setDisabled(false);
}

void ToneGeneratorModulation::onChangeNormalizationType()
{
    m_targetMagnitude->setEnabled(!m_dontNormalizeButton->isChecked());
    changed();
}

void ToneGeneratorModulation::onChangeCompressDynamicRange()
{
    m_record->compressDynamicRange = m_compressDynamicRange->isChecked();
    m_normalizationInterval->setEnabled(m_record->compressDynamicRange);
    changed();
}
