#pragma once
// The "Vowel Chart" dock on the right of the main window: the vowel chart below a control panel
// whose combo lists the vowel sets (profiles of the "IPAChartTable" manager). Choosing a set makes
// it the engine's vowel set; the combo's last row "Edit Vowel Chart" switches the chart into the
// mode in which the vowel symbols can be dragged, and every drag is stored at once in the current
// set, or in a new copy of it when the set is read-only. The saved window state finds the dock by
// its object name. GUI thread only.

#include "engine/control/facade/EngineListeners.h"
#include "options/VowelChartData.h"
#include "widgets/FontStyleComboBox.h"
#include "widgets/SchemaEditorBase.h"

#include <QDockWidget>

class AppEngine;
class IPAChartView;
class QVBoxLayout;
class VowelChartHost;
class VowelChartPanel;

class IPAChartViewFrame : public QDockWidget,
                          public SchemaEditorBase<IPAChartData, FontStyleComboBox, IPAChartSchemaManager>,
                          public CustomUIListener
{
    Q_OBJECT
public:
    // engine, host and globalProfiles: not owned, outlive the dock. globalProfiles is the
    // program's vowel-set manager, which the dock copies and writes its changes back to.
    IPAChartViewFrame(QWidget* parent, AppEngine* engine, VowelChartHost* host, IPAChartSchemaManager* globalProfiles);
    ~IPAChartViewFrame() override;

    IPAChartView* view() const { return chartView; }
    VowelChartPanel* panel() const { return controlPanel; }

    // Leaves the vowel-editing mode when it is on, else enters it; the set's controls follow.
    void toggleEditMode();

    void fillSchemaCombo(bool notify) override;
    void updateDialog() override {}
    void showSchema(IPAChartData& record) override;
    void onSchemaItemAdded(int row, const std::wstring& name, const IPAChartData& record) override;
    void customUIChanged() override;

signals:
    void onChangeVisibility(bool isVisible);

public slots:
    void OnCbnSelchangeScheme();
    void OnBnClickedDeleteScheme();
    void OnBnClickedSaveScheme();
    void OnBnClickedReadOnly();
    void onModifiedVowelPositionByMouse();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // The manager copy goes back to the program and its current set to the engine.
    void publishCurrentSet();
    void relayoutContent();

    AppEngine* engine;
    IPAChartSchemaManager* global;
    QWidget* content = nullptr;
    QVBoxLayout* contentLayout = nullptr;
    IPAChartView* chartView = nullptr;
    VowelChartPanel* controlPanel = nullptr;
};
