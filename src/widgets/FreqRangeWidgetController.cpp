#include "widgets/FreqRangeWidgetController.h"

#include "options/FrequencyConverter.h"
#include "widgets/NumericEdit.h"

#include <QComboBox>
#include <QFont>
#include <QIcon>
#include <QSignalBlocker>

FreqRangeWidgetController::FreqRangeWidgetController(QObject* parent, QComboBox* noteCombo,
                                                     NumericEditWidget* frequencyEdit)
    : QObject(parent), m_noteMinCombo(noteCombo), m_scaleMinEdit(frequencyEdit)
{
}

void FreqRangeWidgetController::initSingle(double frequency, double maximum, int decimals)
{
    m_fromFrequency = m_toFrequency = frequency;
    fillNoteCombo(FrequencyConverter::instance().noteListPosition(frequency));
    if (m_scaleMinEdit)
        m_scaleMinEdit->setRange(0.1, maximum, frequency, NumericEditUnit::Hz, decimals, 1.0, true);
    if (m_connected)
        return;
    m_connected = true;
    if (m_noteMinCombo)
        connect(m_noteMinCombo, &QComboBox::currentIndexChanged, this, &FreqRangeWidgetController::OnCbnSelchangeNoteMin);
    if (m_scaleMinEdit)
        connect(m_scaleMinEdit, &NumericEditWidget::valueChanged, this, &FreqRangeWidgetController::OnEnKillfocusScaleMin);
}

void FreqRangeWidgetController::setSingleFrequency(double value)
{
    m_fromFrequency = m_toFrequency = value;
    if (m_scaleMinEdit) {
        const QSignalBlocker block(m_scaleMinEdit);
        m_scaleMinEdit->setValueQuietly(value);
    }
    syncCombo();
}

void FreqRangeWidgetController::OnCbnSelchangeNoteMin()
{
    if (!m_noteMinCombo)
        return;
    const std::vector<int> notes = FrequencyConverter::instance().noteList();
    const int index = m_noteMinCombo->currentIndex();
    if (index < 0 || index >= static_cast<int>(notes.size()))
        return;
    const double f = FrequencyConverter::instance().noteFrequency(notes[static_cast<size_t>(index)]);
    m_fromFrequency = m_toFrequency = f;
    if (m_scaleMinEdit) {
        const QSignalBlocker block(m_scaleMinEdit);
        m_scaleMinEdit->setValueQuietly(f);
    }
    emit hasChanged();
}

void FreqRangeWidgetController::OnEnKillfocusScaleMin()
{
    if (!m_scaleMinEdit)
        return;
    m_fromFrequency = m_toFrequency = m_scaleMinEdit->value();
    syncCombo();
    emit hasChanged();
}

void FreqRangeWidgetController::syncCombo()
{
    if (!m_noteMinCombo)
        return;
    const QSignalBlocker block(m_noteMinCombo);
    const int index = FrequencyConverter::instance().noteListPosition(m_fromFrequency);
    m_noteMinCombo->setCurrentIndex(index < 0 ? 0 : index);
}

void FreqRangeWidgetController::fillNoteCombo(int currentIndex)
{
    if (!m_noteMinCombo)
        return;
    const QSignalBlocker block(m_noteMinCombo);
    m_noteMinCombo->clear();
    const FrequencyConverter& converter = FrequencyConverter::instance();
    QFont bold = m_noteMinCombo->font();
    bold.setBold(true);
    for (int n : converter.noteList()) {
        QString text = converter.noteName(n);
        text.replace(QLatin1Char('#'), QChar(0x266F));
        m_noteMinCombo->addItem(QIcon(), text, QVariant());
        // Each C starts an octave: bold, so the eye finds the octaves in the long list.
        if (n % 12 == 0)
            m_noteMinCombo->setItemData(m_noteMinCombo->count() - 1, bold, Qt::FontRole);
    }
    if (currentIndex >= 0)
        m_noteMinCombo->setCurrentIndex(currentIndex);
}
