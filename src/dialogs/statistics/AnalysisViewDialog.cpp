#include "dialogs/statistics/AnalysisViewDialog.h"

#include "dialogs/statistics/AnalysisViewListeners.h"
#include "engine/control/facade/UpdateLevels.h"
#include "engine/control/readouts/AnalysisTypes.h"
#include "engine/control/readouts/AnalysisViewAdapter.h"
#include "engine/control/readouts/AnalysisViewData.h"
#include "engine/control/readouts/AnalysisViewHost.h"
#include "options/AnalyzerDisplayType.h"
#include "options/VoiceRanges.h"
#include "widgets/CheckableItemList.h"
#include "widgets/ColorPanelButtons.h"
#include "widgets/NumericEdit.h"
#include "widgets/SmallButtons.h"
#include "widgets/UiUtilities.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QStandardItemModel>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace AnalysisViewDialogDetail {

QToolButton* toolButton(QWidget* parent, const char* name, const QString& toolTip, bool checkable)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(toolTip);
    b->setAutoRaise(true);
    b->setCheckable(checkable);
    return b;
}

QCheckBox* enableBox(QWidget* parent, const char* name)
{
    auto* box = new QCheckBox(QCoreApplication::translate("AnalysisViewDialog", "Enable:"), parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

QLabel* boldLabel(QWidget* parent, const QString& text)
{
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

QString tr(const char* text)
{
    return QCoreApplication::translate("AnalysisViewDialog", text);
}

// A row of the display and sort buttons of a peak page.
void addButtonRow(QGridLayout* grid, int row, const std::vector<QToolButton*>& display,
                  const std::vector<QToolButton*>& sort)
{
    auto* line = new QHBoxLayout;
    line->setSpacing(2);
    for (QToolButton* b : display)
        line->addWidget(b);
    line->addStretch(1);
    for (QToolButton* b : sort)
        line->addWidget(b);
    grid->addLayout(line, row, 0, 1, 3);
}

} // namespace AnalysisViewDialogDetail

void Ui::AnalysisViewDialog::setupUi(QWidget* panel)
{
    using namespace AnalysisViewDialogDetail;
    panel->setObjectName(QStringLiteral("AnalysisViewDialog"));
    panel->resize(332, 343);
    panel->setWindowTitle(tr("Statistics"));
    m_mainLayout = new QVBoxLayout(panel);
    m_mainLayout->setSpacing(0);
    m_mainLayout->setContentsMargins(2, 3, 3, 3);

    m_checkableItemList = new CheckableItemList(panel);
    m_checkableItemList->setObjectName(QStringLiteral("m_checkableItemList"));
    m_mainLayout->addWidget(m_checkableItemList);

    horizontalLayout_7 = new QHBoxLayout;
    horizontalLayout_7->setSpacing(2);
    m_hideControlsButton = new DownArrowButton(panel);
    m_hideControlsButton->setObjectName(QStringLiteral("m_hideControlsButton"));
    m_hideControlsButton->setToolTip(tr("hide controls"));
    m_hideControlsButton->setAutoRaise(true);
    m_showControlsButton = new RightArrowButton(panel);
    m_showControlsButton->setObjectName(QStringLiteral("m_showControlsButton"));
    m_showControlsButton->setToolTip(tr("show controls"));
    m_showControlsButton->setAutoRaise(true);
    m_showControlsLabel = new ClickableLabel(panel);
    m_showControlsLabel->setObjectName(QStringLiteral("m_showControlsLabel"));
    m_showControlsLabel->setText(tr("settings"));
    m_showControlsLabel->setToolTip(tr("click to show controls"));
    m_backButton = toolButton(panel, "m_backButton", QString(), false);
    m_backButton->setArrowType(Qt::LeftArrow);
    m_backButton->setIconSize(QSize(14, 14));
    m_forwardButton = toolButton(panel, "m_forwardButton", QString(), false);
    m_forwardButton->setArrowType(Qt::RightArrow);
    m_forwardButton->setIconSize(QSize(14, 14));
    horizontalLayout_7->addWidget(m_hideControlsButton);
    horizontalLayout_7->addWidget(m_showControlsButton);
    horizontalLayout_7->addWidget(m_showControlsLabel);
    horizontalLayout_7->addStretch(1);
    horizontalLayout_7->addWidget(m_backButton);
    horizontalLayout_7->addWidget(m_forwardButton);
    m_mainLayout->addLayout(horizontalLayout_7);

    m_stackedWidget = new QStackedWidget(panel);
    m_stackedWidget->setObjectName(QStringLiteral("m_stackedWidget"));
    m_stackedWidget->setMaximumHeight(125);
    m_mainLayout->addWidget(m_stackedWidget);

    // Spectral peaks page.
    m_spectralPeaksPage = new QWidget;
    m_spectralPeaksPage->setObjectName(QStringLiteral("m_spectralPeaksPage"));
    {
        auto* grid = new QGridLayout(m_spectralPeaksPage);
        m_enableSpectralPeaks = enableBox(m_spectralPeaksPage, "m_enableSpectralPeaks");
        grid->addWidget(m_enableSpectralPeaks, 0, 0);
        grid->addWidget(boldLabel(m_spectralPeaksPage, tr("Spectral Peaks")), 0, 1);
        grid->addWidget(new QLabel(tr("Max # of peaks:"), m_spectralPeaksPage), 1, 0);
        m_maxNumPeaks = new NumericEditWidget(m_spectralPeaksPage);
        m_maxNumPeaks->setObjectName(QStringLiteral("m_maxNumPeaks"));
        m_maxNumPeaks->setIntRange(1, 100, 10, 0);
        grid->addWidget(m_maxNumPeaks, 1, 1);
        grid->addWidget(new QLabel(tr("Min Intensity:"), m_spectralPeaksPage), 2, 0);
        m_minIntensity = new NumericEditWidget(m_spectralPeaksPage);
        m_minIntensity->setObjectName(QStringLiteral("m_minIntensity"));
        m_minIntensity->setIntRange(-120, 0, -50, 0);
        grid->addWidget(m_minIntensity, 2, 1);
        m_smoothedSpectrumCheckbox = new QCheckBox(tr("Smoothing:"), m_spectralPeaksPage);
        m_smoothedSpectrumCheckbox->setObjectName(QStringLiteral("m_smoothedSpectrumCheckbox"));
        grid->addWidget(m_smoothedSpectrumCheckbox, 3, 0);
        m_smoothedCurveRadius = new NumericEditWidget(m_spectralPeaksPage);
        m_smoothedCurveRadius->setObjectName(QStringLiteral("m_smoothedCurveRadius"));
        grid->addWidget(m_smoothedCurveRadius, 3, 1);
        m_displayNoteNameButton = toolButton(m_spectralPeaksPage, "m_displayNoteNameButton", tr("Show note name"), true);
        m_sharpAccidentalButton =
            toolButton(m_spectralPeaksPage, "m_sharpAccidentalButton", tr("Use sharp accidental"), true);
        m_displayFrequencyButton =
            toolButton(m_spectralPeaksPage, "m_displayFrequencyButton", tr("Show frequency"), true);
        m_displayIntensityButton =
            toolButton(m_spectralPeaksPage, "m_displayIntensityButton", tr("Show intensity"), true);
        m_planetaryTonesButton =
            toolButton(m_spectralPeaksPage, "m_planetaryTonesButton", tr("Show planetary tones"), true);
        m_sortFrequencyButton = toolButton(m_spectralPeaksPage, "m_sortFrequencyButton", tr("Sort by frequency"), true);
        m_sortIntensityButton = toolButton(m_spectralPeaksPage, "m_sortIntensityButton", tr("Sort by intensity"), true);
        addButtonRow(grid, 4,
                     {m_displayNoteNameButton, m_sharpAccidentalButton, m_displayFrequencyButton,
                      m_displayIntensityButton, m_planetaryTonesButton},
                     {m_sortFrequencyButton, m_sortIntensityButton});
    }

    // Vibrato page.
    m_vibratoPage = new QWidget;
    m_vibratoPage->setObjectName(QStringLiteral("m_vibratoPage"));
    {
        auto* grid = new QGridLayout(m_vibratoPage);
        m_enableVibratoAnalysis = enableBox(m_vibratoPage, "m_enableVibratoAnalysis");
        grid->addWidget(m_enableVibratoAnalysis, 0, 0);
        grid->addWidget(boldLabel(m_vibratoPage, tr("Vibrato Statistics")), 0, 1);
        m_vibratoOptionsButton = toolButton(m_vibratoPage, "m_vibratoOptionsButton", tr("Open Vibrato Settings"), false);
        grid->addWidget(m_vibratoOptionsButton, 0, 2);
        m_showVibratoRate = new QCheckBox(tr("Show Rate"), m_vibratoPage);
        m_showVibratoRate->setObjectName(QStringLiteral("m_showVibratoRate"));
        grid->addWidget(m_showVibratoRate, 1, 0);
        m_vibratoColor = new ColorPanelButton2(m_vibratoPage);
        m_vibratoColor->setObjectName(QStringLiteral("m_vibratoColor"));
        grid->addWidget(m_vibratoColor, 1, 1);
        m_showVibratoExtent = new QCheckBox(tr("Show Extent"), m_vibratoPage);
        m_showVibratoExtent->setObjectName(QStringLiteral("m_showVibratoExtent"));
        grid->addWidget(m_showVibratoExtent, 2, 0);
        m_extentColor = new ColorPanelButton2(m_vibratoPage);
        m_extentColor->setObjectName(QStringLiteral("m_extentColor"));
        grid->addWidget(m_extentColor, 2, 1);
        m_selectWholeSegment = toolButton(
            m_vibratoPage, "m_selectWholeSegment",
            tr("Select the largest continuous vibrato segment that contains the current cursor position."), false);
        grid->addWidget(m_selectWholeSegment, 2, 2);
    }

    // EGG page.
    m_eggPage = new QWidget;
    m_eggPage->setObjectName(QStringLiteral("m_eggPage"));
    {
        auto* grid = new QGridLayout(m_eggPage);
        m_enableEggAnalysis = enableBox(m_eggPage, "m_enableEggAnalysis");
        grid->addWidget(m_enableEggAnalysis, 0, 0);
        grid->addWidget(boldLabel(m_eggPage, tr("EGG Statistics")), 0, 1);
        m_eggOptionsButton = toolButton(m_eggPage, "m_eggOptionsButton", QString(), false);
        grid->addWidget(m_eggOptionsButton, 0, 2);
        m_showEggDetails = new QCheckBox(tr("show EGG cycle details"), m_eggPage);
        m_showEggDetails->setObjectName(QStringLiteral("m_showEggDetails"));
        grid->addWidget(m_showEggDetails, 1, 0, 1, 3);
    }

    // Harmonics page.
    m_harmonicsPage = new QWidget;
    m_harmonicsPage->setObjectName(QStringLiteral("m_harmonicsPage"));
    {
        auto* grid = new QGridLayout(m_harmonicsPage);
        m_enableHarmonics = enableBox(m_harmonicsPage, "m_enableHarmonics");
        grid->addWidget(m_enableHarmonics, 0, 0);
        grid->addWidget(boldLabel(m_harmonicsPage, tr("Harmonics")), 0, 1);
        grid->addWidget(new QLabel(tr("Number of harmonics:"), m_harmonicsPage), 1, 0);
        m_maxNumHarmonics = new NumericEditWidget(m_harmonicsPage);
        m_maxNumHarmonics->setObjectName(QStringLiteral("m_maxNumHarmonics"));
        m_maxNumHarmonics->setIntRange(1, 200, 12, 0);
        grid->addWidget(m_maxNumHarmonics, 1, 1);
        m_displayNoteNameButton_2 = toolButton(m_harmonicsPage, "m_displayNoteNameButton_2", QString(), true);
        m_sharpAccidentalButton_2 = toolButton(m_harmonicsPage, "m_sharpAccidentalButton_2", QString(), true);
        m_displayFrequencyButton_2 = toolButton(m_harmonicsPage, "m_displayFrequencyButton_2", QString(), true);
        m_displayIntensityButton_2 = toolButton(m_harmonicsPage, "m_displayIntensityButton_2", QString(), true);
        m_scientificNotationButton =
            toolButton(m_harmonicsPage, "m_scientificNotationButton",
                       tr("Show scientific notation for harmonics frequency and level."), true);
        m_sortFrequencyButton_2 = toolButton(m_harmonicsPage, "m_sortFrequencyButton_2", QString(), true);
        m_sortIntensityButton_2 = toolButton(m_harmonicsPage, "m_sortIntensityButton_2", QString(), true);
        addButtonRow(grid, 2,
                     {m_displayNoteNameButton_2, m_sharpAccidentalButton_2, m_displayFrequencyButton_2,
                      m_displayIntensityButton_2, m_scientificNotationButton},
                     {m_sortFrequencyButton_2, m_sortIntensityButton_2});
    }

    // Pitch page.
    m_pitchPage = new QWidget;
    m_pitchPage->setObjectName(QStringLiteral("m_pitchPage"));
    {
        auto* grid = new QGridLayout(m_pitchPage);
        m_enablePitchAnalysis = enableBox(m_pitchPage, "m_enablePitchAnalysis");
        grid->addWidget(m_enablePitchAnalysis, 0, 0);
        grid->addWidget(boldLabel(m_pitchPage, tr("Pitch Statistics")), 0, 1);
        m_pitchOptionsButton = toolButton(m_pitchPage, "m_pitchOptionsButton", QString(), false);
        grid->addWidget(m_pitchOptionsButton, 0, 2);
        grid->setRowStretch(1, 1);
    }
    for (QWidget* page : {m_spectralPeaksPage, m_vibratoPage, m_eggPage, m_harmonicsPage, m_pitchPage})
        m_stackedWidget->addWidget(page);

    m_analysisOutput = new QTextEdit(panel);
    m_analysisOutput->setObjectName(QStringLiteral("m_analysisOutput"));
    m_analysisOutput->setReadOnly(true);
    m_analysisOutput->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_mainLayout->addWidget(m_analysisOutput, 1);
    m_mainLayout->addLayout(new QHBoxLayout);

    horizontalLayout_5 = new QHBoxLayout;
    horizontalLayout_5->setSpacing(9);
    m_showSelectedMarkersOnly = new QCheckBox(tr("Show markers only"), panel);
    m_showSelectedMarkersOnly->setObjectName(QStringLiteral("m_showSelectedMarkersOnly"));
    m_showSelectedMarkersOnly->setToolTip(
        tr("If checked, the Statistics will only show the Markers that are checked for comparison. The statistics "
           "for the current time position and the current selection will not be shown."));
    m_copyButton = toolButton(panel, "m_copyButton", tr("Copy statistics result to clipboard"), false);
    m_copyButton->setText(tr("Copy"));
    m_exportButton = toolButton(panel, "m_exportButton", tr("Open export data dialog"), false);
    m_exportButton->setText(tr("Export"));
    for (QToolButton* b : {m_copyButton, m_exportButton}) {
        b->setAutoRaise(false);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    horizontalLayout_5->addWidget(m_showSelectedMarkersOnly);
    horizontalLayout_5->addStretch(1);
    horizontalLayout_5->addWidget(m_copyButton);
    horizontalLayout_5->addWidget(m_exportButton);
    m_mainLayout->addLayout(horizontalLayout_5);
}

// ---- AnalysisViewDialog

AnalysisViewDialog::AnalysisViewDialog(AnalysisViewHost* analysisHost, QWidget* parent)
    : QWidget(parent)
    , host(analysisHost)
    , viewData(&analysisHost->analysisViewData())
    , adapter(analysisHost->analysisViewAdapter())
{
    setupUi(this);
    m_checkableItemList->combo()->emptySelectionText = tr("Select Analysis");
    m_checkableItemList->combo()->updateDisplayText();
    // The harmonics page's buttons say what their namesakes on the peaks page say.
    const std::pair<QToolButton*, QToolButton*> namesakes[] = {
        {m_displayNoteNameButton, m_displayNoteNameButton_2},
        {m_sharpAccidentalButton, m_sharpAccidentalButton_2},
        {m_displayFrequencyButton, m_displayFrequencyButton_2},
        {m_displayIntensityButton, m_displayIntensityButton_2},
        {m_sortFrequencyButton, m_sortFrequencyButton_2},
        {m_sortIntensityButton, m_sortIntensityButton_2},
    };
    for (const auto& [from, to] : namesakes)
        to->setToolTip(from->toolTip());
    setupPages();
    horizontalLayout_5->setContentsMargins(0, 0, 0, 3);
    m_mainLayout->insertSpacing(1, 6);
    m_checkableItemList->fitListHeight();
    m_stackedWidget->setFixedHeight(m_stackedWidget->minimumSizeHint().height());
    m_checkableItemList->setExpanded(false);
    m_analysisOutput->setLineWrapMode(QTextEdit::WidgetWidth);
    m_smoothedCurveRadius->setRange(0.0, 500.0, 50.0, 1, 0, 1.0, true);
    initDialog();
    if (QWidget* page = m_stackedWidget->currentWidget())
        m_stackedWidget->setFixedHeight(std::min(page->sizeHint().height(), 125));
    adapter->view = this;
    windowListeners = std::make_unique<AnalysisViewListeners>(adapter);
    options().addOptionsChangeListener(this);
    m_pitchOptionsButton->hide();
    m_eggOptionsButton->hide();
    m_showEggDetails->hide();
    setControlsExpanded(viewData->expandControlPanel);
}

AnalysisViewDialog::~AnalysisViewDialog()
{
    options().removeOptionsChangeListener(this);
    windowListeners.reset();
    if (adapter && adapter->view == this)
        adapter->view = nullptr;
    host->releaseAnalysisViewAdapter();
}

Options::BrisantoGraphOptions& AnalysisViewDialog::options() const
{
    return host->engineSource()->options();
}

bool AnalysisViewDialog::hasActiveFileSession() const
{
    return host->engineSource()->currentSession() != nullptr;
}

void AnalysisViewDialog::requestUpdate()
{
    adapter->requestUpdate();
}

void AnalysisViewDialog::requestUpdateIfFileOpen()
{
    if (hasActiveFileSession())
        requestUpdate();
}

void AnalysisViewDialog::setupPages()
{
    const QSignalBlocker listBlocker(m_checkableItemList);
    const QSignalBlocker stackBlocker(m_stackedWidget);
    typeBits = {0x20, 0x02, 0x10, 0x01, 0x40};
    pages = {m_pitchPage, m_vibratoPage, m_harmonicsPage, m_spectralPeaksPage, m_eggPage};
    enableBoxes = {m_enablePitchAnalysis, m_enableVibratoAnalysis, m_enableHarmonics, m_enableSpectralPeaks,
                   m_enableEggAnalysis};
    for (int i = 0; i < kPageCount; ++i)
        m_checkableItemList->addItem(AnalysisTypes::typeName(typeBits[i]), QVariant::fromValue(typeBits[i]),
                                     (viewData->activeTypes & typeBits[i]) != 0);
    m_checkableItemList->combo()->updateDisplayText();
    for (int i = 0; i < kPageCount; ++i)
        enableBoxes[i]->setChecked((viewData->activeTypes & typeBits[i]) != 0);
    for (QWidget* page : pages)
        m_stackedWidget->removeWidget(page);
    for (QWidget* page : pages)
        m_stackedWidget->addWidget(page);
    selectPage(options().activeAnalysisViewTab);
}

void AnalysisViewDialog::selectPage(int index)
{
    if (index < 0 || index >= kPageCount)
        return;
    updatePageEnableBox(index);
    m_stackedWidget->setCurrentWidget(pages[static_cast<std::size_t>(index)]);
    options().activeAnalysisViewTab = index;
    {
        const QSignalBlocker blocker(m_checkableItemList);
        m_checkableItemList->setCurrentIndex(index);
    }
    m_stackedWidget->setFixedHeight(std::min(pages[static_cast<std::size_t>(index)]->sizeHint().height(), 125));
}

int AnalysisViewDialog::currentPage() const
{
    for (int i = 0; i < kPageCount; ++i)
        if (m_stackedWidget->currentWidget() == pages[static_cast<std::size_t>(i)])
            return i;
    return -1;
}

void AnalysisViewDialog::updatePageEnableBox(int index)
{
    if (index < 0 || index >= kPageCount)
        return;
    QCheckBox* box = enableBoxes[static_cast<std::size_t>(index)];
    const QSignalBlocker blocker(box);
    box->setChecked((viewData->activeTypes & typeBits[static_cast<std::size_t>(index)]) != 0);
}

void AnalysisViewDialog::setItemChecked(int index, bool checked)
{
    const QSignalBlocker blocker(m_checkableItemList);
    if (QStandardItem* item = m_checkableItemList->combo()->standardModel()->item(index))
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    m_checkableItemList->combo()->updateDisplayText();
}

void AnalysisViewDialog::onCheckListItemChanged(int index, bool checked)
{
    if (index < 0 || index >= kPageCount)
        return;
    const std::uint32_t bit = typeBits[static_cast<std::size_t>(index)];
    viewData->activeTypes = checked ? (viewData->activeTypes | bit) : (viewData->activeTypes & ~bit);
    updatePageEnableBox(index);
    host->initializeAnalyzers();
    requestUpdate();
}

void AnalysisViewDialog::onEnableBoxClicked()
{
    for (int i = 0; i < kPageCount; ++i) {
        const std::uint32_t bit = typeBits[static_cast<std::size_t>(i)];
        const bool on = enableBoxes[static_cast<std::size_t>(i)]->isChecked();
        viewData->activeTypes = on ? (viewData->activeTypes | bit) : (viewData->activeTypes & ~bit);
        setItemChecked(i, on);
    }
    host->initializeAnalyzers();
    requestUpdate();
}

void AnalysisViewDialog::initDialog()
{
    m_maxNumPeaks->setIntRange(1, 100, 10, 0);
    m_minIntensity->setIntRange(-120, 0, -50, 0);
    m_maxNumHarmonics->setIntRange(1, 200, 12, 0);
    renderHarmonicNotationIcon();
    const QSize iconSize = m_sortFrequencyButton->iconSize();
    for (QToolButton* b : {m_displayNoteNameButton, m_displayNoteNameButton_2, m_displayFrequencyButton,
                           m_displayFrequencyButton_2, m_sharpAccidentalButton, m_sharpAccidentalButton_2,
                           m_displayIntensityButton, m_displayIntensityButton_2, m_scientificNotationButton,
                           m_planetaryTonesButton, m_sortFrequencyButton, m_sortFrequencyButton_2,
                           m_sortIntensityButton, m_sortIntensityButton_2}) {
        b->setAutoRaise(true);
        b->setCheckable(true);
        b->setIconSize(iconSize);
    }
    {
        const Options::AmbitusData* ranges = host->engineSource()->voiceRanges();
        m_planetaryTonesButton->setVisible(ranges && ranges->displayMode != 0);
    }
    m_vibratoColor->setColorIndex(88);
    m_extentColor->setColorIndex(89);
    updateControls();

    connect(m_vibratoOptionsButton, &QToolButton::clicked, this, &AnalysisViewDialog::onClickVibratoOptions);
    connect(m_showVibratoRate, &QCheckBox::clicked, this, &AnalysisViewDialog::onClickShowVibratoRate);
    connect(m_showVibratoExtent, &QCheckBox::clicked, this, &AnalysisViewDialog::onClickShowVibratoExtent);
    connect(m_selectWholeSegment, &QToolButton::clicked, this, &AnalysisViewDialog::onClickedSelectWholeSegment);
    for (QToolButton* b : {m_displayNoteNameButton, m_displayNoteNameButton_2})
        connect(b, &QToolButton::clicked, this, &AnalysisViewDialog::onClickedDisplayNotename);
    for (QToolButton* b : {m_displayFrequencyButton, m_displayFrequencyButton_2})
        connect(b, &QToolButton::clicked, this, &AnalysisViewDialog::onClickedDisplayFrequency);
    for (QToolButton* b : {m_displayIntensityButton, m_displayIntensityButton_2})
        connect(b, &QToolButton::clicked, this, &AnalysisViewDialog::onClickedDisplayIntensity);
    connect(m_planetaryTonesButton, &QToolButton::clicked, this, &AnalysisViewDialog::onClickedShowPlanetaryTones);
    connect(m_scientificNotationButton, &QToolButton::clicked, this, &AnalysisViewDialog::onClickedScientificNotation);
    for (QToolButton* b : {m_sortFrequencyButton, m_sortFrequencyButton_2})
        connect(b, &QToolButton::clicked, this, &AnalysisViewDialog::onClickedSortByFrequency);
    for (QToolButton* b : {m_sortIntensityButton, m_sortIntensityButton_2})
        connect(b, &QToolButton::clicked, this, &AnalysisViewDialog::onClickedSortByIntensity);
    connect(m_backButton, &QToolButton::clicked, this, &AnalysisViewDialog::onClickedBackButton);
    connect(m_forwardButton, &QToolButton::clicked, this, &AnalysisViewDialog::onClickedForwardButton);
    connect(m_copyButton, &QToolButton::clicked, this, &AnalysisViewDialog::onClickedCopyButton);
    connect(m_exportButton, &QToolButton::clicked, this, &AnalysisViewDialog::onClickedExportButton);
    connect(m_showSelectedMarkersOnly, &QCheckBox::clicked, this, &AnalysisViewDialog::onClickedShowMarkersOnly);

    connect(m_maxNumPeaks, &NumericEditWidget::valueChanged, this, [this](double v) {
        viewData->maxNumPeaks = static_cast<int>(std::lround(v));
        requestUpdateIfFileOpen();
    });
    connect(m_minIntensity, &NumericEditWidget::valueChanged, this, [this](double v) {
        viewData->minIntensity = v;
        requestUpdateIfFileOpen();
    });
    connect(m_maxNumHarmonics, &NumericEditWidget::valueChanged, this, [this](double v) {
        viewData->maxNumHarmonics = static_cast<int>(std::lround(v));
        requestUpdateIfFileOpen();
    });
    connect(m_smoothedSpectrumCheckbox, &QCheckBox::clicked, this, [this] { onSmoothingClicked(); });
    connect(m_smoothedCurveRadius, &NumericEditWidget::valueChanged, this, [this](double v) {
        options().analyzerData.setSmoothedCurveRadius(v);
        host->engineSource()->requestUpdate(EngineUpdateLevel::Analyzers);
    });
    for (QCheckBox* box : enableBoxes)
        connect(box, &QCheckBox::clicked, this, [this] { onEnableBoxClicked(); });
    connect(m_hideControlsButton, &QToolButton::clicked, this, [this] { setControlsExpanded(false); });
    connect(m_showControlsButton, &QToolButton::clicked, this, [this] { setControlsExpanded(true); });
    connect(m_showControlsLabel, &ClickableLabel::clicked, this, [this] { setControlsExpanded(true); });
    connect(m_checkableItemList, &CheckableItemList::itemCheckStateChanged, this,
            [this](int index, bool checked) { onCheckListItemChanged(index, checked); });
    connect(m_checkableItemList, &CheckableItemList::currentIndexChanged, this, [this](int index) { selectPage(index); });
}

void AnalysisViewDialog::updateControls()
{
    {
        const QSignalBlocker a(m_maxNumPeaks);
        const QSignalBlocker b(m_minIntensity);
        const QSignalBlocker c(m_maxNumHarmonics);
        const QSignalBlocker d(m_showSelectedMarkersOnly);
        m_maxNumPeaks->setValueQuietly(viewData->maxNumPeaks);
        m_minIntensity->setValueQuietly(viewData->minIntensity);
        m_maxNumHarmonics->setValueQuietly(viewData->maxNumHarmonics);
        m_showSelectedMarkersOnly->setChecked(viewData->showMarkersOnly);
    }
    updateDisplayButtons();
    updateSortButtons();
    {
        const Options::AnalyzerDisplayType& display = options().analyzerDisplayType();
        const QSignalBlocker blocker(m_smoothedSpectrumCheckbox);
        m_smoothedSpectrumCheckbox->setChecked(display.displaySmoothedCurve || display.displaySmoothedAverageSpectra);
    }
    updateSmoothingRadius();
    const bool vibratoViewShown = options().windowLayout.isVisible(Options::WindowLayout::VibratoViewBit);
    const QSignalBlocker r(m_showVibratoRate);
    const QSignalBlocker e(m_showVibratoExtent);
    m_showVibratoRate->setChecked(vibratoViewShown && options().vibratoDisplay.showRate);
    m_showVibratoExtent->setChecked(vibratoViewShown && options().vibratoDisplay.showExtent);
}

void AnalysisViewDialog::updateDisplayButtons()
{
    const std::pair<QToolButton*, bool> states[] = {
        {m_displayNoteNameButton, viewData->showNoteName},     {m_displayNoteNameButton_2, viewData->showNoteName},
        {m_displayFrequencyButton, viewData->showFrequency},   {m_displayFrequencyButton_2, viewData->showFrequency},
        {m_displayIntensityButton, viewData->showIntensity},   {m_displayIntensityButton_2, viewData->showIntensity},
        {m_planetaryTonesButton, viewData->showPlanetaryTones},
        {m_scientificNotationButton, viewData->scientificHarmonicNotation},
    };
    for (const auto& [button, on] : states) {
        const QSignalBlocker blocker(button);
        button->setChecked(on);
    }
}

void AnalysisViewDialog::updateSortButtons()
{
    const bool byFrequency = viewData->sortByFrequency;
    for (QToolButton* b : {m_sortFrequencyButton, m_sortFrequencyButton_2}) {
        const QSignalBlocker blocker(b);
        b->setChecked(byFrequency);
        b->setArrowType(viewData->sortFrequencyAscending ? Qt::UpArrow : Qt::DownArrow);
    }
    for (QToolButton* b : {m_sortIntensityButton, m_sortIntensityButton_2}) {
        const QSignalBlocker blocker(b);
        b->setChecked(!byFrequency);
        b->setArrowType(viewData->sortIntensityAscending ? Qt::UpArrow : Qt::DownArrow);
    }
}

void AnalysisViewDialog::updateSmoothingRadius()
{
    const QSignalBlocker blocker(m_smoothedCurveRadius);
    m_smoothedCurveRadius->setValueQuietly(options().analyzerData.smoothedCurveRadius());
}

void AnalysisViewDialog::setControlsExpanded(bool expanded)
{
    viewData->expandControlPanel = expanded;
    m_hideControlsButton->setVisible(expanded);
    m_backButton->setVisible(expanded);
    m_forwardButton->setVisible(expanded);
    m_stackedWidget->setVisible(expanded);
    m_showControlsButton->setVisible(!expanded);
    m_showControlsLabel->setVisible(!expanded);
}

bool AnalysisViewDialog::isShowing() const
{
    return shown || visible;
}

void AnalysisViewDialog::setAnalysisText(const QString& html)
{
    // Compared with the text given last, not with the editor's regenerated HTML, which never
    // equals it: so an unchanged result keeps the scroll position and the selection.
    if (html == lastText)
        return;
    lastText = html;
    m_analysisOutput->setHtml(html);
}

void AnalysisViewDialog::customUIChanged()
{
    updateControls();
    update();
}

void AnalysisViewDialog::onOptionsChanged()
{
    updateControls();
    // The planetary tones need a voice-range profile that shows tones.
    const Options::AmbitusData* ranges = host->engineSource()->voiceRanges();
    m_planetaryTonesButton->setVisible(ranges && ranges->displayMode != 0);
}

void AnalysisViewDialog::onOptionsChangeReserved()
{
    updateSmoothingRadius();
    requestUpdateIfFileOpen();
}

void AnalysisViewDialog::onClickVibratoOptions()
{
    if (mainWindow.showVibratoSettings)
        mainWindow.showVibratoSettings();
}

void AnalysisViewDialog::delayedVibratoUpdate()
{
    options().updateVibratoViewVisibility();
    AnalysisEngineSource* engine = host->engineSource();
    QTimer::singleShot(100, this, [engine] { engine->requestUpdate(EngineUpdateLevel::Layout); });
}

void AnalysisViewDialog::onClickShowVibratoRate()
{
    options().vibratoDisplay.showRate = m_showVibratoRate->isChecked();
    delayedVibratoUpdate();
}

void AnalysisViewDialog::onClickShowVibratoExtent()
{
    options().vibratoDisplay.showExtent = m_showVibratoExtent->isChecked();
    delayedVibratoUpdate();
}

void AnalysisViewDialog::onClickedSelectWholeSegment()
{
    AnalysisSessionSource* session = host->engineSource()->currentSession();
    AnalysisPitchSource* pitch = session ? session->pitchSource() : nullptr;
    if (!pitch)
        return;
    FrameRange segment{0, 0};
    if (!pitch->vibratoSegmentAt(session->cursorFrame(), &segment))
        return;
    host->engineSource()->setSelection(segment);
    if (mainWindow.revealSelection)
        mainWindow.revealSelection();
}

void AnalysisViewDialog::onClickedDisplayNotename()
{
    viewData->showNoteName = !viewData->showNoteName;
    updateDisplayButtons();
    requestUpdateIfFileOpen();
}

void AnalysisViewDialog::onClickedDisplayFrequency()
{
    viewData->showFrequency = !viewData->showFrequency;
    updateDisplayButtons();
    requestUpdateIfFileOpen();
}

void AnalysisViewDialog::onClickedDisplayIntensity()
{
    viewData->showIntensity = !viewData->showIntensity;
    updateDisplayButtons();
    requestUpdateIfFileOpen();
}

void AnalysisViewDialog::onClickedShowPlanetaryTones()
{
    viewData->showPlanetaryTones = !viewData->showPlanetaryTones;
    updateDisplayButtons();
    requestUpdateIfFileOpen();
}

void AnalysisViewDialog::onClickedScientificNotation()
{
    viewData->scientificHarmonicNotation = !viewData->scientificHarmonicNotation;
    updateDisplayButtons();
    requestUpdateIfFileOpen();
}

void AnalysisViewDialog::onClickedSortByFrequency()
{
    if (!hasActiveFileSession()) {
        updateSortButtons(); // a click toggled the button itself: show the stored order again
        return;
    }
    if (viewData->sortByFrequency)
        viewData->sortFrequencyAscending = !viewData->sortFrequencyAscending;
    viewData->sortByFrequency = true;
    updateSortButtons();
    requestUpdateIfFileOpen();
}

void AnalysisViewDialog::onClickedSortByIntensity()
{
    if (!hasActiveFileSession()) {
        updateSortButtons();
        return;
    }
    if (!viewData->sortByFrequency)
        viewData->sortIntensityAscending = !viewData->sortIntensityAscending;
    viewData->sortByFrequency = false;
    updateSortButtons();
    requestUpdateIfFileOpen();
}

void AnalysisViewDialog::onClickedBackButton()
{
    const int page = currentPage();
    selectPage(page <= 0 ? kPageCount - 1 : page - 1);
}

void AnalysisViewDialog::onClickedForwardButton()
{
    const int page = currentPage();
    selectPage(page < 0 || page >= kPageCount - 1 ? 0 : page + 1);
}

void AnalysisViewDialog::onClickedCopyButton()
{
    m_analysisOutput->selectAll();
    m_analysisOutput->copy();
    m_analysisOutput->setTextCursor(QTextCursor(m_analysisOutput->document()));
}

void AnalysisViewDialog::onClickedExportButton()
{
    if (hasActiveFileSession() && mainWindow.showExportDataDialog)
        mainWindow.showExportDataDialog();
}

void AnalysisViewDialog::onClickedShowMarkersOnly()
{
    viewData->showMarkersOnly = m_showSelectedMarkersOnly->isChecked();
    requestUpdate();
}

void AnalysisViewDialog::onSmoothingClicked()
{
    Options::AnalyzerDisplayType& display = options().analyzerDisplayType();
    if (m_smoothedSpectrumCheckbox->isChecked()) {
        if (display.displaySpectrum)
            display.displaySmoothedCurve = true;
        if (display.displayAverageSpectrum)
            display.displaySmoothedAverageSpectra = true;
        if (!display.displaySmoothedCurve && !display.displaySmoothedAverageSpectra)
            display.displaySmoothedAverageSpectra = true;
    } else {
        display.displaySmoothedCurve = false;
        display.displaySmoothedAverageSpectra = false;
    }
    host->engineSource()->requestUpdate(EngineUpdateLevel::Analyzers);
}

void AnalysisViewDialog::renderHarmonicNotationIcon()
{
    const int height = m_scientificNotationButton->iconSize().height();
    QTextDocument doc;
    doc.setDocumentMargin(0);
    QFont font = m_scientificNotationButton->font();
    font.setPixelSize(std::max(height, 1));
    doc.setDefaultFont(font);
    doc.setHtml(QStringLiteral("<html><body style='margin:0; padding:0;'><span style='font-style:italic;'>f</span>"
                               "<sub>o</sub>/L</body></html>"));
    const QSize size = doc.size().toSize();
    if (size.isEmpty())
        return;
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics metrics(font);
    painter.translate(0, (metrics.ascent() + metrics.descent() + height) / 2 - metrics.descent() - metrics.ascent());
    doc.drawContents(&painter);
    painter.end();
    m_scientificNotationButton->setIcon(QIcon(pixmap));
}

bool AnalysisViewDialog::updateVisibility()
{
    const bool was = visible;
    visible = isVisible() && !visibleRegion().isEmpty();
    if (!was && visible && hasActiveFileSession())
        requestUpdate();
    return visible;
}

void AnalysisViewDialog::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    shown = true;
    host->initializeAnalyzers();
    requestUpdate();
    shown = false;
    // The main window checks the visibility again when its dock changes; the panel does it too,
    // so that it also works where no dock tells it.
    QTimer::singleShot(0, this, [this] { updateVisibility(); });
}

void AnalysisViewDialog::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A hidden panel must not be counted as showing until it is checked again.
    visible = false;
    host->initializeAnalyzers();
}

// ---- AnalysisViewFrame

AnalysisViewFrame::AnalysisViewFrame(AnalysisViewHost* host, QWidget* parent)
    : QDockWidget(parent)
    , panel(host)
{
    setWidget(&panel);
    wrapToolTipsAsRichText(&panel);
    setWindowTitle(panel.windowTitle());
    setObjectName(QStringLiteral("AnalysisViewFrame"));
}
