#pragma once
// The "Resonances" tab of the "Generate Sound" window: whether the generated sound is filtered
// through resonances, the formant model, the resonance path on a timeline and the filters of the
// node being edited. Filter edits and node selection reach the engine at once; model and
// smoothness changes go through hasChanged and the window. GUI thread only.

#include "engine/control/facade/EngineListeners.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/ResonanceNode.h"

#include <QWidget>

#include <memory>

namespace Options {
class ToneGeneratorOptions;
}
class FilterParamEditor;
class FormantPathTimeline2;
class NumericEditWidget;
class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QTableWidget;
class QToolButton;
class SelectedPathNodeImage;

class ToneGeneratorResonances : public QWidget, public AppEngineListener, public Options::OptionsChangeListener
{
    Q_OBJECT
public:
    // record: the engine's generator profile; not owned, outlives the page.
    ToneGeneratorResonances(QWidget* parent, Options::ToneGeneratorOptions* record);
    ~ToneGeneratorResonances() override;

    void loadData();
    void saveData();

    void onToneGeneratorChanged(bool rebuild) override;
    void onOptionsChanged() override;

    FilterParamEditor* filterEditor() const { return m_filterEditor.get(); }
    const FilterSet& workingFilters() const { return m_filters; }
    QAction* matchSmoothedSpectrumAction() const { return m_matchAction; }
    QAction* loadDefaultResonancesAction() const { return m_defaultsAction; }
    QAction* resetBandwidthsAction() const { return m_resetBandwidthsAction; }
    QAction* resetGainsAction() const { return m_resetGainsAction; }

    // Form controls.
    QCheckBox* m_applyFormantFilter = nullptr;
    QToolButton* m_showVowelChartButtonWin = nullptr;
    QPushButton* m_showVowelChartButtonMac = nullptr;
    QLabel* m_selectedNodeLabel = nullptr;
    SelectedPathNodeImage* m_selectedNodeImage = nullptr;
    QLabel* m_selectedNodeTime = nullptr;
    QLabel* m_transitionSmoothnessLabel = nullptr;
    NumericEditWidget* m_editSpinTransitionSmoothness = nullptr;
    QToolButton* m_applyPitchTimeStepsWin = nullptr;
    QPushButton* m_applyPitchTimeStepsMac = nullptr;
    FormantPathTimeline2* m_formantPathTimeline = nullptr;
    QCheckBox* m_showSpectralEnvelope = nullptr;
    QPushButton* m_manageCurveButton = nullptr;
    QTableWidget* m_filterParamsTable = nullptr;

signals:
    void hasChangedLayout();
    void hasChanged();

public slots:
    void onLoadPitchSteps();
    void onShowResonanceCurve();
    void onMatchSmoothedSpectrum();
    void onChangeSelectedFormantPathNode();

private:
    void buildForm();
    void showFilters(const FilterSet& set);
    void showSelectedNode();
    void onChangeFormantValue();
    void onChangeFormantModel(int modelType);
    void onChangeSmoothnessValue(double value);
    void setTimelineToolTip();

    Options::ToneGeneratorOptions* m_record;
    FilterSet m_filters;
    std::unique_ptr<FilterParamEditor> m_filterEditor;
    QMenu* m_menu = nullptr;
    QAction* m_matchAction = nullptr;
    QAction* m_defaultsAction = nullptr;
    QAction* m_resetBandwidthsAction = nullptr;
    QAction* m_resetGainsAction = nullptr;
    bool m_loading = false;
};
