/*
 * Declares a widget that also implements the Client interface of Options::ModifierParam, so code
 * that knows just that interface can ask for the noise, sine wave or gradient editor through
 * virtual calls. A target id is the common key: it indexes the array of tree items and is passed
 * to the description and page lookups. loadData and saveData are the public entry points for
 * exchanging values with the profile, while private handlers deal with the single controls. The
 * page keeps a pointer to the profile, not a copy.
 */
#pragma once
// The "Modulation" tab of the "Generate Sound" window: a tree of modifier targets of pitch and
// volume with check boxes, a description of the selected target and the editor of its
// irregularity, sine wave or gradient, and the level normalisation. Edits go straight into the
// engine's generator profile and are announced with hasChanged. GUI thread only.

#include "options/ModifierParam.h"

#include <QWidget>

#include <array>

namespace Options {
// Pointers and references to these types are enough for the declarations below, so their headers
// stay out of here. Code that touches their members has to include those headers itself.
class GradientParam;
class ToneGeneratorOptions;
}
class NumericEditWidget;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// QWidget has to remain the first base class, because Qt's meta-object compiler expects the
// QObject side of a multiple inheritance to come first.
class ToneGeneratorModulation : public QWidget, public Options::ModifierParam::Client
{
    Q_OBJECT
public:
    // record: the engine's generator profile; not owned, outlives the page.
    ToneGeneratorModulation(QWidget* parent, Options::ToneGeneratorOptions* record);
    ~ToneGeneratorModulation() override;

    void loadData();
    void saveData();
    void updateEnabledState();
    void onChangeFundamentalType();

    void showNoiseParam(int group) override;
    void showSineWaveParam(int group) override;
    void showGradientParam(int group) override;

    // The rich-text description of a target id (empty for others).
    static QString targetDescription(int id);
    // The id must lie in 0 to kModifierTargetCount - 1, as the array is indexed without a range
    // check. A negative id such as -1 would turn into a huge index through the cast.
    QTreeWidgetItem* targetItem(int id) const { return m_items[static_cast<std::size_t>(id)]; }
    void onUncheckAll();

    // Form controls.
    QLabel* m_uncheckAll = nullptr;
    QTreeWidget* m_noiseTarget = nullptr;
    QLabel* m_breadCrumbLabel = nullptr;
    QStackedWidget* m_stackedWidget = nullptr;
    QWidget* m_noisePage = nullptr;
    QWidget* m_sinePage = nullptr;
    QWidget* m_gradientPage = nullptr;
    QWidget* m_normalizationPage = nullptr;
    QWidget* m_summaryPage = nullptr;
    NumericEditWidget* m_editSpinNoiseFrequency = nullptr;
    NumericEditWidget* m_editSpinNoiseAmplitude = nullptr;
    NumericEditWidget* m_editSpinNumHarmonics = nullptr;
    NumericEditWidget* m_editSpinLacunarity = nullptr;
    NumericEditWidget* m_editSpinAmplitudeDBDelta = nullptr;
    NumericEditWidget* m_editSpinSineFrequency = nullptr;
    NumericEditWidget* m_editSpinSineAmplitude = nullptr;
    QComboBox* m_gradientTypeCombo = nullptr;
    QCheckBox* m_returnToStart = nullptr;
    QRadioButton* m_linButton = nullptr;
    QRadioButton* m_logButton = nullptr;
    QLabel* m_fromLabel = nullptr;
    QLabel* m_toLabel = nullptr;
    NumericEditWidget* m_editSpinScaleMin = nullptr;
    NumericEditWidget* m_editSpinScaleMax = nullptr;
    QToolButton* m_swapFromToButtonWin = nullptr;
    QPushButton* m_swapFromToButtonMac = nullptr;
    QLabel* m_numStepsLabel = nullptr;
    NumericEditWidget* m_editSpinNumSteps = nullptr;
    QLabel* m_stepSizeLabel = nullptr;
    NumericEditWidget* m_editSpinStepSize = nullptr;
    QLabel* m_effectiveRangeLabelPrefix = nullptr;
    QLabel* m_effectiveRangeLabel = nullptr;
    QRadioButton* m_normalizeBeforeFilterButton = nullptr;
    QRadioButton* m_normalizeAfterFilterButton = nullptr;
    QRadioButton* m_dontNormalizeButton = nullptr;
    QButtonGroup* m_normalizationButtonGroup = nullptr;
    QLabel* m_targetMagnitudeLabel = nullptr;
    NumericEditWidget* m_targetMagnitude = nullptr;
    QCheckBox* m_compressDynamicRange = nullptr;
    NumericEditWidget* m_normalizationInterval = nullptr;

signals:
    // Carries no arguments, so a receiver that needs the new values has to read them from the
    // profile.
    void hasChanged();

private:
    void buildForm();
    void buildTargetTree();
    QWidget* pageOfTarget(int id) const;
    void onCurrentModifierTargetChanged(QTreeWidgetItem* item);
    void onItemChanged(QTreeWidgetItem* item);
    void onChangeNumOvertones();
    void onChangeCurrentNoiseValues();
    void onChangeCurrentSineWaveValues();
    void onChangeGradientType(int index);
    void onChangeCurrentGradientValues();
    void onChangeCurrentGradientValues2(int changedField);
    void onChangeScale();
    void onSwapFromTo();
    void onChangeCompressDynamicRange();
    void onChangeNormalizationType();
    void showGradientValues(const Options::GradientParam& gradient);
    void updateEffectiveRange(const Options::GradientParam& gradient);
    void updateStepControls();
    void loadNormalization();
    Options::GradientParam* selectedGradient();
    void changed();

    Options::ToneGeneratorOptions* m_record;
    // Indexed by target id. The braces set each slot to null, so targetItem returns null for an id
    // whose item has not been created yet.
    std::array<QTreeWidgetItem*, Options::kModifierTargetCount> m_items{};
    bool m_loading = false;
};
