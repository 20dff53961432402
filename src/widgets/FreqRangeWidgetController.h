#pragma once
// Keeps a set of existing controls consistent while the user enters a frequency or a frequency
// range, either by picking a note or by typing hertz. The range form has a note list and an edit
// for each end, an octaves-only box that keeps the ends one octave apart and a swap button; the
// single form one note list and one edit. It creates no widget; the dialog that owns the
// controls hands them over and listens to hasChanged. GUI thread only.

#include <QObject>

class QAbstractButton;
class QComboBox;
class NumericEditWidget;

class FreqRangeWidgetController : public QObject
{
    Q_OBJECT
public:
    // Range form: the controls of both ends (the end's, the octaves box and the swap button may
    // be null). None is owned; they outlive the controller as children of the same dialog.
    FreqRangeWidgetController(QObject* parent, QComboBox* noteMinCombo, QComboBox* noteMaxCombo,
                              NumericEditWidget* scaleMinEdit, NumericEditWidget* scaleMaxEdit,
                              QAbstractButton* octavesOnlyCheck, QAbstractButton* swapButton);
    // Single form: the note list and the frequency edit.
    FreqRangeWidgetController(QObject* parent, QComboBox* noteCombo, NumericEditWidget* frequencyEdit);

    // Range form only: stores both ends, fills the note lists, gives the edits 0.1 Hz to their
    // maxima with one decimal and a logarithmic slider and connects the controls. Emits nothing.
    void initRange(double from, double to, double fromMaximum, double toMaximum);
    // Sets the frequency, fills the note list, gives the edit the range 0.1 Hz to maximum with
    // the decimals and a logarithmic slider, selects the nearest note and connects the controls.
    // Emits nothing; may be called again to change the maximum.
    void initSingle(double frequency, double maximum, int decimals);
    // The value shown in the edit and the nearest note selected, without hasChanged.
    void setSingleFrequency(double value);
    // Range form: shows both ends without hasChanged, unless applyOctaves is set while the
    // octaves box is checked: then the start is applied as a user's start would be.
    void setFromTo(double from, double to, bool applyOctaves);
    // A new value at one end; with octaves only, the other end follows one octave away in the
    // range's direction. Emits hasChanged.
    void setFrequency(double value, bool isStart);
    // Moves the start and keeps the ratio of the range, the end snapped to its nearest note.
    // Emits hasChanged.
    void setFromKeepingRatio(double from);

    double fromFrequency() const { return m_fromFrequency; }
    double toFrequency() const { return m_toFrequency; }
    double value() const { return m_fromFrequency; }
    bool singleMode() const { return m_singleMode; }

    // Fills a note list with the selectable notes, octave bands coloured and each C bold, with
    // the combo's signals blocked; selects currentIndex when it is 0 or more.
    static void fillNoteCombo(QComboBox* combo, int currentIndex);
    // The note frequency of a list position; 0 outside the list.
    static double noteFrequencyAt(int position);

signals:
    void hasChanged();

private slots:
    void OnCbnSelchangeNoteMin();
    void OnCbnSelchangeNoteMax();
    void OnEnKillfocusScaleMin();
    void OnEnKillfocusScaleMax();
    void onClickOctavesOnly();
    void onClickSwapFromAndTo();

private:
    void syncCombos();
    void connectControls();
    bool octavesOnly() const;

    bool m_singleMode = true;
    double m_fromFrequency = 0.0;
    double m_toFrequency = 0.0;
    QComboBox* m_noteMinCombo;
    QComboBox* m_noteMaxCombo = nullptr;
    NumericEditWidget* m_scaleMinEdit;
    NumericEditWidget* m_scaleMaxEdit = nullptr;
    QAbstractButton* m_octavesOnlyCheck = nullptr;
    QAbstractButton* m_swapButton = nullptr;
    bool m_connected = false;
};
