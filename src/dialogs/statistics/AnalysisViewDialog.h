// The "Statistics" panel: a check list and one page of settings per read-out (pitch, vibrato,
// harmonics, spectral peaks, EGG), the results as rich text, "Show markers only", Copy and
// Export. The panel computes nothing: it edits the read-outs' settings, asks the adapter for a
// new document after each change and tells it whether it is on screen. GUI thread only.
#pragma once

#include "engine/control/facade/EngineListeners.h"
#include "engine/control/readouts/AnalysisViewBase.h"
#include "options-gui/BrisantoGraphOptions.h"

#include <QDockWidget>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class AnalysisViewAdapter;
class AnalysisViewData;
class AnalysisViewHost;
class AnalysisViewListeners;
class CheckableItemList;
class ClickableLabel;
class ColorPanelButton2;
class DownArrowButton;
class NumericEditWidget;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QStackedWidget;
class QTextEdit;
class QToolButton;
class QVBoxLayout;
class RightArrowButton;

namespace Ui {

// The panel's form: the controls by the names the settings and tests use.
struct AnalysisViewDialog
{
    void setupUi(QWidget* panel);

    QVBoxLayout* m_mainLayout = nullptr;
    CheckableItemList* m_checkableItemList = nullptr;
    QHBoxLayout* horizontalLayout_7 = nullptr;
    DownArrowButton* m_hideControlsButton = nullptr;
    RightArrowButton* m_showControlsButton = nullptr;
    ClickableLabel* m_showControlsLabel = nullptr;
    QToolButton* m_backButton = nullptr;
    QToolButton* m_forwardButton = nullptr;
    QStackedWidget* m_stackedWidget = nullptr;
    QTextEdit* m_analysisOutput = nullptr;
    QHBoxLayout* horizontalLayout_5 = nullptr;
    QCheckBox* m_showSelectedMarkersOnly = nullptr;
    QToolButton* m_copyButton = nullptr;
    QToolButton* m_exportButton = nullptr;

    QWidget* m_pitchPage = nullptr;
    QCheckBox* m_enablePitchAnalysis = nullptr;
    QToolButton* m_pitchOptionsButton = nullptr;

    QWidget* m_vibratoPage = nullptr;
    QCheckBox* m_enableVibratoAnalysis = nullptr;
    QToolButton* m_vibratoOptionsButton = nullptr;
    QCheckBox* m_showVibratoRate = nullptr;
    ColorPanelButton2* m_vibratoColor = nullptr;
    QCheckBox* m_showVibratoExtent = nullptr;
    ColorPanelButton2* m_extentColor = nullptr;
    QToolButton* m_selectWholeSegment = nullptr;

    QWidget* m_harmonicsPage = nullptr;
    QCheckBox* m_enableHarmonics = nullptr;
    NumericEditWidget* m_maxNumHarmonics = nullptr;
    QToolButton* m_displayNoteNameButton_2 = nullptr;
    QToolButton* m_sharpAccidentalButton_2 = nullptr;
    QToolButton* m_displayFrequencyButton_2 = nullptr;
    QToolButton* m_displayIntensityButton_2 = nullptr;
    QToolButton* m_scientificNotationButton = nullptr;
    QToolButton* m_sortFrequencyButton_2 = nullptr;
    QToolButton* m_sortIntensityButton_2 = nullptr;

    QWidget* m_spectralPeaksPage = nullptr;
    QCheckBox* m_enableSpectralPeaks = nullptr;
    NumericEditWidget* m_maxNumPeaks = nullptr;
    NumericEditWidget* m_minIntensity = nullptr;
    QCheckBox* m_smoothedSpectrumCheckbox = nullptr;
    NumericEditWidget* m_smoothedCurveRadius = nullptr;
    QToolButton* m_displayNoteNameButton = nullptr;
    QToolButton* m_sharpAccidentalButton = nullptr;
    QToolButton* m_displayFrequencyButton = nullptr;
    QToolButton* m_displayIntensityButton = nullptr;
    QToolButton* m_planetaryTonesButton = nullptr;
    QToolButton* m_sortFrequencyButton = nullptr;
    QToolButton* m_sortIntensityButton = nullptr;

    QWidget* m_eggPage = nullptr;
    QCheckBox* m_enableEggAnalysis = nullptr;
    QToolButton* m_eggOptionsButton = nullptr;
    QCheckBox* m_showEggDetails = nullptr;
};

} // namespace Ui

class AnalysisViewDialog : public QWidget,
                           public AnalysisViewBase,
                           public CustomUIListener,
                           public Ui::AnalysisViewDialog,
                           public Options::OptionsChangeListener
{
    Q_OBJECT
public:
    // What the panel asks of the main window; each may be left empty.
    struct MainWindowCommands
    {
        std::function<void()> showVibratoSettings;
        std::function<void()> showExportDataDialog;
        std::function<void()> revealSelection;
    };

    // The host is not owned and outlives the panel; it makes the adapter on first use.
    AnalysisViewDialog(AnalysisViewHost* host, QWidget* parent = nullptr);
    ~AnalysisViewDialog() override;

    void setMainWindowCommands(MainWindowCommands commands) { mainWindow = std::move(commands); }

    // AnalysisViewBase
    bool isShowing() const override;
    void setAnalysisText(const QString& html) override;

    // CustomUIListener
    void customUIChanged() override;
    // Options::OptionsChangeListener
    void onOptionsChanged() override;
    void onOptionsChangeReserved() override;

    void setupPages();
    void selectPage(int index);
    void setControlsExpanded(bool expanded);
    void updateControls();
    void updateDisplayButtons();
    void updateSortButtons();
    void updateSmoothingRadius();
    void updatePageEnableBox(int index);
    bool updateVisibility();
    int currentPage() const;

    static constexpr int kPageCount = 5;
    std::array<std::uint32_t, kPageCount> typeBits{};
    std::array<QWidget*, kPageCount> pages{};
    std::array<QCheckBox*, kPageCount> enableBoxes{};

public slots:
    void initDialog();
    void onClickEnableVibratoAnalysis() {}
    void onClickVibratoOptions();
    void onClickDisplayVibratoOnLongTermView() {}
    void onClickShowVibratoRate();
    void onClickShowVibratoExtent();
    void onClickShowMeanPitchLine() {}
    void onClickedShowVibratoCycles() {}
    void onClickedSelectWholeSegment();
    void onClickedDisplayNotename();
    void onClickedDisplayFrequency();
    void onClickedDisplayIntensity();
    void onClickedShowPlanetaryTones();
    void onClickedScientificNotation();
    void onClickedSortByFrequency();
    void onClickedSortByIntensity();
    void onClickedBackButton();
    void onClickedForwardButton();
    void onClickedCopyButton();
    void onClickedExportButton();
    void onClickedShowMarkersOnly();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    Options::BrisantoGraphOptions& options() const;
    bool hasActiveFileSession() const;
    // The common request after a setting change: a new document while a file is open.
    void requestUpdateIfFileOpen();
    void requestUpdate();
    void onCheckListItemChanged(int index, bool checked);
    void onEnableBoxClicked();
    void onSmoothingClicked();
    void setItemChecked(int index, bool checked);
    void renderHarmonicNotationIcon();
    void delayedVibratoUpdate();

    AnalysisViewHost* host;
    AnalysisViewData* viewData;
    AnalysisViewAdapter* adapter;
    std::unique_ptr<AnalysisViewListeners> windowListeners;
    MainWindowCommands mainWindow;
    bool shown = false;
    bool visible = false;
    QString lastText;
};

// The dock that holds the panel, docked at the right by the main window.
class AnalysisViewFrame : public QDockWidget
{
    Q_OBJECT
public:
    AnalysisViewFrame(AnalysisViewHost* host, QWidget* parent = nullptr);
    bool updateVisibility() { return panel.updateVisibility(); }
    AnalysisViewDialog& dialog() { return panel; }

private:
    AnalysisViewDialog panel;
};
