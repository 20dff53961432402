/*
 * Builds the page that edits the resonance filters of a tone generator record, either for the node
 * selected on the timeline or for the record's current filters. The table editor works on
 * m_filters, a copy that showFilters fills from the record and saveData writes back. Table edits
 * therefore run from the editor through saveData to an engine commit, while changes made elsewhere
 * come in through loadData, which rereads the whole record. The engine is looked up for each use
 * and may be absent, in which case edits still reach the record but no commit follows.
 */
#include "tonegen/window/ToneGeneratorResonances.h"

#include "engine/control/facade/AppEngine.h"
#include "engine/control/session/FileSession.h"
#include "foundation/ScreenScale.h"
#include "options/AnalyzerDisplayType.h"
#include "options/FundamentalSequence.h"
#include "options/ToneGeneratorOptions.h"
#include "tonegen/window/ToneGeneratorHost.h"
#include "views/FormantPathTimeline.h"
#include "widgets/FilterParamEditor.h"
#include "widgets/NumericEdit.h"
#include "widgets/Prompter.h"
#include "widgets/UiUtilities.h"

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Can return null, so callers test the result before using it.
AppEngine* resonanceEngine()
{
    return AppEngine::global();
}

// The curve switch belongs to the engine's display options, not to the record. Without an engine
// it reads as off.
bool resonanceCurveShown()
{
    AppEngine* engine = resonanceEngine();
    return engine && engine->options().analyzerDisplayType().resonanceCurve;
}
} // namespace

// The record is kept as a raw pointer and never deleted here. It must be non-null and outlive the
// widget, since buildForm already reads it and the slots dereference it without a check.
ToneGeneratorResonances::ToneGeneratorResonances(QWidget* parent, Options::ToneGeneratorOptions* record)
    : QWidget(parent)
    , m_record(record)
{
    // Has to come first: the filter editor below is given the table that buildForm creates, and
    // the connects need the other widgets to exist.
    buildForm();
    m_filters = m_record->currentFilters();
    // The editor receives the address of the working filter vector, not a copy, so m_filters must
    // stay in place for as long as the editor lives.
    m_filterEditor = std::make_unique<FilterParamEditor>(&m_filters.filters, m_record->formantModelType,
                                                         m_filterParamsTable);
    ScreenScale& scale = ScreenScale::instance();
    m_filterParamsTable->setMinimumSize(scale.scaleXRounded(300), scale.scaleYRounded(250));
    setRetainSizeWhenHidden(m_selectedNodeLabel, true, false);
    setRetainSizeWhenHidden(m_selectedNodeImage, true, false);
    m_formantPathTimeline->refresh();
    m_formantPathTimeline->update();
    setTimelineToolTip();

    m_applyFormantFilter->setChecked(m_record->applyFormantFilter);
    m_showSpectralEnvelope->setChecked(resonanceCurveShown());
    m_showVowelChartButtonMac->hide();
    m_applyPitchTimeStepsMac->hide();

    connect(m_showVowelChartButtonWin, &QToolButton::clicked, this, [] {
        if (ToneGeneratorHost* host = ToneGeneratorHost::current())
            host->showVowelChart();
    });
    // Forwards to the other button, so the vowel chart action is defined in one place only.
    connect(m_showVowelChartButtonMac, &QPushButton::clicked, m_showVowelChartButtonWin, &QToolButton::click);
    connect(m_applyPitchTimeStepsWin, &QToolButton::clicked, this, &ToneGeneratorResonances::onLoadPitchSteps);
    connect(m_applyPitchTimeStepsMac, &QPushButton::clicked, this, &ToneGeneratorResonances::onLoadPitchSteps);
    // Uses clicked, which setChecked does not emit, so setting the box from code does not send the
    // value back to the engine.
    connect(m_showSpectralEnvelope, &QCheckBox::clicked, this, &ToneGeneratorResonances::onShowResonanceCurve);
    connect(m_formantPathTimeline, &GraphWidget::selectedNodeChanged, this,
            &ToneGeneratorResonances::onChangeSelectedFormantPathNode);
    connect(m_editSpinTransitionSmoothness, &NumericEditWidget::valueChanged, this,
            &ToneGeneratorResonances::onChangeSmoothnessValue);
    connect(m_filterEditor.get(), &FilterParamEditor::filterParamsChanged, this,
            &ToneGeneratorResonances::onChangeFormantValue);
    connect(m_filterEditor.get(), &FilterParamEditor::filterModelChanged, this,
            &ToneGeneratorResonances::onChangeFormantModel);

    // The menu is owned by this widget; setMenu at the end only attaches it to the button and does
    // not take ownership.
    m_menu = new QMenu(this);
    m_matchAction = m_menu->addAction(tr("Match smoothed spectrum"));
    m_defaultsAction = m_menu->addAction(tr("Load default resonances"));
    m_menu->addSeparator();
    m_resetBandwidthsAction = m_menu->addAction(tr("Reset Bandwiths"));
    m_resetGainsAction = m_menu->addAction(tr("Reset Gains"));
    connect(m_matchAction, &QAction::triggered, this, &ToneGeneratorResonances::onMatchSmoothedSpectrum);
    connect(m_defaultsAction, &QAction::triggered, this, [] {
        if (AppEngine* engine = resonanceEngine())
            engine->restoreToneGeneratorOptions(true);
    });
    // The two resets go straight to the editor and bypass the record here; this class hears of
    // table changes through the editor's filterParamsChanged signal.
    connect(m_resetBandwidthsAction, &QAction::triggered, m_filterEditor.get(), &FilterParamEditor::resetBandwidths);
    connect(m_resetGainsAction, &QAction::triggered, m_filterEditor.get(), &FilterParamEditor::resetGains);
    m_manageCurveButton->setMenu(m_menu);
}

// The table is a child widget and is deleted later, in the QWidget destructor, so it still exists
// at this point.
ToneGeneratorResonances::~ToneGeneratorResonances()
{
    // The editor works on the table and the working filters; it goes first.
    m_filterEditor.reset();
}

// Creates and lays out the widgets without connecting any signals, so initial values set here
// cannot reach this class's slots.
void ToneGeneratorResonances::buildForm()
{
    setObjectName(QStringLiteral("ToneGeneratorResonances"));
    setWindowTitle(tr("Resonances"));
    resize(789, 430);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 10);
    auto* left = new QVBoxLayout();
    auto* applyRow = new QHBoxLayout();
    m_applyFormantFilter = new QCheckBox(tr("Apply resonances"), this);
    m_applyFormantFilter->setObjectName(QStringLiteral("m_applyFormantFilter"));
    m_applyFormantFilter->setToolTip(
        tr("If checked, the generated sound will be filtered through the current resonances specified here."));
    applyRow->addWidget(m_applyFormantFilter);
    applyRow->addStretch();
    m_showVowelChartButtonWin = new QToolButton(this);
    m_showVowelChartButtonWin->setText(tr("Show Vowel Chart"));
    m_showVowelChartButtonMac = new QPushButton(tr("Show Vowel Chart"), this);
    applyRow->addWidget(m_showVowelChartButtonWin);
    applyRow->addWidget(m_showVowelChartButtonMac);
    left->addLayout(applyRow);

    auto* timeline = new QGroupBox(tr("Timeline"), this);
    auto* timelineLayout = new QVBoxLayout(timeline);
    auto* nodeRow = new QHBoxLayout();
    m_selectedNodeLabel = new QLabel(tr("Selected:"), timeline);
    m_selectedNodeImage = new SelectedPathNodeImage(timeline);
    m_selectedNodeTime = new QLabel(QStringLiteral("(5.0 s)"), timeline);
    nodeRow->addWidget(m_selectedNodeLabel);
    nodeRow->addWidget(m_selectedNodeImage);
    nodeRow->addWidget(m_selectedNodeTime);
    nodeRow->addStretch();
    timelineLayout->addLayout(nodeRow);
    auto* smoothRow = new QHBoxLayout();
    smoothRow->setSpacing(4);
    m_transitionSmoothnessLabel = new QLabel(tr("Transition Smoothness:"), timeline);
    m_editSpinTransitionSmoothness = new NumericEditWidget(timeline);
    m_editSpinTransitionSmoothness->setToolTip(
        tr("Set how gradual the resonances will change from this resonance path node to the next."));
    m_editSpinTransitionSmoothness->setRange(0, 100, m_record->transitionFraction, NumericEditUnit::Percent, 0, 1.0,
                                             false);
    m_applyPitchTimeStepsWin = new QToolButton(timeline);
    m_applyPitchTimeStepsWin->setText(tr("Load pitch steps"));
    m_applyPitchTimeStepsMac = new QPushButton(tr("Load pitch steps"), timeline);
    smoothRow->addWidget(m_transitionSmoothnessLabel);
    smoothRow->addWidget(m_editSpinTransitionSmoothness);
    smoothRow->addStretch();
    smoothRow->addWidget(m_applyPitchTimeStepsWin);
    smoothRow->addWidget(m_applyPitchTimeStepsMac);
    timelineLayout->addLayout(smoothRow);
    m_formantPathTimeline = new FormantPathTimeline2(timeline, AppEngine::global());
    m_formantPathTimeline->setMinimumSize(0, 0);
    timelineLayout->addWidget(m_formantPathTimeline, 1);
    left->addWidget(timeline, 1);

    auto* curveRow = new QGridLayout();
    curveRow->setSpacing(8);
    m_showSpectralEnvelope = new QCheckBox(tr("Show resonance curve"), this);
    m_showSpectralEnvelope->setToolTip(
        tr("Create rulers for all active resonances on the Frequency Scale. You can then move the rulers there to "
           "change the current resonances. The Frequency Scale can also be zoomed for more precision."));
    m_manageCurveButton = new QPushButton(tr("Manage resonances"), this);
    curveRow->addWidget(m_showSpectralEnvelope, 0, 0);
    curveRow->addWidget(m_manageCurveButton, 0, 1);
    left->addLayout(curveRow);
    outer->addLayout(left, 1);

    m_filterParamsTable = new QTableWidget(this);
    m_filterParamsTable->setObjectName(QStringLiteral("m_filterParamsTable"));
    m_filterParamsTable->setAlternatingRowColors(true);
    m_filterParamsTable->setSizeAdjustPolicy(QAbstractScrollArea::AdjustIgnored);
    outer->addWidget(m_filterParamsTable, 1);
}

// Puts the icon of the add-nodes command into the tooltip, so the text shows the same picture the
// user has to look for. Without a host, command or icon, the image text stays empty and the
// sentence appears without a picture.
void ToneGeneratorResonances::setTimelineToolTip()
{
    QString image;
    ToneGeneratorHost* host = ToneGeneratorHost::current();
    QAction* addNodes = host ? host->commandAction(Commands::VowelchartAddnodes) : nullptr;
    if (addNodes && !addNodes->icon().isNull()) {
        // Rendering at font height lets the icon sit in the line of text like a character.
        const int edge = fontMetrics().height();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        addNodes->icon().pixmap(edge, edge).save(&buffer, "PNG");
        // The PNG is embedded as base64 data, so the tooltip needs no file or resource for it.
        image = QStringLiteral("<img src='data:image/png;base64, %1'/>").arg(QString::fromLatin1(bytes.toBase64()));
    }
    m_formantPathTimeline->setToolTip(
        tr("<p>Create resonance path nodes on the <strong>Vowel Chart</strong> to see them here.</p><p>Click on the %1 "
           "icon and then on the Vowel Chart to create new nodes.</p><p>Click on a node and then set its "
           "resonances.</p>")
            .arg(image));
}

// Refreshes the page from the record and discards whatever the working copy held. While m_loading
// is set, the model and smoothness slots still write to the record but do not emit hasChanged, so
// a refresh is not reported as a user edit.
void ToneGeneratorResonances::loadData()
{
    m_loading = true;
    {
        const QSignalBlocker b1(m_applyFormantFilter);
        const QSignalBlocker b2(m_showSpectralEnvelope);
        m_applyFormantFilter->setChecked(m_record->applyFormantFilter);
        m_showSpectralEnvelope->setChecked(resonanceCurveShown());
    }
    // Shows the current filters first because showSelectedNode leaves the table alone when no node
    // is selected; with a selection it replaces them with that node's set.
    showFilters(m_record->currentFilters());
    m_formantPathTimeline->refresh();
    showSelectedNode();
    m_loading = false;
}

// Assigns into the existing m_filters so that the editor's pointer to the vector stays valid. The
// contents and count may differ afterwards, so the table must be rebuilt, and only then can it
// scroll to the selected row.
void ToneGeneratorResonances::showFilters(const FilterSet& set)
{
    m_filters = set;
    m_filterEditor->rebuild(m_record->formantModelType);
    m_filterEditor->scrollToFilter(m_record->selectedFilterIndex);
}

void ToneGeneratorResonances::showSelectedNode()
{
    const ResonanceNode* node = m_record->selectedNode();
    if (!node) {
        m_selectedNodeImage->hide();
        m_selectedNodeTime->hide();
        m_editSpinTransitionSmoothness->setEnabled(false);
        return;
    }
    // Only red, green and blue are taken over, which makes the swatch opaque whatever alpha the
    // stored colour has.
    const QRgb rgb = node->color;
    m_selectedNodeImage->setColor(QColor::fromRgb(qRed(rgb), qGreen(rgb), qBlue(rgb)));
    m_selectedNodeImage->show();
    m_selectedNodeImage->update();
    // Node times are stored as a fraction of the duration: with a duration of 4 and a fraction of
    // 0.25 the label reads "1.00s".
    m_selectedNodeTime->setText(
        QStringLiteral("%1s").arg(QString::number(m_record->duration * node->timeFraction, 'f', 2)));
    m_selectedNodeTime->show();
    m_editSpinTransitionSmoothness->setValueQuietly(node->smoothness);
    // Smoothness describes the transition to the next node, so the last node has none to edit.
    // With three nodes, index 1 gives 2 < 3 and enables the field, while index 2 gives 3 < 3 and
    // disables it.
    m_editSpinTransitionSmoothness->setEnabled(m_record->selectedNodeIndex + 1 <
                                               static_cast<int>(m_record->nodes.size()));
    showFilters(node->filterSet);
}

// Writes the apply box and the working filters into the record's current node, then brings the
// default node into line. It commits nothing; callers do that afterwards.
void ToneGeneratorResonances::saveData()
{
    qDebug() << "ToneGeneratorResonances::saveData";
    m_record->applyFormantFilter = m_applyFormantFilter->isChecked();
    // This may be the default node itself, which is why the addresses are compared further down.
    ResonanceNode& node = m_record->currentNode();
    std::vector<Options::FilterParam>& target = node.filters();
    const std::size_t n = target.size();
    const std::size_t m = m_filters.filters.size();
    if (m >= n) {
        // Replaces the complete set, so the node can also gain filters: five working filters over
        // three stored ones leave five.
        node.filterSet = m_filters;
    } else {
        // Fewer working filters: the rest of the node's are switched off, not dropped.
        for (std::size_t i = 0; i < m; ++i) {
            // Copies field by field, so anything else stored in the target filter is kept. With
            // three working filters and five stored ones, indexes 0 to 2 are overwritten here and
            // 3 and 4 are disabled by the next loop.
            const Options::FilterParam& from = m_filters.filters[i];
            Options::FilterParam& to = target[i];
            to.frequency = from.frequency;
            to.bandwidth = from.bandwidth;
            to.gain = from.gain;
            to.enabled = from.enabled;
            to.hasIntensity = from.hasIntensity;
            to.intensity = from.intensity;
        }
        for (std::size_t i = m; i < n; ++i)
            target[i].enabled = false;
    }
    // Mirrors the edited filters into the default node, skipping the copy when that node was the
    // one edited.
    if (&node != &m_record->defaultNode)
        m_record->defaultNode.filters() = node.filters();
    // The lip diameter is carried over separately, because the assignment above covers only the
    // filter list.
    m_record->defaultNode.setLipDiameter(node.lipDiameter());
    // Runs last so that it works on the updated node and default node.
    m_record->syncNodeFilters();
}

// Reloads everything whichever value the flag has.
void ToneGeneratorResonances::onToneGeneratorChanged(bool rebuild)
{
    (void)rebuild;
    loadData();
}

void ToneGeneratorResonances::onOptionsChanged()
{
    loadData();
}

// Saves before committing, so the record already holds the edited table values when the engine is
// called.
void ToneGeneratorResonances::onChangeFormantValue()
{
    qDebug() << "ToneGeneratorResonances::onChangeFormantValue";
    saveData();
    if (AppEngine* engine = resonanceEngine())
        engine->commitToneGeneratorDisplaySync(this, false);
}

// Goes directly to the record without saveData, and announces the change through hasChanged
// instead of an engine commit.
void ToneGeneratorResonances::onChangeFormantModel(int modelType)
{
    qDebug() << "ToneGeneratorResonances::onChangeFormantModel" << modelType;
    m_record->setFormantModelType(modelType);
    if (!m_loading)
        emit hasChanged();
}

// Loads the newly selected node's filters into the table. The previous node needs no save here,
// because table edits are written to the record as they are reported.
void ToneGeneratorResonances::onChangeSelectedFormantPathNode()
{
    qDebug() << "ToneGeneratorResonances::onChangeSelectedFormantPathNode";
    showSelectedNode();
    if (AppEngine* engine = resonanceEngine())
        engine->commitToneGeneratorDisplaySync(this, false);
}

// Stores the value in the selected node; with no selection nothing is stored.
void ToneGeneratorResonances::onChangeSmoothnessValue(double value)
{
    qDebug() << "ToneGeneratorResonances::onChangeSmoothnessValue" << value;
    if (ResonanceNode* node = m_record->selectedNode())
        node->setSmoothnessAndDuration(value, 0.0);
    if (!m_loading)
        emit hasChanged();
}

void ToneGeneratorResonances::onShowResonanceCurve()
{
    if (AppEngine* engine = resonanceEngine())
        engine->setAnalyzerDisplayType(m_showSpectralEnvelope->isChecked());
}

// Needs an active file session to match against and otherwise leaves everything as it is.
void ToneGeneratorResonances::onMatchSmoothedSpectrum()
{
    AppEngine* engine = resonanceEngine();
    if (!engine || !engine->hasActiveFileSession())
        return;
    engine->currentFileSession()->matchSmoothedSpectrum(0);
    engine->commitToneGeneratorDisplaySync(this, false);
    if (QScrollBar* bar = m_filterParamsTable->verticalScrollBar())
        bar->setValue(bar->maximum());
    // Rereads the record so that the table and working copy do not keep the values from before the
    // match.
    loadData();
}

// Creates resonance nodes at the times where the pitch steps begin, replacing manual placement on
// the chart. Other pitch types have no steps, so they are turned away before the record is
// touched.
void ToneGeneratorResonances::onLoadPitchSteps()
{
    if (!m_record->isStepwiseFundamental()) {
        prompter().information(this, QStringLiteral("Quorindel"),
                               tr("To use this button, select a stepwise fundamental pitch type."));
        return;
    }
    FundamentalSequence sequence;
    constexpr int32_t kLength = 1000;
    // Only the start times and the transition length of the built sequence are used below; its
    // pitch values do not enter the nodes.
    sequence.build(kLength, 100.0, 200.0, m_record->returnToStart, m_record->fundamentalType,
                   m_record->transitionFraction, &m_record->customSteps);
    // Turns a length in points into a fraction of the whole. One is subtracted on both sides
    // because 1000 points span 999 intervals: a transition of 100 points gives 99 / 999, about
    // 0.099, and one of 1000 points gives exactly 1.
    const double duration = (sequence.transitionLength - 1.0) / (kLength - 1.0);
    m_record->createNodes(sequence.startTimes, m_record->transitionFraction, duration);
    // Without an engine to commit to, the page reloads itself so that the new nodes still appear.
    if (AppEngine* engine = resonanceEngine())
        engine->commitToneGeneratorOptions(nullptr);
    else
        loadData();
}
