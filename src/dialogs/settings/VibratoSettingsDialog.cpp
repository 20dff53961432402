#include "dialogs/settings/VibratoSettingsDialog.h"

#include "dialogs/settings/PageWidgets.h"
#include "engine/control/facade/UpdateLevels.h"
#include "options/AnalyzerData.h"
#include "options/AnalyzerDisplayType.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/EggVibratoSettings.h"
#include "options/WindowLayout.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace VibratoSettingsDetail {

const char* const context = "VibratoSettingsDialog";
constexpr int RateLineColor = 88;
constexpr int ExtentLineColor = 89;
constexpr int MeanPitchLineColor = 19;
constexpr int TemperedLineColor = 17;

QSpacerItem* fixedSpacer(int w, int h)
{
    return new QSpacerItem(w, h, QSizePolicy::Fixed, QSizePolicy::Fixed);
}

} // namespace VibratoSettingsDetail

void Ui::VibratoSettingsDialog::setupUi(QWidget* page)
{
    using namespace PageWidgets;
    using VibratoSettingsDetail::fixedSpacer;
    const char* c = VibratoSettingsDetail::context;
    page->setObjectName(QStringLiteral("VibratoSettingsDialog"));
    page->resize(398, 435);
    outerLayout = new QVBoxLayout(page);
    outerLayout->setSpacing(0);

    auto* viewRow = new QHBoxLayout;
    m_vibratoViewFrame = named(new QFrame(page), "m_vibratoViewFrame");
    m_vibratoViewFrame->setFrameShape(QFrame::StyledPanel);
    m_vibratoViewFrame->setFrameShadow(QFrame::Plain);
    frameLayout = new QVBoxLayout(m_vibratoViewFrame);
    frameLayout->setSpacing(0);
    m_displayVibratoView = checkBox(c, m_vibratoViewFrame, "m_displayVibratoView", "Vibrato view");
    m_displayVibratoView->setToolTip(QCoreApplication::translate(
        c, "<b>Vibrato view</b><br/>Display the vibrato view, which may contain the vibrato rate and/or extent."));
    frameLayout->addWidget(m_displayVibratoView);
    gridLayout_2 = new QGridLayout;
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    gridLayout_2->setContentsMargins(11, 5, -1, -1);
    label_2 = PageWidgets::label(c, m_vibratoViewFrame, "label_2", "from:");
    label_4 = PageWidgets::label(c, m_vibratoViewFrame, "label_4", "to:");
    gridLayout_2->addWidget(label_2, 0, 4);
    gridLayout_2->addWidget(label_4, 0, 6);
    m_showRate = checkBox(c, m_vibratoViewFrame, "m_showRate", "Rate");
    m_vibratoRateColor = swatch(m_vibratoViewFrame, "m_vibratoRateColor");
    m_rateFrom = edit(m_vibratoViewFrame, "m_rateFrom");
    m_rateTo = edit(m_vibratoViewFrame, "m_rateTo");
    gridLayout_2->addWidget(m_showRate, 1, 0);
    gridLayout_2->addWidget(m_vibratoRateColor, 1, 2);
    gridLayout_2->addItem(fixedSpacer(20, 2), 1, 3);
    gridLayout_2->addWidget(m_rateFrom, 1, 4);
    gridLayout_2->addItem(fixedSpacer(6, 2), 1, 5);
    gridLayout_2->addWidget(m_rateTo, 1, 6);
    m_verticalLayout_2 = new QVBoxLayout;
    m_verticalLayout_2->setObjectName(QStringLiteral("m_verticalLayout_2"));
    gridLayout_2->addLayout(m_verticalLayout_2, 2, 1);
    m_showExtent = checkBox(c, m_vibratoViewFrame, "m_showExtent", "Extent");
    m_vibratoExtentColor = swatch(m_vibratoViewFrame, "m_vibratoExtentColor");
    m_extentFrom = edit(m_vibratoViewFrame, "m_extentFrom");
    m_extentTo = edit(m_vibratoViewFrame, "m_extentTo");
    gridLayout_2->addWidget(m_showExtent, 3, 0);
    gridLayout_2->addItem(fixedSpacer(10, 1), 3, 1);
    gridLayout_2->addWidget(m_vibratoExtentColor, 3, 2);
    gridLayout_2->addWidget(m_extentFrom, 3, 4);
    gridLayout_2->addWidget(m_extentTo, 3, 6);
    frameLayout->addLayout(gridLayout_2);
    viewRow->addWidget(m_vibratoViewFrame);
    viewRow->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    outerLayout->addLayout(viewRow);
    outerLayout->addSpacerItem(fixedSpacer(20, 12));

    gridLayout_3 = new QGridLayout;
    gridLayout_3->setObjectName(QStringLiteral("gridLayout_3"));
    m_showMeanPitch = checkBox(c, page, "m_showMeanPitch", "Show mean pitch");
    m_meanPitchColor = swatch(page, "m_meanPitchColor");
    m_showVibratoCycles = checkBox(c, page, "m_showVibratoCycles", "Show individual cycles");
    m_cyclesColor = swatch(page, "m_cyclesColor");
    m_highlightCurrentCycle = checkBox(c, page, "m_highlightCurrentCycle", "Highlight current cycle");
    m_highlightCurrentCycle->setToolTip(QCoreApplication::translate(
        c, "If checked, the boundaries of the current cycle that is shown in the Statistics Panel will be "
           "highlighted. This setting only has an effect when individual cycles are shown and the Statistics "
           "Panel is active."));
    gridLayout_3->addWidget(m_showMeanPitch, 0, 0);
    gridLayout_3->addWidget(m_meanPitchColor, 0, 2);
    gridLayout_3->addWidget(m_showVibratoCycles, 1, 0);
    gridLayout_3->addWidget(m_cyclesColor, 1, 2);
    gridLayout_3->addItem(fixedSpacer(25, 5), 1, 3);
    gridLayout_3->addWidget(m_highlightCurrentCycle, 1, 4);
    gridLayout_3->setColumnStretch(5, 1);
    outerLayout->addLayout(gridLayout_3);
    outerLayout->addSpacerItem(fixedSpacer(20, 10));

    gridLayout = new QGridLayout;
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    auto pair = [&](QLabel*& l, const char* ln, const char* text, NumericEditWidget*& e, const char* en, int row) {
        l = PageWidgets::label(c, page, ln, text);
        e = edit(page, en);
        gridLayout->addWidget(l, row, 0);
        gridLayout->addWidget(e, row, 1);
    };
    pair(label_7, "label_7", "Mean interval:", m_meanInterval, "m_meanInterval", 0);
    gridLayout->addItem(fixedSpacer(5, 10), 1, 0);
    pair(label, "label", "Min. period:", m_minimumPeriod, "m_minimumPeriod", 2);
    pair(label_3, "label_3", "Min. extent:", m_peakThreshold, "m_peakThreshold", 3);
    pair(label_6, "label_6", "Max. mean step:", m_maxMeanStep, "m_maxMeanStep", 4);
    gridLayout->addItem(fixedSpacer(20, 10), 5, 0);
    pair(label_5, "label_5", "Time Resolution:", m_vibratoTimeResolution, "m_vibratoTimeResolution", 6);
    gridLayout->setColumnStretch(2, 1);
    outerLayout->addLayout(gridLayout);

    auto* resetRow = new QHBoxLayout;
    resetRow->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_defaultSettingsButton = button(c, page, "m_defaultSettingsButton", "Reset to defaults");
    resetRow->addWidget(m_defaultSettingsButton);
    outerLayout->addLayout(resetRow);
    outerLayout->addSpacerItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));

    QWidget* order[] = {m_displayVibratoView, m_showRate, m_rateFrom, m_rateTo, m_showExtent, m_extentFrom,
                        m_extentTo, m_showMeanPitch, m_showVibratoCycles, m_highlightCurrentCycle, m_meanInterval,
                        m_minimumPeriod, m_peakThreshold, m_maxMeanStep, m_vibratoTimeResolution,
                        m_defaultSettingsButton};
    for (size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

VibratoSettingsDialog::VibratoSettingsDialog(QWidget* parent) : OptionsPage(parent)
{
    using namespace VibratoSettingsDetail;
    setupUi(this);
    QFont bold = m_displayVibratoView->font();
    bold.setBold(true);
    m_displayVibratoView->setFont(bold);
    outerLayout->setContentsMargins(11, 11, 11, 11);
    frameLayout->setContentsMargins(12, 8, 8, 7);
    m_verticalLayout_2->addSpacing(8);
    gridLayout_3->setContentsMargins(0, 11, 0, 13);
    gridLayout_3->setVerticalSpacing(8);
    gridLayout->setHorizontalSpacing(10);
    gridLayout->setVerticalSpacing(10);

    m_rateFrom->setRange(0, 100, 0, NumericEditUnit::Hz, 2, 0.1, true);
    m_rateTo->setRange(0, 100, 0, NumericEditUnit::Hz, 2, 0.1, true);
    m_extentFrom->setRange(0, 1200, 0, NumericEditUnit::Cent, 0, 1, true);
    m_extentTo->setRange(0, 1200, 0, NumericEditUnit::Cent, 0, 1, true);
    m_meanInterval->setRange(1, 2000, 1, NumericEditUnit::Ms, 0, 1, false);
    m_minimumPeriod->setRange(1, 100, 1, NumericEditUnit::Ms, 0, 1, false);
    m_peakThreshold->setRange(0, 100, 0, NumericEditUnit::Cent, 1, 0.1, true);
    m_maxMeanStep->setRange(0, 1200, 0, NumericEditUnit::Cent, 1, 1, true);
    m_vibratoTimeResolution->setRange(10, 200, 10, NumericEditUnit::StepsPerSecond, 1, 1, false);
    readValues();
    syncViewCheckBoxes(false);

    m_vibratoRateColor->setColorIndex(RateLineColor);
    m_vibratoExtentColor->setColorIndex(ExtentLineColor);
    m_meanPitchColor->setColorIndex(MeanPitchLineColor);
    m_cyclesColor->setColorIndex(TemperedLineColor);

    for (NumericEditWidget* e : {m_rateFrom, m_rateTo, m_extentFrom, m_extentTo, m_meanInterval, m_minimumPeriod,
                                 m_peakThreshold, m_maxMeanStep, m_vibratoTimeResolution})
        connect(e, &NumericEditWidget::valueChanged, this, [this] { SetModified(); });
    for (QCheckBox* box : {m_showMeanPitch, m_showVibratoCycles, m_highlightCurrentCycle})
        connect(box, &QCheckBox::clicked, this, [this] { SetModified(); });
    connect(m_displayVibratoView, &QCheckBox::clicked, this, [this] { updateViewEnabling(); });
    connect(m_showRate, &QCheckBox::clicked, this, [this] { onRateClicked(); });
    connect(m_showExtent, &QCheckBox::clicked, this, [this] { onExtentClicked(); });
    connect(m_defaultSettingsButton, &QPushButton::clicked, this, [this] { onResetClicked(); });
}

VibratoSettingsDialog::~VibratoSettingsDialog() = default;

void VibratoSettingsDialog::readValues()
{
    AppEngine* engine = PageWidgets::engine();
    if (!engine)
        return;
    const Options::BrisantoGraphOptions& o = engine->options();
    const Options::VibratoDisplaySettings& v = o.vibratoDisplay;
    const struct
    {
        NumericEditWidget* edit;
        double value;
    } edits[] = {
        {m_rateFrom, v.vibratoFreqMin},
        {m_rateTo, v.vibratoFreqMax},
        {m_extentFrom, v.vibratoExtentMin},
        {m_extentTo, v.vibratoExtentMax},
        {m_meanInterval, v.vibratoMeanInterval * 1000.0},
        {m_minimumPeriod, v.vibratoPeriodThreshold * 1000.0},
        {m_peakThreshold, v.vibratoPeakThreshold},
        {m_maxMeanStep, v.maxMeanStep},
        {m_vibratoTimeResolution, o.analyzerData.vibratoTimeResolution},
    };
    for (const auto& e : edits) {
        e.edit->setValueQuietly(e.value);
        // What the edit shows after clamping and rounding, not the stored value.
        remember(e.edit, e.edit->value());
    }
    const struct
    {
        QCheckBox* box;
        bool value;
    } boxes[] = {
        {m_showMeanPitch, o.analyzerDisplayType().showMeanPitchLine},
        {m_showVibratoCycles, o.analyzerDisplayType().showVibratoCycles},
        {m_highlightCurrentCycle, v.highlightCurrentCycle},
    };
    for (const auto& b : boxes) {
        PageWidgets::setQuietly(b.box, b.value);
        remember(b.box, b.value ? 1.0 : 0.0);
    }
}

void VibratoSettingsDialog::updateFromSettings()
{
    readValues();
    syncViewCheckBoxes(false);
}

bool VibratoSettingsDialog::changedSinceRead(const NumericEditWidget* edit) const
{
    return shown.value(edit, edit->value()) != edit->value();
}

bool VibratoSettingsDialog::changedSinceRead(const QCheckBox* box) const
{
    return shown.value(box, -1.0) != (box->isChecked() ? 1.0 : 0.0);
}

void VibratoSettingsDialog::syncViewCheckBoxes(bool recompute)
{
    AppEngine* engine = PageWidgets::engine();
    if (!engine)
        return;
    Options::BrisantoGraphOptions& o = engine->options();
    if (recompute)
        o.updateVibratoViewVisibility();
    PageWidgets::setQuietly(m_displayVibratoView, o.windowLayout.isVisible(Options::WindowLayout::VibratoViewBit));
    PageWidgets::setQuietly(m_showRate, o.vibratoDisplay.showRate);
    PageWidgets::setQuietly(m_showExtent, o.vibratoDisplay.showExtent);
    updateViewEnabling();
}

void VibratoSettingsDialog::updateViewEnabling()
{
    const bool on = m_displayVibratoView->isChecked();
    if (on && !m_showRate->isChecked() && !m_showExtent->isChecked())
        PageWidgets::setQuietly(m_showRate, true);
    for (QWidget* child : m_vibratoViewFrame->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (child != m_displayVibratoView)
            child->setEnabled(on);
    AppEngine* engine = PageWidgets::engine();
    if (engine && on != engine->options().windowLayout.isVisible(Options::WindowLayout::VibratoViewBit))
        SetModified();
}

void VibratoSettingsDialog::onRateClicked()
{
    if (AppEngine* engine = PageWidgets::engine())
        engine->options().vibratoDisplay.setShowRate(m_showRate->isChecked());
    syncViewCheckBoxes(true);
    SetModified();
}

void VibratoSettingsDialog::onExtentClicked()
{
    if (AppEngine* engine = PageWidgets::engine())
        engine->options().vibratoDisplay.setShowExtent(m_showExtent->isChecked());
    syncViewCheckBoxes(true);
    SetModified();
}

void VibratoSettingsDialog::onResetClicked()
{
    AppEngine* engine = PageWidgets::engine();
    if (!engine)
        return;
    Options::BrisantoGraphOptions& o = engine->options();
    o.vibratoDisplay.setDefaults();
    o.analyzerData.vibratoTimeResolution = Options::AnalyzerData().vibratoTimeResolution;
    readValues();
    SetModified();
}

void VibratoSettingsDialog::OnOK()
{
    AppEngine* engine = PageWidgets::engine();
    if (!engine)
        return;
    Options::BrisantoGraphOptions& o = engine->options();
    Options::VibratoDisplaySettings& v = o.vibratoDisplay;
    const struct
    {
        NumericEditWidget* edit;
        double* field;
        double scale;
    } edits[] = {
        {m_rateFrom, &v.vibratoFreqMin, 1.0},
        {m_rateTo, &v.vibratoFreqMax, 1.0},
        {m_extentFrom, &v.vibratoExtentMin, 1.0},
        {m_extentTo, &v.vibratoExtentMax, 1.0},
        {m_meanInterval, &v.vibratoMeanInterval, 1000.0},
        {m_peakThreshold, &v.vibratoPeakThreshold, 1.0},
        {m_minimumPeriod, &v.vibratoPeriodThreshold, 1000.0},
        {m_maxMeanStep, &v.maxMeanStep, 1.0},
        {m_vibratoTimeResolution, &o.analyzerData.vibratoTimeResolution, 1.0},
    };
    for (const auto& e : edits) {
        if (!changedSinceRead(e.edit))
            continue;
        *e.field = e.edit->value() / e.scale;
        remember(e.edit, e.edit->value());
    }
    if (changedSinceRead(m_highlightCurrentCycle))
        v.highlightCurrentCycle = m_highlightCurrentCycle->isChecked();
    // The view and curve boxes follow the options at every read, so writing them keeps a
    // profile's choices; after a reset they carry the user's choices over the defaults.
    o.windowLayout.setVibratoViewVisible(m_displayVibratoView->isChecked());
    v.setShowRate(m_showRate->isChecked());
    v.setShowExtent(m_showExtent->isChecked());
    if (changedSinceRead(m_showMeanPitch))
        o.analyzerDisplayType().setShowMeanPitchLine(m_showMeanPitch->isChecked());
    if (changedSinceRead(m_showVibratoCycles))
        o.analyzerDisplayType().setShowVibratoCycles(m_showVibratoCycles->isChecked());
    for (QCheckBox* box : {m_highlightCurrentCycle, m_showMeanPitch, m_showVibratoCycles})
        remember(box, box->isChecked() ? 1.0 : 0.0);
    if (isModified()) {
        engine->requestUpdate(EngineUpdateLevel::All, false);
        clearModified();
    }
}
