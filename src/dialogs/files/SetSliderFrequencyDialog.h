#pragma once
// Sets the frequency of an overtone slider through one of its lines: the fundamental, or the
// harmonic or subharmonic line the user picked. The user types a frequency or picks a note in
// either row; the dialog keeps fundamental and line consistent on a working copy of the slider
// and never touches the real one. The caller applies fundamental() after Accepted. GUI thread.

#include "options/OvertoneSlider.h"

#include <QDialog>

#include <memory>

class FontStyleComboBox;
class FreqRangeWidgetController;
class NumericEditWidget;
class QLabel;

class SetSliderFrequencyDialog : public QDialog
{
    Q_OBJECT
public:
    SetSliderFrequencyDialog(const SliderLineRef& line, QWidget* parent);
    ~SetSliderFrequencyDialog() override;

    // The working slider's fundamental in Hz.
    float fundamental() const { return m_slider->fundamental; }

    // The form's controls.
    QLabel* m_noteHeader = nullptr;
    QLabel* m_frequencyHeader = nullptr;
    QLabel* m_harmonicLabel = nullptr;
    FontStyleComboBox* m_harmonicNote = nullptr;
    NumericEditWidget* m_harmonicFrequency = nullptr;
    QLabel* m_fundamentalLabel = nullptr;
    FontStyleComboBox* m_fundamentalNote = nullptr;
    NumericEditWidget* m_fundamentalFrequency = nullptr;
    QLabel* m_subHarmonicLabel = nullptr;
    FontStyleComboBox* m_subHarmonicNote = nullptr;
    NumericEditWidget* m_subHarmonicFrequency = nullptr;

public slots:
    void onFundamentalChanged();
    void onLineChanged();

private:
    void buildForm();
    void setUpRows();

    std::unique_ptr<OvertoneSlider> m_slider;
    SliderLineRef m_line;
    // Children of the dialog; the line controllers exist only for the row in use.
    FreqRangeWidgetController* m_fundamentalController = nullptr;
    FreqRangeWidgetController* m_harmonicController = nullptr;
    FreqRangeWidgetController* m_subHarmonicController = nullptr;
    double m_fundamentalMaximum = 20000.0;
    double m_harmonicMaximum = 20000.0;
    double m_subHarmonicMaximum = 20000.0;
};
