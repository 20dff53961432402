#pragma once
// The Settings tab of the "Generate Sound" window: the rate at which tones are generated (a device
// option that also goes into the engine's generator profile) and the scale on which resonance
// intensities are shown (analysis settings). Neither belongs to a profile. GUI thread only.

#include "options-gui/BrisantoGraphOptions.h"
#include "options/ToneGeneratorOptions.h"
#include "widgets/FontStyleComboBox.h"
#include "widgets/SchemaEditorBase.h"

#include <QWidget>

class AppEngine;
class NumericEditWidget;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QRadioButton;

class ToneGeneratorSettings : public QWidget,
                              public SchemaEditorBase<Options::ToneGeneratorOptions, FontStyleComboBox,
                                                      ToneGeneratorSchemaManager>,
                              public Options::OptionsChangeListener
{
    Q_OBJECT
public:
    explicit ToneGeneratorSettings(QWidget* parent = nullptr);
    ~ToneGeneratorSettings() override;

    void loadData();
    void saveData();
    void setProfileComboMaximumWidth(int width);

    void onOptionsChanged() override;

    // Form controls.
    QComboBox* m_samplingRate = nullptr;
    QLabel* m_vowelChartProfileLabel = nullptr;
    FontStyleComboBox* m_vowelChartProfile = nullptr;
    QGroupBox* m_insertModeGroup = nullptr;
    QRadioButton* m_appendMode = nullptr;
    QRadioButton* m_replaceMode = nullptr;
    QCheckBox* m_insertMarkers = nullptr;
    NumericEditWidget* m_resonanceIntensityTop = nullptr;
    NumericEditWidget* m_resonanceIntensityRange = nullptr;
    QGroupBox* m_specialOptionsGroup = nullptr;
    QCheckBox* checkBox = nullptr;

private:
    void buildForm();
    void onSamplingRateChanged();
    void onIntensityChanged();
    void updateDialog() override {}
    void showSchema(Options::ToneGeneratorOptions&) override {}
};

// The process-wide generator profile list (the program's, else one of this library for a
// process without the program's objects).
ToneGeneratorSchemaManager& globalToneGeneratorProfiles();
