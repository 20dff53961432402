/*
 * Declares a dialog that is also a profile editor and a listener for the recording state. The
 * pages share one option record by pointer, so saving writes straight into the engine's data and
 * no apply step follows. Controls and pages are raw pointers held by Qt's parent chain, and they
 * are dead once the window has closed. The flags at the end decide which signals count as edits
 * and what the action button does.
 */
#pragma once
// The modeless "Generate Sound" window: four tabs edit the engine's generator profile in place,
// the profile combo and menu pick, save, rename, copy, delete and protect profiles, and one
// action button either inserts the tone into the current recording ("Generate") or runs the
// generator live while the engine records ("Start" / "Stop"). At most one exists; it deletes
// itself when closed. GUI thread only.

#include "engine/control/facade/EngineListeners.h"
#include "options/ToneGeneratorOptions.h"
#include "widgets/FontStyleComboBox.h"
#include "widgets/SchemaEditorBase.h"

#include <QDialog>
#include <QTimer>

class CustomTabWidget;
class NumericEditWidget;
class QCheckBox;
class QFrame;
class QHBoxLayout;
class QMainWindow;
class QMenu;
class QPushButton;
class QSlider;
class QToolBar;
class ToneGeneratorFundamental;
class ToneGeneratorModulation;
class ToneGeneratorResonances;
class ToneGeneratorSettings;

// QDialog has to stay the first base, because Qt's meta-object compiler expects the QObject class
// there.
class ToneGeneratorDialogBase : public QDialog,
                                public SchemaEditorBase<Options::ToneGeneratorOptions, FontStyleComboBox,
                                                        ToneGeneratorSchemaManager>,
                                public RecordingStatusListener
{
    Q_OBJECT
public:
    // Builds, fills and shows the window over the engine's generator profile.
    explicit ToneGeneratorDialogBase(QWidget* parent);
    ~ToneGeneratorDialogBase() override;

    // The open window, or null.
    static ToneGeneratorDialogBase* openWindow();

    void loadData();
    void saveData();
    void updateGenerateButton();
    void fitToContents();

    void onRecordingStatusChanged(bool recording) override;
    void DoSetModified();
    void showSchema(Options::ToneGeneratorOptions& profile) override;
    // Left empty because showSchema() already refreshes the pages through loadData().
    void updateDialog() override {}
    void onSchemaItemAdded(int row, const std::wstring& name, const Options::ToneGeneratorOptions& record) override
    {
        (void)name;
        // The row's description is made from the record's contents; the name is not needed for it.
        setItemDescription(row, record);
    }
    void setReloadProfileName(const std::wstring& name);
    void showProfileListHeader();
    // True from a successful live start until it is stopped or the recording ends; recording
    // without the generator does not count.
    bool isLivePlaying() const { return m_livePlaying; }

    ToneGeneratorFundamental* fundamentalPage() const { return m_fundamental; }
    ToneGeneratorModulation* modulationPage() const { return m_modulation; }
    ToneGeneratorResonances* resonancesPage() const { return m_resonances; }
    ToneGeneratorSettings* settingsPage() const { return m_settings; }
    QAction* reloadAction() const { return m_reloadAction; }
    QAction* renameCopyAction() const { return m_renameCopyAction; }
    QAction* importExportAction() const { return m_importExportAction; }

    // Form controls.
    CustomTabWidget* m_tabWidget = nullptr;
    QFrame* m_profileFrame = nullptr;
    // The same object as the base class's combo, which the constructor sets from it.
    FontStyleComboBox* schemeListCombo = nullptr;
    QPushButton* m_manageProfileButton = nullptr;
    QCheckBox* m_enableTransparency = nullptr;
    QSlider* m_transparencySlider = nullptr;
    NumericEditWidget* m_duration = nullptr;
    QCheckBox* m_enableLivePlayback = nullptr;
    QPushButton* m_generateButton = nullptr;
    QPushButton* m_helpButtonWin = nullptr;
    QPushButton* m_helpButtonMac = nullptr;

public slots:
    void onGenerate();
    void onLivePlaybackClicked();
    void onDurationChanged();
    void onTransparencyToggled(bool checked);
    void onTransparencyChanged(int value);
    void onHasChanged();
    void onFundamentalFrequencyChanged();
    void onHarmonicsChanged();
    void onLayoutChanged();
    void onChangeApplyFormants(bool checked);
    void onResonancesAppliedTriggered(bool checked);
    void onHelp();
    void onReloadProfile();
    void onSaveProfile();
    void onRenameCopyProfile();
    void onDeleteProfile();
    void onReadOnlyToggled(bool checked);
    void onManageProfiles();

protected:
    bool event(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildForm();
    void buildToolBar();
    void buildProfileMenu();
    void setSchemaReadOnly(bool readOnly);

    // Not owned: it points to the engine's own options, which have to outlive the window.
    Options::ToneGeneratorOptions* m_record;
    ToneGeneratorFundamental* m_fundamental = nullptr;
    ToneGeneratorModulation* m_modulation = nullptr;
    ToneGeneratorResonances* m_resonances = nullptr;
    ToneGeneratorSettings* m_settings = nullptr;
    QHBoxLayout* m_toolbarRow = nullptr;
    QMainWindow* m_toolBarHost = nullptr;
    QMenu* m_profileMenu = nullptr;
    // The profile menu creates and owns these actions; save, delete and read-only are also handed
    // to the base class.
    QAction* m_reloadAction = nullptr;
    QAction* m_saveAction = nullptr;
    QAction* m_renameCopyAction = nullptr;
    QAction* m_deleteAction = nullptr;
    QAction* m_readOnlyAction = nullptr;
    QAction* m_importExportAction = nullptr;
    // Single shot of 300 ms that keeps a double click on the action button from starting and
    // stopping at once.
    QTimer m_guardTimer;
    // Set while loadData() fills the widgets, so that their signals are not taken for edits.
    bool m_loading = false;
    bool m_livePlaying = false;
    // Last state reported by the engine. onGenerate() reads it right after asking for a recording
    // to see whether one began.
    bool m_recording = false;
    // Tells whether a profile has been taken over, and so whether manager.currentName is worth
    // selecting again after the profiles dialog.
    bool m_profileLoaded = false;
};
