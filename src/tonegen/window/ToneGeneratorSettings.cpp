/*
 * Builds the page's controls, fills them from the engine's options and writes them back as soon as
 * one is edited. The constructor builds the form first, then sets ranges and items, and connects
 * the signals last. From then on loadData copies engine to controls and saveData copies controls
 * to engine, while the two edit handlers call saveData and then tell the engine what kind of
 * change it was. Without an engine the page still opens with fallback values, and loading and
 * saving do nothing.
 */
#include "tonegen/window/ToneGeneratorSettings.h"

#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/control/facade/AppEngine.h"
#include "options/AnalyzerData.h"
#include "options-gui/ProgramObjects.h"
#include "widgets/NumericEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

ToneGeneratorSchemaManager& globalToneGeneratorProfiles()
{
    // The program's own list takes precedence. The fallback is created on the first call that
    // needs it and shared by later ones, so callers hold a reference to one list and not a copy.
    if (ProgramObjects* objects = ProgramObjects::instance())
        return objects->toneGeneratorProfiles;
    static ToneGeneratorSchemaManager own;
    return own;
}

ToneGeneratorSettings::ToneGeneratorSettings(QWidget* parent)
    : QWidget(parent)
    , SchemaEditorBase(globalToneGeneratorProfiles(), true)
{
    // Has to come first: the lines below use the widgets it creates, and the member pointers are
    // null until then.
    buildForm();
    // Kept for the layout of the form; nothing reads or writes them.
    for (QWidget* w : std::initializer_list<QWidget*>{m_vowelChartProfileLabel, m_vowelChartProfile, m_insertModeGroup,
                                                      m_insertMarkers, m_specialOptionsGroup})
        w->hide();

    AppEngine* engine = AppEngine::global();
    // Stays null without an engine. The two scales then start at -20 dB for the top and 150 dB for
    // the range.
    const Options::AnalyzerData* analyzer = engine ? &engine->options().analyzerData : nullptr;
    // std::trunc cuts toward zero, so a stored -20.7 appears as -20 and not as -21.
    m_resonanceIntensityTop->setRange(-100, 50, analyzer ? std::trunc(analyzer->resonanceIntensityTop) : -20.0,
                                      NumericEditUnit::dB, 0, 1.0, false);
    m_resonanceIntensityRange->setRange(10, 250, analyzer ? std::trunc(analyzer->resonanceIntensityRange) : 150.0,
                                        NumericEditUnit::dB, 0, 1.0, false);
    {
        const QSignalBlocker blocker(m_samplingRate);
        // The combo selects the first item added to it, so after this block it shows the first
        // rate in the list and not necessarily the current one. loadData makes the real selection.
        const int current = engine ? engine->deviceOptions().waveGeneratorSamplingRate() : 44100;
        const std::vector<int>& rates = DeviceOptionsManager::standardSamplingRates();
        for (int rate : rates)
            m_samplingRate->addItem(QString::number(rate));
        // A device rate outside the standard list is appended at the end, out of numerical order.
        // Without it, loadData would find no item with that text and could not show the rate.
        if (std::find(rates.begin(), rates.end(), current) == rates.end())
            m_samplingRate->addItem(QString::number(current));
    }
    // Connected only after ranges and items are set, so filling the controls cannot run saveData
    // and write half-initialised values into the engine.
    connect(m_samplingRate, &QComboBox::currentIndexChanged, this, &ToneGeneratorSettings::onSamplingRateChanged);
    connect(m_resonanceIntensityTop, &NumericEditWidget::valueChanged, this, &ToneGeneratorSettings::onIntensityChanged);
    connect(m_resonanceIntensityRange, &NumericEditWidget::valueChanged, this,
            &ToneGeneratorSettings::onIntensityChanged);
}

ToneGeneratorSettings::~ToneGeneratorSettings() = default;

// Runs once, from the constructor. The widgets get this page or one of its group boxes as parent,
// so Qt deletes them with the page and the destructor has nothing to free.
void ToneGeneratorSettings::buildForm()
{
    setObjectName(QStringLiteral("ToneGeneratorSettings"));
    resize(663, 498);
    auto* outer = new QHBoxLayout(this);
    outer->setSpacing(12);
    auto* grid = new QGridLayout();
    outer->addLayout(grid);

    auto* rateRow = new QHBoxLayout();
    rateRow->setSpacing(4);
    rateRow->addWidget(new QLabel(tr("Sampling Rate:"), this));
    m_samplingRate = new QComboBox(this);
    m_samplingRate->setObjectName(QStringLiteral("m_samplingRate"));
    m_samplingRate->setEditable(false);
    m_samplingRate->setMinimumWidth(100);
    rateRow->addWidget(m_samplingRate);
    rateRow->addWidget(new QLabel(tr("Hz"), this));
    rateRow->addStretch();
    grid->addLayout(rateRow, 1, 0);

    auto* vowelRow = new QHBoxLayout();
    m_vowelChartProfileLabel = new QLabel(tr("Vowel Chart Profile:"), this);
    m_vowelChartProfile = new FontStyleComboBox(this);
    vowelRow->addWidget(m_vowelChartProfileLabel);
    vowelRow->addWidget(m_vowelChartProfile);
    grid->addLayout(vowelRow, 1, 2);

    m_insertModeGroup = new QGroupBox(tr("Insert Mode"), this);
    auto* insertLayout = new QVBoxLayout(m_insertModeGroup);
    m_appendMode = new QRadioButton(tr("append to end"), m_insertModeGroup);
    m_replaceMode = new QRadioButton(tr("replace existing"), m_insertModeGroup);
    insertLayout->addWidget(m_appendMode);
    insertLayout->addWidget(m_replaceMode);
    grid->addWidget(m_insertModeGroup, 2, 0);
    m_insertMarkers = new QCheckBox(tr("Create markers for pitch steps"), this);
    grid->addWidget(m_insertMarkers, 3, 0);

    auto* group = new QGroupBox(tr("Resonance Intensity Scale"), this);
    auto* groupGrid = new QGridLayout(group);
    groupGrid->addWidget(new QLabel(tr("Top:"), group), 0, 0);
    m_resonanceIntensityTop = new NumericEditWidget(group);
    m_resonanceIntensityTop->setObjectName(QStringLiteral("m_resonanceIntensityTop"));
    groupGrid->addWidget(m_resonanceIntensityTop, 0, 1);
    groupGrid->addWidget(new QLabel(tr("Range:"), group), 1, 0);
    m_resonanceIntensityRange = new NumericEditWidget(group);
    m_resonanceIntensityRange->setObjectName(QStringLiteral("m_resonanceIntensityRange"));
    groupGrid->addWidget(m_resonanceIntensityRange, 1, 1);
    grid->addWidget(group, 5, 0);
    // The empty row 7 and the empty column 1 take up spare space, which keeps the controls
    // together at the top and the left and right cells apart when the window grows.
    grid->setRowStretch(7, 1);
    grid->setColumnStretch(1, 1);

    auto* right = new QVBoxLayout();
    // The stretch before the group pushes it to the bottom of the right-hand column.
    right->addStretch();
    m_specialOptionsGroup = new QGroupBox(tr("Special Options"), this);
    auto* specialLayout = new QVBoxLayout(m_specialOptionsGroup);
    checkBox = new QCheckBox(tr("allow aliasing"), m_specialOptionsGroup);
    specialLayout->addWidget(checkBox);
    right->addWidget(m_specialOptionsGroup);
    outer->addLayout(right);
}

void ToneGeneratorSettings::loadData()
{
    AppEngine* engine = AppEngine::global();
    if (!engine)
        return;
    {
        // Setting the index would otherwise run onSamplingRateChanged, which saves and notifies.
        // As onOptionsChanged leads back here, a mere reload would send out another change.
        const QSignalBlocker blocker(m_samplingRate);
        const int index = m_samplingRate->findText(QString::number(engine->deviceOptions().waveGeneratorSamplingRate()));
        // findText gives -1 for a rate that is not among the items; the combo then keeps its
        // previous selection.
        if (index >= 0)
            m_samplingRate->setCurrentIndex(index);
    }
    const Options::AnalyzerData& analyzer = engine->options().analyzerData;
    m_resonanceIntensityTop->setValueQuietly(std::trunc(analyzer.resonanceIntensityTop));
    m_resonanceIntensityRange->setValueQuietly(std::trunc(analyzer.resonanceIntensityRange));
}

// Writes all three values, whichever control was edited, and notifies nobody itself. The handlers
// do that afterwards, each in its own way.
void ToneGeneratorSettings::saveData()
{
    AppEngine* engine = AppEngine::global();
    if (!engine)
        return;
    bool ok = false;
    const int rate = m_samplingRate->currentText().toInt(&ok);
    // An empty combo gives text that is no number, so ok is false and both stored rates stay as
    // they are.
    if (ok && rate > 0) {
        // The rate is held in two places, the device options and the engine's generator profile.
        // They are set together so that they agree.
        engine->deviceOptions().setWaveGeneratorSamplingRate(rate);
        engine->toneGeneratorOptions().samplingRate = rate;
    }
    Options::AnalyzerData& analyzer = engine->options().analyzerData;
    analyzer.setResonanceIntensityTop(m_resonanceIntensityTop->value());
    analyzer.setResonanceIntensityRange(m_resonanceIntensityRange->value());
}

void ToneGeneratorSettings::setProfileComboMaximumWidth(int width)
{
    m_vowelChartProfile->setMaximumWidth(width);
}

void ToneGeneratorSettings::onOptionsChanged()
{
    loadData();
}

void ToneGeneratorSettings::onSamplingRateChanged()
{
    qDebug() << "ToneGeneratorSettings::onSamplingRateChanged";
    // Saved before the notification, so that listeners reading the options find the new rate.
    saveData();
    if (AppEngine* engine = AppEngine::global())
        engine->options().notifyOptionsChanged(nullptr);
}

void ToneGeneratorSettings::onIntensityChanged()
{
    qDebug() << "ToneGeneratorSettings::onIntensityChanged";
    // Also saved first. The intensity scale goes out through the engine's display sync and not
    // through the general options notification that a rate change sends.
    saveData();
    if (AppEngine* engine = AppEngine::global())
        engine->commitToneGeneratorDisplaySync(nullptr, false);
}
