/*
 * Keeps two note combos and two frequency edits in step with the range of one frequency scale. A
 * note choice is first turned into frequencies in the edits, so both kinds of user edit reach the
 * scale through updateRange, which reads the edits. showRange then writes back the range the scale
 * reports, which may differ from what was asked. The converter must be set before initialize,
 * because its range supplies the first values. The note helpers translate between frequencies and
 * positions in the current note list, whose order the combo rows share.
 */
#include "dialogs/scale/ScaleWidgetController.h"

#include "options/ColorTable.h"
#include "options-gui/QColorForms.h"
#include "options/FrequencyConverter.h"
#include "options/LinLogConverter.h"
#include "widgets/NumericEdit.h"

#include <QComboBox>
#include <QFont>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

int namedNotePosition(double frequency)
{
    return FrequencyConverter::instance().noteListPosition(frequency);
}

double namedNoteFrequency(int position)
{
    const FrequencyConverter& notes = FrequencyConverter::instance();
    const std::vector<int> list = notes.noteList();
    if (list.empty())
        return 0.0;
    // A position outside the list, such as the -1 of a combo without a selection, takes the
    // nearest end. The empty list is handled before this, because the upper limit would otherwise
    // be -1, below the lower one.
    position = std::clamp(position, 0, int(list.size()) - 1);
    return notes.noteFrequency(list[std::size_t(position)]);
}

void fillNoteCombo(QComboBox* combo, int position)
{
    if (!combo)
        return;
    const QSignalBlocker blocker(combo);
    const QColor high = fromColorRef(ColorTable::color(ColorTable::entryOfXmlName(L"Note Combo High")));
    const QColor low = fromColorRef(ColorTable::color(ColorTable::entryOfXmlName(L"Note Combo Low")));
    QColor bands[11];
    for (int i = 0; i < 11; ++i) {
        if (i % 2) {
            bands[i] = Qt::white;
            continue;
        }
        // Even bands fade from the high colour towards the low one and odd bands are white. Band
        // 10, the last, lies 10/11 of the way, so the low colour itself is approached but not
        // reached.
        const double t = double(i) / 11.0;
        bands[i] = QColor::fromRgbF(float(high.redF() + (low.redF() - high.redF()) * t),
                                    float(high.greenF() + (low.greenF() - high.greenF()) * t),
                                    float(high.blueF() + (low.blueF() - high.blueF()) * t));
    }
    QFont bold = combo->font();
    bold.setBold(true);
    combo->clear();
    const FrequencyConverter& notes = FrequencyConverter::instance();
    int cs = 0;
    for (int n : notes.noteList()) {
        const int row = combo->count();
        combo->addItem(notes.noteName(n));
        combo->setItemData(row, bands[std::min(cs, 10)], Qt::BackgroundRole);
        // The row is coloured before the count goes up, so in a highest-first list each C closes
        // its band: 60 still has the colour of 61, and 59 starts the next band. Notes beyond the
        // eleventh band stay in band 10.
        if (n % 12 == 0) {
            combo->setItemData(row, bold, Qt::FontRole);
            ++cs;
        }
    }
    if (position >= 0)
        combo->setCurrentIndex(position);
}

ScaleWidgetController::ScaleWidgetController(QObject* parent, QComboBox* minNoteCombo, QComboBox* maxNoteCombo,
                                             NumericEditWidget* minFrequencyEdit, NumericEditWidget* maxFrequencyEdit)
    : QObject(parent), minNote(minNoteCombo), maxNote(maxNoteCombo), minFrequency(minFrequencyEdit),
      maxFrequency(maxFrequencyEdit)
{
}

// Call this once: a second call would connect the signals again, and each edit would then commit
// twice. The connections come last so that the initial filling is not taken for a user edit.
void ScaleWidgetController::initialize()
{
    fillNoteCombo(minNote, namedNotePosition(scale->requiredMin()));
    fillNoteCombo(maxNote, namedNotePosition(scale->requiredMax()));
    if (minFrequency)
        minFrequency->setRange(1, 100000, scale->requiredMin(), NumericEditUnit::Hz, 0, 1, true);
    if (maxFrequency)
        maxFrequency->setRange(1, 100000, scale->requiredMax(), NumericEditUnit::Hz, 0, 1, true);
    for (QComboBox* combo : {minNote.data(), maxNote.data()})
        if (combo)
            connect(combo, &QComboBox::currentIndexChanged, this, &ScaleWidgetController::onNoteComboChanged);
    for (NumericEditWidget* edit : {minFrequency.data(), maxFrequency.data()})
        if (edit)
            connect(edit, &NumericEditWidget::valueChanged, this, &ScaleWidgetController::onFrequencyEdited);
}

// When either frequency edit is missing the scale keeps its range, and the widgets present just
// show it.
void ScaleWidgetController::updateRange(bool snapToKeys, bool fromWidgets)
{
    // A refresh only shows the scale: setting the range again would switch piano-key snapping
    // off and change the displayed range without a commit.
    if (fromWidgets && minFrequency && maxFrequency)
        scale->setRange(minFrequency->value(), maxFrequency->value(), snapToKeys);
    showRange();
}

void ScaleWidgetController::showRange()
{
    if (minFrequency)
        minFrequency->setValueQuietly(scale->requiredMin());
    if (maxFrequency)
        maxFrequency->setValueQuietly(scale->requiredMax());
    for (auto [combo, frequency] : {std::pair{minNote.data(), scale->requiredMin()}, std::pair{maxNote.data(), scale->requiredMax()}}) {
        if (!combo)
            continue;
        const QSignalBlocker blocker(combo);
        // With no matching note the first row is shown rather than an empty selection.
        combo->setCurrentIndex(std::max(0, namedNotePosition(frequency)));
    }
}

void ScaleWidgetController::refresh(bool emitCommit, bool fromWidgets)
{
    updateRange(false, fromWidgets);
    if (emitCommit)
        emit commitScaleChange();
}

void ScaleWidgetController::onNoteComboChanged()
{
    if (!minNote || !maxNote)
        return;
    // The note lists run highest first, so the bounds follow from the frequencies, not from the
    // order of the positions.
    const int a = minNote->currentIndex();
    const int b = maxNote->currentIndex();
    double first = namedNoteFrequency(a);
    double second = namedNoteFrequency(b);
    if (a == b) {
        // One note chosen twice: the note and its lower neighbour, or its upper one at the bottom.
        const int count = minNote->count();
        int lower = -1;
        int upper = -1;
        // The neighbours are sorted by frequency. With row 5 chosen twice in a highest-first list,
        // row 6 is the lower and row 4 the upper, so row 6 is used; on the last row just the upper
        // one exists.
        for (int q : {a - 1, a + 1}) {
            if (q < 0 || q >= count)
                continue;
            (namedNoteFrequency(q) < first ? lower : upper) = q;
        }
        if (lower >= 0)
            second = namedNoteFrequency(lower);
        else if (upper >= 0)
            second = namedNoteFrequency(upper);
    }
    // The bounds go through the edits because updateRange reads them from there. They are rounded
    // to whole Hz, so 27.5 becomes 28 before the scale sees it.
    if (minFrequency)
        minFrequency->setValueQuietly(std::round(std::min(first, second)));
    if (maxFrequency)
        maxFrequency->setValueQuietly(std::round(std::max(first, second)));
    updateRange(true, true);
    emit commitScaleChange();
}

void ScaleWidgetController::onFrequencyEdited()
{
    // Typed frequencies are passed on without snapping to keys, unlike chosen notes.
    updateRange(false, true);
    emit commitScaleChange();
}
