#include "widgets/FreqRangeWidgetController.h"

#include "options/ColorTable.h"
#include "options-gui/QColorForms.h"
#include "options/FrequencyConverter.h"
#include "widgets/NumericEdit.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFont>
#include <QIcon>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

namespace FreqRangeWidgetControllerDetail {

// The colour at t of the ramp between two packed colours, each channel rounded.
std::uint32_t rampColour(std::uint32_t from, std::uint32_t to, double t)
{
    std::uint32_t result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const double a = double((from >> shift) & 0xFF);
        const double b = double((to >> shift) & 0xFF);
        const long channel = std::lround(a + (b - a) * t);
        result |= std::uint32_t(std::clamp(channel, 0L, 255L)) << shift;
    }
    return result;
}

void showQuietly(NumericEditWidget* edit, double value)
{
    if (!edit)
        return;
    const QSignalBlocker block(edit);
    edit->setValueQuietly(value);
}

} // namespace FreqRangeWidgetControllerDetail

FreqRangeWidgetController::FreqRangeWidgetController(QObject* parent, QComboBox* noteMinCombo, QComboBox* noteMaxCombo,
                                                     NumericEditWidget* scaleMinEdit, NumericEditWidget* scaleMaxEdit,
                                                     QAbstractButton* octavesOnlyCheck, QAbstractButton* swapButton)
    : QObject(parent), m_singleMode(false), m_noteMinCombo(noteMinCombo), m_noteMaxCombo(noteMaxCombo),
      m_scaleMinEdit(scaleMinEdit), m_scaleMaxEdit(scaleMaxEdit), m_octavesOnlyCheck(octavesOnlyCheck),
      m_swapButton(swapButton)
{
}

FreqRangeWidgetController::FreqRangeWidgetController(QObject* parent, QComboBox* noteCombo,
                                                     NumericEditWidget* frequencyEdit)
    : QObject(parent), m_noteMinCombo(noteCombo), m_scaleMinEdit(frequencyEdit)
{
}

double FreqRangeWidgetController::noteFrequencyAt(int position)
{
    const FrequencyConverter& converter = FrequencyConverter::instance();
    const std::vector<int> notes = converter.noteList();
    if (position < 0 || position >= static_cast<int>(notes.size()))
        return 0.0;
    return converter.noteFrequency(notes[static_cast<size_t>(position)]);
}

bool FreqRangeWidgetController::octavesOnly() const
{
    return m_octavesOnlyCheck && m_octavesOnlyCheck->isChecked();
}

void FreqRangeWidgetController::initRange(double from, double to, double fromMaximum, double toMaximum)
{
    if (m_singleMode)
        return;
    m_fromFrequency = from;
    m_toFrequency = to;
    const FrequencyConverter& converter = FrequencyConverter::instance();
    fillNoteCombo(m_noteMinCombo, converter.noteListPosition(from));
    fillNoteCombo(m_noteMaxCombo, converter.noteListPosition(to));
    if (m_scaleMinEdit)
        m_scaleMinEdit->setRange(0.1, fromMaximum, from, NumericEditUnit::Hz, 1, 1.0, true);
    if (m_scaleMaxEdit)
        m_scaleMaxEdit->setRange(0.1, toMaximum, to, NumericEditUnit::Hz, 1, 1.0, true);
    connectControls();
}

void FreqRangeWidgetController::initSingle(double frequency, double maximum, int decimals)
{
    if (!m_singleMode)
        return;
    m_fromFrequency = m_toFrequency = frequency;
    fillNoteCombo(m_noteMinCombo, FrequencyConverter::instance().noteListPosition(frequency));
    if (m_scaleMinEdit)
        m_scaleMinEdit->setRange(0.1, maximum, frequency, NumericEditUnit::Hz, decimals, 1.0, true);
    connectControls();
}

void FreqRangeWidgetController::connectControls()
{
    if (m_connected)
        return;
    m_connected = true;
    if (m_noteMinCombo)
        connect(m_noteMinCombo, &QComboBox::currentIndexChanged, this, &FreqRangeWidgetController::OnCbnSelchangeNoteMin);
    if (m_scaleMinEdit)
        connect(m_scaleMinEdit, &NumericEditWidget::valueChanged, this, &FreqRangeWidgetController::OnEnKillfocusScaleMin);
    if (m_singleMode)
        return;
    if (m_noteMaxCombo)
        connect(m_noteMaxCombo, &QComboBox::currentIndexChanged, this, &FreqRangeWidgetController::OnCbnSelchangeNoteMax);
    if (m_scaleMaxEdit)
        connect(m_scaleMaxEdit, &NumericEditWidget::valueChanged, this, &FreqRangeWidgetController::OnEnKillfocusScaleMax);
    if (m_octavesOnlyCheck)
        connect(m_octavesOnlyCheck, &QAbstractButton::clicked, this, &FreqRangeWidgetController::onClickOctavesOnly);
    if (m_swapButton)
        connect(m_swapButton, &QAbstractButton::clicked, this, &FreqRangeWidgetController::onClickSwapFromAndTo);
}

void FreqRangeWidgetController::setSingleFrequency(double value)
{
    if (!m_singleMode)
        return;
    m_fromFrequency = m_toFrequency = value;
    FreqRangeWidgetControllerDetail::showQuietly(m_scaleMinEdit, value);
    syncCombos();
}

void FreqRangeWidgetController::setFromTo(double from, double to, bool applyOctaves)
{
    if (m_singleMode)
        return;
    m_fromFrequency = from;
    m_toFrequency = to;
    if (applyOctaves && octavesOnly()) {
        setFrequency(from, true);
        return;
    }
    FreqRangeWidgetControllerDetail::showQuietly(m_scaleMinEdit, from);
    FreqRangeWidgetControllerDetail::showQuietly(m_scaleMaxEdit, to);
    syncCombos();
}

void FreqRangeWidgetController::setFrequency(double value, bool isStart)
{
    if (m_singleMode) {
        setSingleFrequency(value);
        emit hasChanged();
        return;
    }
    const bool octaves = octavesOnly();
    const double oldFrom = m_fromFrequency;
    const double oldTo = m_toFrequency;
    double from = oldFrom;
    double to = oldTo;
    // The other end goes one octave away in the direction the range had.
    if (isStart) {
        from = value;
        if (octaves)
            to = oldTo >= oldFrom ? 2.0 * value : value / 2.0;
    } else {
        to = value;
        if (octaves)
            from = value >= oldFrom ? value / 2.0 : 2.0 * value;
    }
    setFromTo(from, to, false);
    emit hasChanged();
}

void FreqRangeWidgetController::setFromKeepingRatio(double value)
{
    if (m_singleMode) {
        setSingleFrequency(value);
        emit hasChanged();
        return;
    }
    const double oldFrom = m_fromFrequency;
    const double oldTo = m_toFrequency;
    double to = oldTo;
    if (oldTo > 0.0) {
        to = value / (oldFrom / oldTo);
        const FrequencyConverter& converter = FrequencyConverter::instance();
        to = converter.noteFrequency(converter.noteIndexOf(to));
    }
    setFromTo(value, to, false);
    emit hasChanged();
}

void FreqRangeWidgetController::OnCbnSelchangeNoteMin()
{
    if (!m_noteMinCombo)
        return;
    const double f = noteFrequencyAt(m_noteMinCombo->currentIndex());
    if (f <= 0.0)
        return;
    if (!m_singleMode) {
        setFrequency(f, true);
        return;
    }
    m_fromFrequency = m_toFrequency = f;
    FreqRangeWidgetControllerDetail::showQuietly(m_scaleMinEdit, f);
    emit hasChanged();
}

void FreqRangeWidgetController::OnCbnSelchangeNoteMax()
{
    if (m_singleMode || !m_noteMaxCombo)
        return;
    const double f = noteFrequencyAt(m_noteMaxCombo->currentIndex());
    if (f > 0.0)
        setFrequency(f, false);
}

void FreqRangeWidgetController::OnEnKillfocusScaleMin()
{
    if (!m_scaleMinEdit)
        return;
    if (!m_singleMode) {
        setFrequency(m_scaleMinEdit->value(), true);
        return;
    }
    m_fromFrequency = m_toFrequency = m_scaleMinEdit->value();
    syncCombos();
    emit hasChanged();
}

void FreqRangeWidgetController::OnEnKillfocusScaleMax()
{
    if (!m_singleMode && m_scaleMaxEdit)
        setFrequency(m_scaleMaxEdit->value(), false);
}

void FreqRangeWidgetController::onClickOctavesOnly()
{
    if (!m_singleMode && octavesOnly())
        setFrequency(m_fromFrequency, true);
}

void FreqRangeWidgetController::onClickSwapFromAndTo()
{
    if (m_singleMode)
        return;
    setFromTo(m_toFrequency, m_fromFrequency, true);
    emit hasChanged();
}

void FreqRangeWidgetController::syncCombos()
{
    const FrequencyConverter& converter = FrequencyConverter::instance();
    auto sync = [&converter](QComboBox* combo, double frequency) {
        if (!combo)
            return;
        const QSignalBlocker block(combo);
        const int index = converter.noteListPosition(frequency);
        combo->setCurrentIndex(index < 0 ? 0 : index);
    };
    sync(m_noteMinCombo, m_fromFrequency);
    if (!m_singleMode)
        sync(m_noteMaxCombo, m_toFrequency);
}

void FreqRangeWidgetController::fillNoteCombo(QComboBox* combo, int currentIndex)
{
    if (!combo)
        return;
    const QSignalBlocker block(combo);
    // Bands of one octave each, starting after each C: even bands on a ramp from the high to the
    // low note colour, odd ones white.
    const std::uint32_t high = ColorTable::color(ColorTable::entryOfXmlName(L"Note Combo High"));
    const std::uint32_t low = ColorTable::color(ColorTable::entryOfXmlName(L"Note Combo Low"));
    QColor bands[11];
    for (int k = 0; k < 11; ++k)
        bands[k] = fromColorRef(k % 2 ? 0xFFFFFFu : FreqRangeWidgetControllerDetail::rampColour(high, low, k / 11.0));
    combo->clear();
    const FrequencyConverter& converter = FrequencyConverter::instance();
    QFont bold = combo->font();
    bold.setBold(true);
    int band = 0;
    for (int n : converter.noteList()) {
        QString text = converter.noteName(n);
        text.replace(QLatin1Char('#'), QChar(0x266F));
        combo->addItem(QIcon(), text, QVariant());
        const int row = combo->count() - 1;
        // Each C still carries the band of the notes below it; the next band starts after it.
        combo->setItemData(row, bands[std::min(band, 10)], Qt::BackgroundRole);
        if (n % 12 == 0) {
            combo->setItemData(row, bold, Qt::FontRole);
            ++band;
        }
    }
    if (currentIndex >= 0)
        combo->setCurrentIndex(currentIndex);
}
