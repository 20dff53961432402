#pragma once
// Keeps a note list and a frequency edit consistent while the user enters one frequency either
// by picking a note or by typing hertz (the single form). It creates no widget; the dialog that
// owns the controls hands them over and listens to hasChanged. GUI thread only.

#include <QObject>

class QComboBox;
class NumericEditWidget;

class FreqRangeWidgetController : public QObject
{
    Q_OBJECT
public:
    // Single form: the note list and the frequency edit (not owned; they outlive the controller
    // as children of the same dialog).
    FreqRangeWidgetController(QObject* parent, QComboBox* noteCombo, NumericEditWidget* frequencyEdit);

    // Sets the frequency, fills the note list, gives the edit the range 0.1 Hz to maximum with
    // the decimals and a logarithmic slider, selects the nearest note and connects the controls.
    // Emits nothing; may be called again to change the maximum.
    void initSingle(double frequency, double maximum, int decimals);
    // The value shown in the edit and the nearest note selected, without hasChanged.
    void setSingleFrequency(double value);

    double fromFrequency() const { return m_fromFrequency; }
    double toFrequency() const { return m_toFrequency; }
    double value() const { return m_fromFrequency; }

signals:
    void hasChanged();

private slots:
    void OnCbnSelchangeNoteMin();
    void OnEnKillfocusScaleMin();

private:
    void fillNoteCombo(int currentIndex);
    void syncCombo();

    bool m_singleMode = true;
    double m_fromFrequency = 0.0;
    double m_toFrequency = 0.0;
    QComboBox* m_noteMinCombo;
    NumericEditWidget* m_scaleMinEdit;
    bool m_connected = false;
};
