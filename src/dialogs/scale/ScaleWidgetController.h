#pragma once
// Binds a lowest-note and a highest-note combo and a lowest- and highest-frequency edit to the
// range of one frequency scale: picking notes (snapped to the piano keys) or typing frequencies
// sets the range, the four widgets always show the range that resulted, and every user edit ends
// with commitScaleChange. The widgets and the scale are not owned. GUI thread only.

#include <QObject>
#include <QPointer>

class LinLogConverter;
class NumericEditWidget;
class QComboBox;

class ScaleWidgetController : public QObject
{
    Q_OBJECT
public:
    // Either combo may be null; the converter is set before initialize.
    ScaleWidgetController(QObject* parent, QComboBox* minNoteCombo, QComboBox* maxNoteCombo,
                          NumericEditWidget* minFrequencyEdit, NumericEditWidget* maxFrequencyEdit);

    void setConverter(LinLogConverter* converter) { scale = converter; }
    LinLogConverter* converter() const { return scale; }
    // Fills the combos, gives the edits their range and connects the widgets' change signals.
    void initialize();
    // With fromWidgets, sets the scale's range from the edits; then shows the scale's range.
    virtual void updateRange(bool snapToKeys, bool fromWidgets);
    // updateRange without snapping, then commitScaleChange when emitCommit.
    void refresh(bool emitCommit, bool fromWidgets);

    void onNoteComboChanged();
    void onFrequencyEdited();

signals:
    void commitScaleChange();

private:
    void showRange();

    QPointer<QComboBox> minNote;
    QPointer<QComboBox> maxNote;
    QPointer<NumericEditWidget> minFrequency;
    QPointer<NumericEditWidget> maxFrequency;
    LinLogConverter* scale = nullptr;
};

// Fills a combo with the named notes of the current notation, in the converter's order (highest
// first), in bands of colour
// from C to C with the Cs bold, and selects position when it is 0 or more. Signals stay quiet.
void fillNoteCombo(QComboBox* combo, int position);
// The position of the named note nearest to a frequency in the current notation; -1 for none.
int namedNotePosition(double frequency);
// The tempered frequency of the named note at a position for the current concert pitch.
double namedNoteFrequency(int position);
