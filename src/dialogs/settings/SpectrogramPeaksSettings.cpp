#include "dialogs/settings/SpectrogramPeaksSettings.h"

#include "dialogs/settings/PageWidgets.h"
#include "engine/control/facade/UpdateLevels.h"
#include "options/AnalyzerData.h"
#include "options/AnalyzerDisplayType.h"

#include <QGridLayout>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace SpectrogramPeaksDetail {

const char* const context = "SpectrogramPeaksSettings";
constexpr int PeaksLineColor = 20;

} // namespace SpectrogramPeaksDetail

void Ui::SpectrogramPeaksSettings::setupUi(QWidget* page)
{
    using namespace PageWidgets;
    const char* c = SpectrogramPeaksDetail::context;
    page->setObjectName(QStringLiteral("SpectrogramPeaksSettings"));
    page->setWindowTitle(QCoreApplication::translate(c, "Peaks"));
    page->resize(400, 536);
    auto* outer = new QVBoxLayout(page);
    auto* grid = new QGridLayout;
    outer->addLayout(grid);
    outer->addSpacerItem(new QSpacerItem(5, 10, QSizePolicy::Minimum, QSizePolicy::Fixed));
    outer->addSpacerItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    m_displaySpectrogramPeaks = checkBox(c, page, "m_displaySpectrogramPeaks", "Display Peaks on Spectrogram");
    grid->addWidget(m_displaySpectrogramPeaks, 0, 0, 1, 5);
    label_3 = PageWidgets::label(c, page, "label_3", "Color:");
    grid->addWidget(label_3, 1, 0);
    auto* colorRow = new QHBoxLayout;
    m_spectrogramPeaksColor = swatch(page, "m_spectrogramPeaksColor");
    colorRow->addWidget(m_spectrogramPeaksColor);
    colorRow->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    grid->addLayout(colorRow, 1, 1, 1, 4);
    label = PageWidgets::label(c, page, "label", "Number of peaks:");
    m_numPeaks = edit(page, "m_numPeaks");
    grid->addWidget(label, 2, 0);
    grid->addWidget(m_numPeaks, 2, 1);
    label_2 = PageWidgets::label(c, page, "label_2", "Min Intensity:");
    m_minIntensity = edit(page, "m_minIntensity");
    grid->addWidget(label_2, 3, 0);
    grid->addWidget(m_minIntensity, 3, 1);
    m_frequencyLabel = PageWidgets::label(c, page, "m_frequencyLabel", "Frequency Range:");
    m_minFrequency = edit(page, "m_minFrequency");
    m_minFrequency->setToolTip(QCoreApplication::translate(c, "Set the frequency where the pitch movement starts."));
    m_toLabel = PageWidgets::label(c, page, "m_toLabel", "to:");
    m_maxFrequency = edit(page, "m_maxFrequency");
    m_maxFrequency->setToolTip(QCoreApplication::translate(c, "Set the frequency where the pitch movement ends."));
    grid->addWidget(m_frequencyLabel, 4, 0);
    grid->addWidget(m_minFrequency, 4, 1);
    grid->addWidget(m_toLabel, 4, 2);
    grid->addWidget(m_maxFrequency, 4, 3);
    grid->addItem(new QSpacerItem(5, 5, QSizePolicy::Fixed, QSizePolicy::Minimum), 4, 4);
    m_useSmoothedCurves = checkBox(c, page, "m_useSmoothedCurves", "Use Smoothed Curves");
    grid->addWidget(m_useSmoothedCurves, 5, 0, 1, 3);

    QWidget::setTabOrder(m_displaySpectrogramPeaks, m_numPeaks);
    QWidget::setTabOrder(m_numPeaks, m_minIntensity);
    QWidget::setTabOrder(m_minIntensity, m_minFrequency);
    QWidget::setTabOrder(m_minFrequency, m_maxFrequency);
    QWidget::setTabOrder(m_maxFrequency, m_useSmoothedCurves);
}

SpectrogramPeaksSettings::SpectrogramPeaksSettings(QWidget* parent) : OptionsPage(parent)
{
    setupUi(this);
    m_spectrogramPeaksColor->setColorIndex(SpectrogramPeaksDetail::PeaksLineColor);
    m_numPeaks->setRange(0, 12, 2, NumericEditUnit::None, 0, 1, false);
    m_minIntensity->setRange(-120, 0, -60, NumericEditUnit::dB, 0, 1, false);
    m_minFrequency->setRange(0, 20000, 10, NumericEditUnit::Hz, 0, 1, true);
    m_maxFrequency->setRange(0, 20000, 10000, NumericEditUnit::Hz, 0, 1, true);
    m_useSmoothedCurves->hide();
    updateFromSettings();

    connect(m_displaySpectrogramPeaks, &QCheckBox::toggled, this, &SpectrogramPeaksSettings::SetModified);
    connect(m_useSmoothedCurves, &QCheckBox::toggled, this, &SpectrogramPeaksSettings::SetModified);
    for (NumericEditWidget* e : {m_numPeaks, m_minIntensity, m_minFrequency, m_maxFrequency})
        connect(e, &NumericEditWidget::valueChanged, this, &SpectrogramPeaksSettings::SetModified);
}

SpectrogramPeaksSettings::~SpectrogramPeaksSettings() = default;

void SpectrogramPeaksSettings::updateFromSettings()
{
    AppEngine* engine = PageWidgets::engine();
    if (!engine)
        return;
    const Options::BrisantoGraphOptions& o = engine->options();
    const Options::AnalyzerData& data = o.analyzerData;
    PageWidgets::setQuietly(m_displaySpectrogramPeaks, o.analyzerDisplayType().displaySpectrogramPeaks);
    m_numPeaks->setValueQuietly(data.numSpectrogramPeaks);
    m_minIntensity->setValueQuietly(data.minPeakIntensity);
    m_minFrequency->setValueQuietly(data.minPeakFrequency);
    m_maxFrequency->setValueQuietly(data.maxPeakFrequency);
    PageWidgets::setQuietly(m_useSmoothedCurves, data.useSmoothedCurvesForPeaks);
}

void SpectrogramPeaksSettings::OnOK()
{
    AppEngine* engine = PageWidgets::engine();
    if (!isModified() || !engine)
        return;
    Options::BrisantoGraphOptions& o = engine->options();
    Options::AnalyzerData& data = o.analyzerData;
    o.analyzerDisplayType().setDisplaySpectrogramPeaks(m_displaySpectrogramPeaks->isChecked());
    data.numSpectrogramPeaks = static_cast<int32_t>(m_numPeaks->value());
    data.minPeakIntensity = m_minIntensity->value();
    data.minPeakFrequency = m_minFrequency->value();
    data.maxPeakFrequency = m_maxFrequency->value();
    data.useSmoothedCurvesForPeaks = m_useSmoothedCurves->isChecked();
    if (isModified()) {
        // The update tells the options listeners, this page among them, which re-reads itself.
        engine->requestUpdate(EngineUpdateLevel::All, false);
        clearModified();
    }
}
