/*
 * Puts the sound generator window together and keeps three things in step: the widgets, the option
 * record it shares with the engine, and the list of saved profiles. An edit travels from a page's
 * signal to a handler here, which as a rule saves the widgets into the record and then has the
 * engine update its player. A profile travels the other way: it is applied to the record, and
 * loadData() then fills the widgets from it while m_loading holds the change handlers back. The
 * list is edited through manager and has to be assigned back to globalToneGeneratorProfiles()
 * after a change. The action button either renders into a new session or starts and stops a live
 * run.
 */
#include "tonegen/window/ToneGeneratorDialogBase.h"

#include "engine/control/facade/AppEngine.h"
#include "engine/control/commands/SessionEditor.h"
#include "engine/control/session/FileSession.h"
#include "engine/store/storage/FileManager.h"
#include "foundation/Log.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/RulerData.h"
#include "options/SliderData.h"
#include "tonegen/window/ToneGeneratorFundamental.h"
#include "tonegen/window/ToneGeneratorHost.h"
#include "tonegen/window/ToneGeneratorModulation.h"
#include "tonegen/window/ToneGeneratorProfiles.h"
#include "tonegen/window/ToneGeneratorResonances.h"
#include "tonegen/window/ToneGeneratorSettings.h"
#include "views/FormantPathTimeline.h"
#include "widgets/CursorManager.h"
#include "widgets/CustomTabWidget.h"
#include "widgets/NumericEdit.h"
#include "widgets/Prompter.h"
#include "widgets/TopLevelDialogStack.h"
#include "widgets/UiUtilities.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDebug>
#include <QEnterEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
// Not an owner: the constructor sets it and the destructor clears it, because the window deletes
// itself on closing.
ToneGeneratorDialogBase* theOpenWindow = nullptr;
// Numbers the debug lines of onHasChanged(), so that repeated updates can be told apart in the
// log.
int hasChangedCount = 0;

// The engine is looked up at each use and not stored, but m_record does point to the engine's
// options, so the constructor needs an engine to exist.
AppEngine* windowEngine()
{
    return AppEngine::global();
}
} // namespace

// Null until install() is called. The code here tests for that and then goes without the icon, the
// tool bar actions or the help page.
ToneGeneratorHost* toneGeneratorHostInstance = nullptr;

ToneGeneratorHost* ToneGeneratorHost::current()
{
    return toneGeneratorHostInstance;
}

// Stores the pointer without taking ownership. The host has to live as long as it is installed;
// installing null takes it out again.
void ToneGeneratorHost::install(ToneGeneratorHost* host)
{
    toneGeneratorHostInstance = host;
}

ToneGeneratorDialogBase* ToneGeneratorDialogBase::openWindow()
{
    return theOpenWindow;
}

// The order matters: the form must exist before the combo, tabs and tool bar are filled, and the
// stored values go in before the signals are connected, so that filling the window does not count
// as an edit.
ToneGeneratorDialogBase::ToneGeneratorDialogBase(QWidget* parent)
    : QDialog(parent)
    , SchemaEditorBase(globalToneGeneratorProfiles(), false)
    , m_record(&windowEngine()->toneGeneratorOptions())
{
    // These pages get the same record pointer, so they all work on one profile and not on copies.
    m_fundamental = new ToneGeneratorFundamental(this, m_record);
    m_modulation = new ToneGeneratorModulation(this, m_record);
    m_resonances = new ToneGeneratorResonances(this, m_record);
    m_settings = new ToneGeneratorSettings(nullptr);

    theOpenWindow = this;
    if (ToneGeneratorHost* host = ToneGeneratorHost::current())
        if (QAction* action = host->commandAction(Commands::ViewSoundgenerator))
            setWindowIcon(action->icon());
    // The test avoids a second entry for the same window. The destructor takes the entry out.
    if (!TopLevelDialogStack::dialogs().contains(this))
        TopLevelDialogStack::add(this);

    buildForm();
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    // Closing destroys the object, so it has to be created with new, and a pointer kept elsewhere
    // is dead after the close; openWindow() tells whether the window still exists.
    setAttribute(Qt::WA_DeleteOnClose);
    wrapToolTipsAsRichText(this);
    m_helpButtonMac->hide();

    // Both belong to the base class and have to be set before showProfileListHeader(), which fills
    // the combo through the base.
    combo = schemeListCombo;
    manager = globalToneGeneratorProfiles();
    showProfileListHeader();
    buildProfileMenu();

    // The cast cuts off a fraction, so 2.5 seconds would start as 2. loadData() below puts in the
    // record's own value, and the change signal is not connected yet, so the cut value never
    // reaches the record.
    m_duration->setIntRange(0, 60, static_cast<int>(m_record->duration), NumericEditUnit::Seconds);
    AppEngine* engine = windowEngine();
    Options::BrisantoGraphOptions& options = engine->options();
    m_enableTransparency->setChecked(options.enableSoundGeneratorTransparency);
    m_transparencySlider->setValue(options.soundGeneratorTransparency);
    // The stored transparency holds from the start, not only after the next change.
    setWindowOpacity(options.enableSoundGeneratorTransparency ? (100 - options.soundGeneratorTransparency) / 100.0
                                                              : 1.0);

    // The destructor stores the current tab by its index, so changing this order changes what a
    // stored index stands for. The doubled ampersand shows as a single one, since Qt takes a lone
    // one as a shortcut mark.
    m_tabWidget->addTab(m_fundamental, tr("Fundamental && Overtones"));
    m_tabWidget->addTab(m_modulation, tr("Modulation"));
    m_tabWidget->addTab(m_resonances, tr("Resonances"));
    m_tabWidget->addTab(m_settings, QString());
    buildToolBar();
    loadData();

    // The restored size is replaced at once by the smallest one that fits, so what lasts of the
    // stored geometry is the position.
    restoreDialogGeometry(this);
    resize(minimumSizeHint());
    show();

    // setChecked() does not emit clicked, so the button text has to be brought up to date by hand.
    m_enableLivePlayback->setChecked(options.startPlaybackOnGenerate);
    updateGenerateButton();
    connect(m_helpButtonWin, &QPushButton::clicked, this, &ToneGeneratorDialogBase::onHelp);
    connect(m_enableLivePlayback, &QCheckBox::clicked, this, &ToneGeneratorDialogBase::onLivePlaybackClicked);
    connect(m_generateButton, &QPushButton::clicked, this, &ToneGeneratorDialogBase::onGenerate);
    // Triggered comes from the user and not from setChecked(), so mirroring the state into the
    // action does not come back here.
    connect(m_fundamental->resonancesAppliedAction(), &QAction::triggered, this,
            &ToneGeneratorDialogBase::onResonancesAppliedTriggered);
    connect(m_resonances->m_applyFormantFilter, &QCheckBox::toggled, this,
            &ToneGeneratorDialogBase::onChangeApplyFormants);
    connect(m_enableTransparency, &QCheckBox::toggled, this, &ToneGeneratorDialogBase::onTransparencyToggled);
    connect(m_transparencySlider, &QSlider::valueChanged, this, &ToneGeneratorDialogBase::onTransparencyChanged);
    connect(m_duration, &NumericEditWidget::valueChanged, this, &ToneGeneratorDialogBase::onDurationChanged);
    connect(m_fundamental, &ToneGeneratorFundamental::hasChangedLayout, this, &ToneGeneratorDialogBase::onLayoutChanged);
    connect(m_fundamental, &ToneGeneratorFundamental::hasChanged, this, &ToneGeneratorDialogBase::onHasChanged);
    connect(m_fundamental, &ToneGeneratorFundamental::hasChangedFundamentalFrequency, this,
            &ToneGeneratorDialogBase::onFundamentalFrequencyChanged);
    connect(m_fundamental, &ToneGeneratorFundamental::hasChangedHarmonics, this,
            &ToneGeneratorDialogBase::onHarmonicsChanged);
    // Goes straight from page to page: the dialog neither saves nor updates the player on this
    // signal.
    connect(m_fundamental, &ToneGeneratorFundamental::hasChangedFundamentalType, m_modulation,
            &ToneGeneratorModulation::onChangeFundamentalType);
    connect(m_modulation, &ToneGeneratorModulation::hasChanged, this, &ToneGeneratorDialogBase::onHasChanged);
    connect(m_resonances, &ToneGeneratorResonances::hasChangedLayout, this, &ToneGeneratorDialogBase::onLayoutChanged);
    connect(m_resonances, &ToneGeneratorResonances::hasChanged, this, &ToneGeneratorDialogBase::onHasChanged);
    // Runs once per accepted press of the action button; onGenerate() ignores presses while it is
    // active.
    m_guardTimer.setInterval(300);
    m_guardTimer.setSingleShot(true);
}

// The tab index has to be read before the tab widget goes. Deleting that widget here, and not
// leaving it to the base destructor, means the pages are destroyed while the dialog's own members
// still exist.
ToneGeneratorDialogBase::~ToneGeneratorDialogBase()
{
    if (AppEngine* engine = windowEngine())
        engine->options().activeToneGeneratorTab = m_tabWidget->currentIndex();
    // Compared first, so that a window registered later would not lose its entry when this one
    // goes.
    if (theOpenWindow == this)
        theOpenWindow = nullptr;
    TopLevelDialogStack::remove(this);
    if (QWidget* parent = parentWidget())
        parent->setFocus();
    // The settings page has no parent while it is a tab; the tab widget deletes it with the rest.
    delete m_tabWidget;
    m_tabWidget = nullptr;
}

// Creates the widgets and layouts only. It connects nothing and loads no values; the constructor
// does that afterwards, in the order it needs.
void ToneGeneratorDialogBase::buildForm()
{
    setObjectName(QStringLiteral("ToneGeneratorDialogBase"));
    setWindowTitle(tr("Generate Sound"));
    auto* top = new QVBoxLayout(this);
    auto* upper = new QHBoxLayout();
    m_tabWidget = new CustomTabWidget(this);
    m_tabWidget->setObjectName(QStringLiteral("m_tabWidget"));
    // Spare width is shared 5 to 2 with the profile panel: of 700 pixels about 500 go to the tabs,
    // as far as the minimum sizes allow.
    upper->addWidget(m_tabWidget, 5);

    m_profileFrame = new QFrame(this);
    QSizePolicy framePolicy = m_profileFrame->sizePolicy();
    framePolicy.setHorizontalStretch(2);
    m_profileFrame->setSizePolicy(framePolicy);
    auto* panel = new QVBoxLayout(m_profileFrame);
    panel->setContentsMargins(0, 7, 4, 0);
    auto* comboRow = new QVBoxLayout();
    comboRow->setContentsMargins(1, 0, 1, 0);
    comboRow->addWidget(new QLabel(tr("Profile:"), m_profileFrame));
    schemeListCombo = new FontStyleComboBox(m_profileFrame);
    schemeListCombo->setObjectName(QStringLiteral("schemeListCombo"));
    schemeListCombo->setToolTip(tr("Load a predefined or saved settings profile."));
    // With this policy the combo does not grow with its longest entry, so a long profile name
    // cannot widen the window. The minimum width is measured from the translated header plus four
    // wide letters, which leaves room for the arrow.
    schemeListCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    schemeListCombo->setMinimumWidth(
        schemeListCombo->fontMetrics().horizontalAdvance(tr("Saved Profiles") + QStringLiteral("WWWW")));
    comboRow->addWidget(schemeListCombo);
    panel->addLayout(comboRow);
    auto* manageRow = new QHBoxLayout();
    manageRow->setContentsMargins(0, 10, 0, 10);
    m_manageProfileButton = new QPushButton(tr("Manage Profile"), m_profileFrame);
    m_manageProfileButton->setToolTip(tr("Reload the last selected profile."));
    // Buttons in a dialog are auto-default unless told otherwise; without this, Return could open
    // the menu instead of generating.
    m_manageProfileButton->setAutoDefault(false);
    manageRow->addWidget(m_manageProfileButton);
    panel->addLayout(manageRow);
    auto* transparency = new QVBoxLayout();
    transparency->setContentsMargins(1, 0, 1, 0);
    m_enableTransparency = new QCheckBox(tr("Transparency:"), m_profileFrame);
    m_enableTransparency->setToolTip(
        tr("If checked, the Sound Generator will be transparent so that the content behind it can be seen."));
    m_transparencySlider = new QSlider(Qt::Horizontal, m_profileFrame);
    m_transparencySlider->setToolTip(tr("Set the amount of transparency for the Sound Generator."));
    // The upper end of 65 keeps the window visible: the opacity never falls below (100 - 65) / 100
    // = 0.35 through this slider.
    m_transparencySlider->setRange(0, 65);
    transparency->addWidget(m_enableTransparency);
    transparency->addWidget(m_transparencySlider);
    panel->addLayout(transparency);
    panel->addStretch();
    // Stays empty until buildToolBar() adds the tool bar behind the stretch, which pushes it to
    // the right edge.
    m_toolbarRow = new QHBoxLayout();
    m_toolbarRow->setContentsMargins(0, 0, 10, 0);
    m_toolbarRow->setSpacing(0);
    m_toolbarRow->addStretch();
    panel->addLayout(m_toolbarRow);
    upper->addWidget(m_profileFrame, 2);
    top->addLayout(upper, 1);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(4);
    buttons->setContentsMargins(0, 8, 10, 0);
    buttons->addWidget(new QLabel(tr("Duration:"), this));
    m_duration = new NumericEditWidget(this);
    m_duration->setObjectName(QStringLiteral("m_duration"));
    m_duration->setToolTip(tr("Specify the duration of the generated sound."));
    buttons->addWidget(m_duration);
    buttons->addStretch();
    m_enableLivePlayback = new QCheckBox(tr("live playback"), this);
    m_enableLivePlayback->setToolTip(tr("If checked, start playback immediately after the sound has been generated."));
    buttons->addWidget(m_enableLivePlayback);
    m_generateButton = new QPushButton(tr("Generate"), this);
    m_generateButton->setObjectName(QStringLiteral("m_generateButton"));
    m_generateButton->setToolTip(
        tr("Generate the sound with the selected parameters and append it to the current recording."));
    m_generateButton->setFocusPolicy(Qt::StrongFocus);
    m_generateButton->setDefault(true);
    buttons->addWidget(m_generateButton);
    m_helpButtonWin = new QPushButton(tr("Help"), this);
    m_helpButtonWin->setToolTip(tr("Open the online help for the Sound Generator."));
    m_helpButtonWin->setAutoDefault(false);
    buttons->addWidget(m_helpButtonWin);
    m_helpButtonMac = new QPushButton(QStringLiteral("..."), this);
    buttons->addWidget(m_helpButtonMac);
    top->addLayout(buttons);
    // The layout holds two items by now, the upper part at 0 and the buttons at 1, so index 2 puts
    // the 10 pixels below the button row.
    top->insertSpacing(2, 10);

    // Each call places its second widget after its first, so the chain has to be set up from front
    // to back.
    setTabOrder(m_tabWidget, schemeListCombo);
    setTabOrder(schemeListCombo, m_manageProfileButton);
    setTabOrder(m_manageProfileButton, m_enableTransparency);
    setTabOrder(m_enableTransparency, m_transparencySlider);
    setTabOrder(m_transparencySlider, m_duration);
    setTabOrder(m_duration, m_enableLivePlayback);
    setTabOrder(m_enableLivePlayback, m_generateButton);
    setTabOrder(m_generateButton, m_helpButtonWin);
}

// Shows the host's own QAction objects, so the buttons follow the enabled state and icons those
// actions have elsewhere. Without a host the bar stays empty and uses 16 pixel icons. Needs
// m_toolbarRow from buildForm().
void ToneGeneratorDialogBase::buildToolBar()
{
    ToneGeneratorHost* host = ToneGeneratorHost::current();
    // Created without a parent; adding it to the row below makes it a plain child of the profile
    // frame, which then owns it.
    m_toolBarHost = new QMainWindow(nullptr);
    m_toolBarHost->setContextMenuPolicy(Qt::NoContextMenu);
    auto* bar = new QToolBar(m_toolBarHost);
    bar->setMovable(false);
    const int edge = host ? host->toolbarIconSize() : 16;
    bar->setIconSize(QSize(edge, edge));
    if (host)
        for (Commands::Id id :
             {Commands::MarkerPrevious, Commands::MarkerNext, Commands::ToolsPlay, Commands::ToolsStopanalyzer})
            if (QAction* action = host->commandAction(id))
                bar->addAction(action);
    bar->setStyleSheet(QStringLiteral(
        "QToolBar { border: 0px solid black; margin: 0; padding: 0; }  QToolButton { margin: 0; padding: 0; }"));
    bar->setContentsMargins(0, 0, 0, 0);
    m_toolBarHost->addToolBar(bar);
    m_toolBarHost->setContentsMargins(0, 0, 0, 0);
    // Has to come after the actions, icon size and style sheet, since each of them changes the
    // size hint.
    m_toolBarHost->setFixedSize(bar->sizeHint());
    m_toolbarRow->addWidget(m_toolBarHost);
}

void ToneGeneratorDialogBase::buildProfileMenu()
{
    m_profileMenu = new QMenu(this);
    m_reloadAction = m_profileMenu->addAction(tr("Reload"));
    m_saveAction = m_profileMenu->addAction(tr("Save"));
    m_renameCopyAction = m_profileMenu->addAction(tr("Rename / Copy"));
    m_deleteAction = m_profileMenu->addAction(tr("Delete"));
    m_readOnlyAction = m_profileMenu->addAction(tr("Is read-only"));
    m_readOnlyAction->setCheckable(true);
    m_importExportAction = m_profileMenu->addAction(tr("Import / Export..."));
    // The base class works on the same three actions through its own pointers; the menu remains
    // their owner.
    saveAction = m_saveAction;
    deleteAction = m_deleteAction;
    readOnlyAction = m_readOnlyAction;
    connect(m_reloadAction, &QAction::triggered, this, &ToneGeneratorDialogBase::onReloadProfile);
    connect(m_saveAction, &QAction::triggered, this, &ToneGeneratorDialogBase::onSaveProfile);
    connect(m_renameCopyAction, &QAction::triggered, this, &ToneGeneratorDialogBase::onRenameCopyProfile);
    connect(m_deleteAction, &QAction::triggered, this, &ToneGeneratorDialogBase::onDeleteProfile);
    // Toggled also fires when code changes the check mark, so setting it without a signal blocker
    // runs setSchemaReadOnly() on the current profile.
    connect(m_readOnlyAction, &QAction::toggled, this, &ToneGeneratorDialogBase::onReadOnlyToggled);
    connect(m_importExportAction, &QAction::triggered, this, &ToneGeneratorDialogBase::onManageProfiles);
    // Activated fires on a choice by the user and not on setCurrentIndex(), so going back to the
    // header row loads nothing.
    connect(schemeListCombo, &QComboBox::activated, this, [this] { onSchemaComboChanged(true); });
    m_manageProfileButton->setMenu(m_profileMenu);
    // These need a profile to act on. Save and Import / Export stay usable from the start, as they
    // work without one.
    for (QAction* action : {m_reloadAction, m_renameCopyAction, m_deleteAction, m_readOnlyAction})
        action->setEnabled(false);
}

// Copies the record into the widgets. While m_loading is set, saveData() and the page change
// handlers return early; otherwise the first page's signals would save the other pages' old
// contents over the record.
void ToneGeneratorDialogBase::loadData()
{
    m_loading = true;
    m_fundamental->loadData();
    m_modulation->loadData();
    m_resonances->loadData();
    m_settings->loadData();
    {
        // onDurationChanged() writes to the record without looking at m_loading, so its signal has
        // to be blocked separately.
        const QSignalBlocker blocker(m_duration);
        m_duration->setValueQuietly(m_record->duration);
    }
    m_loading = false;
}

// Collects the values of all pages and the duration into the engine's record in place. A call
// during loadData() is ignored, since the widgets are then only partly filled.
void ToneGeneratorDialogBase::saveData()
{
    if (m_loading)
        return;
    m_fundamental->saveData();
    m_modulation->saveData();
    m_resonances->saveData();
    m_settings->saveData();
    m_record->duration = m_duration->value();
}

// This shrinks the window as well as growing it, so a size set by the user lasts only until the
// next layout change.
void ToneGeneratorDialogBase::fitToContents()
{
    resize(minimumSizeHint());
}

// Sets the text and default state from two flags: "Generate" without live playback, otherwise
// "Start", or "Stop" while m_livePlaying. "Stop" is not the default button, so Return in another
// field does not end a running session. Call it after a change to either flag.
void ToneGeneratorDialogBase::updateGenerateButton()
{
    if (m_enableLivePlayback->isChecked()) {
        m_generateButton->setAutoDefault(!m_livePlaying);
        m_generateButton->setDefault(!m_livePlaying);
        m_generateButton->setText(m_livePlaying ? tr("Stop") : tr("Start"));
    } else {
        m_generateButton->setText(tr("Generate"));
        m_generateButton->setAutoDefault(true);
        m_generateButton->setDefault(true);
    }
    // Sliders per note belong to an inserted sound, so the choice is locked while live playback is
    // selected.
    m_fundamental->m_addSliders->setEnabled(!m_enableLivePlayback->isChecked());
}

void ToneGeneratorDialogBase::onLivePlaybackClicked()
{
    if (AppEngine* engine = windowEngine())
        engine->options().startPlaybackOnGenerate = m_enableLivePlayback->isChecked();
    updateGenerateButton();
}

// Has three ways through: stop a live run, start one, or render the tone into a new session and
// play it.
void ToneGeneratorDialogBase::onGenerate()
{
    // Drops a second press within 300 ms without restarting the timer: after a press at 0 ms, one
    // at 200 ms is ignored and one at 350 ms counts.
    if (m_guardTimer.isActive())
        return;
    m_guardTimer.start();
    m_generateButton->setFocus();
    AppEngine* engine = windowEngine();
    if (!engine)
        return;
    if (m_enableLivePlayback->isChecked()) {
        if (m_livePlaying) {
            engine->stopAll(true);
            m_livePlaying = false;
            updateGenerateButton();
            return;
        }
        saveData();
        engine->toggleRecording(false);
        // toggleRecording() gives its result through onRecordingStatusChanged(), which must have
        // run by now. The local copy is needed because the stopAll() below can reset m_recording
        // before the message is chosen.
        const bool recording = m_recording;
        // The generator is switched on only when recording runs; if recording failed, the engine
        // is not asked at all.
        const bool sounding = recording && engine->setToneGeneratorMode(2);
        if (!sounding) {
            // Stay on "Start": nothing plays live, and a recording started for it is ended.
            if (recording)
                engine->stopAll(true);
            logError(recording ? "Generate Sound: the engine refused to play the tone generator live"
                               : "Generate Sound: recording did not start");
            // An output that could not be opened has been named to the user already.
            if (!recording || !engine->toneGeneratorOutputFailed())
                prompter().warning(this, tr("Generate Sound"),
                                   recording ? tr("The sound generator could not be started.")
                                             : tr("Recording could not be started."));
            m_livePlaying = false;
            updateGenerateButton();
            return;
        }
        // Set only once both recording and generator run, so the button never says "Stop" for a
        // start that failed.
        m_livePlaying = true;
        updateGenerateButton();
        return;
    }

    // The insert path saves first and then stops whatever is playing or recording before it asks
    // for a new session.
    saveData();
    engine->stopAll(true);
    // The new recording has the format the Recording settings give new recordings; the tone is
    // rendered at its rate.
    if (FileSession* session = engine->newFileSession()) {
        // Lets events waiting for the new session run. Handlers may change widgets or the record
        // meanwhile, so the values are saved once more before the sound is rendered from them.
        QCoreApplication::processEvents();
        saveData();
        FileManagerCommands::SessionEditor editor(session->editingSession());
        // Redo steps are dropped before the insert, because they would no longer fit the changed
        // content.
        editor.discardRedoCommands();
        if (FileManager* files = session->fileManager())
            files->syncFiles(false, true);
        // Each step depends on the one before: no insert without the temporary file, and no
        // playback unless the insert succeeded.
        if (session->prepareRecordingTempFile()) {
            session->updateViews();
            if (editor.insertGeneratedSound(true))
                engine->startPlayback(0);
        }
    }
    m_generateButton->clearFocus();
}

// The end of a recording also ends live mode, however it was stopped, so the button returns to
// "Start". A beginning sets only m_recording, because recording alone does not mean that the
// generator is sounding; onGenerate() decides that.
void ToneGeneratorDialogBase::onRecordingStatusChanged(bool recording)
{
    m_recording = recording;
    if (!recording) {
        m_livePlaying = false;
        updateGenerateButton();
    }
}

// The record is written first, so that the new length is already there when the timeline
// refreshes; onHasChanged() would save it only afterwards.
void ToneGeneratorDialogBase::onDurationChanged()
{
    m_record->duration = m_duration->value();
    m_resonances->m_formantPathTimeline->refresh();
    onHasChanged();
}

// Opacity is the rest to 100: a stored transparency of 30 gives 0.7. Switching off gives 1.0 and
// leaves the stored amount for the next time.
void ToneGeneratorDialogBase::onTransparencyToggled(bool checked)
{
    Options::BrisantoGraphOptions& options = windowEngine()->options();
    options.enableSoundGeneratorTransparency = checked;
    setWindowOpacity(checked ? (100 - options.soundGeneratorTransparency) / 100.0 : 1.0);
}

// The amount is stored even while transparency is off, but the window changes only while it is on.
void ToneGeneratorDialogBase::onTransparencyChanged(int value)
{
    Options::BrisantoGraphOptions& options = windowEngine()->options();
    options.soundGeneratorTransparency = value;
    if (options.enableSoundGeneratorTransparency)
        setWindowOpacity((100 - value) / 100.0);
}

// The common path for an edit. Saving comes first, since the player update works from the record
// and not from the widgets.
void ToneGeneratorDialogBase::onHasChanged()
{
    if (m_loading)
        return;
    qDebug() << "ToneGeneratorDialogBase::onHasChanged" << ++hasChangedCount;
    saveData();
    m_modulation->updateEnabledState();
    windowEngine()->updateToneGeneratorPlayer(false, false);
}

// Kept apart from onHasChanged() because the player is told of a new fundamental through the first
// argument, which is false in the other handlers.
void ToneGeneratorDialogBase::onFundamentalFrequencyChanged()
{
    if (m_loading)
        return;
    saveData();
    windowEngine()->updateToneGeneratorPlayer(true, false);
}

// Does not call saveData(), so the page must have written its harmonics to the record before it
// emits the signal.
void ToneGeneratorDialogBase::onHarmonicsChanged()
{
    if (m_loading)
        return;
    windowEngine()->updateToneGeneratorPlayer(false, false);
}

// Waits for the next pass of the event loop, when the layout has taken in widgets just shown or
// hidden. With this as context, the call is dropped if the window is gone by then.
void ToneGeneratorDialogBase::onLayoutChanged()
{
    QTimer::singleShot(0, this, [this] { fitToContents(); });
}

// Keeps the record, the check box and the menu action on one state. Switching off also empties
// both ruler sets of the current session and announces it; switching on leaves them alone.
void ToneGeneratorDialogBase::onChangeApplyFormants(bool checked)
{
    qDebug() << "ToneGeneratorDialogBase::onChangeApplyFormants" << "isChecked:" << checked;
    m_record->applyFormantFilter = checked;
    {
        QAction* applied = m_fundamental->resonancesAppliedAction();
        const QSignalBlocker blocker(applied);
        applied->setChecked(checked);
    }
    onHasChanged();
    AppEngine* engine = windowEngine();
    if (!checked && engine->hasActiveFileSession()) {
        SliderData& sliders = engine->currentFileSession()->sliderData();
        sliders.rulers.clear(true);
        sliders.amplitudeRulers.clear(true);
        engine->notifyToneGeneratorChanged(m_resonances, false);
    }
}

// The box is set with its signal blocked and the handler is then called directly. Without the
// blocker a changed box would run onChangeApplyFormants() twice and update the player twice.
void ToneGeneratorDialogBase::onResonancesAppliedTriggered(bool checked)
{
    {
        const QSignalBlocker blocker(m_resonances->m_applyFormantFilter);
        m_resonances->m_applyFormantFilter->setChecked(checked);
    }
    onChangeApplyFormants(checked);
}

void ToneGeneratorDialogBase::onHelp()
{
    if (ToneGeneratorHost* host = ToneGeneratorHost::current())
        host->openHelpPage(QStringLiteral("main_ui_soundgenerator.html"));
}

// Moves the window to the top of the dialog stack when it becomes active. The event still goes on
// to QDialog, which needs it too.
bool ToneGeneratorDialogBase::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        TopLevelDialogStack::bringToTop(this);
    return QDialog::event(event);
}

void ToneGeneratorDialogBase::enterEvent(QEnterEvent* event)
{
    CursorManager::setCursor(0);
    QDialog::enterEvent(event);
}

// Values and geometry are stored before the base accepts the close, because the window is deleted
// afterwards.
void ToneGeneratorDialogBase::closeEvent(QCloseEvent* event)
{
    saveData();
    saveDialogGeometry(this);
    QDialog::closeEvent(event);
}

void ToneGeneratorDialogBase::showEvent(QShowEvent* event)
{
    // The dialog base would centre the window over its parent; the stored position holds.
    QWidget::showEvent(event);
    QTimer::singleShot(0, this, [this] { fitToContents(); });
}

// ---- Profiles

void ToneGeneratorDialogBase::showProfileListHeader()
{
    // Has to be set before the combo is filled. Row 0 is then selected with signals blocked, which
    // shows the header in place of a profile name.
    headerText = tr("Saved Profiles").toStdWString();
    fillSchemaCombo(false);
    const QSignalBlocker blocker(schemeListCombo);
    schemeListCombo->setCurrentIndex(0);
}

// Called when a profile has been taken over. It also sets m_profileLoaded, by which
// onManageProfiles() decides whether to select a profile again.
void ToneGeneratorDialogBase::setReloadProfileName(const std::wstring& name)
{
    m_profileLoaded = true;
    m_reloadAction->setText(tr("Reload \"%1\"").arg(QString::fromStdWString(name)));
    m_reloadAction->setEnabled(true);
    m_renameCopyAction->setEnabled(true);
}

// Applies a profile to the record and then to the widgets. The user is asked only when both sides
// have resonances switched on: with them on in the profile alone they are loaded without a
// question, and with them off in the profile they are not loaded.
void ToneGeneratorDialogBase::showSchema(Options::ToneGeneratorOptions& profile)
{
    const std::wstring name = manager.currentName;
    bool loadResonances = profile.applyFormantFilter;
    if (m_record->applyFormantFilter && loadResonances) {
        QMessageBox box(QMessageBox::Question, tr("Generate Sound"),
                        tr("The profile \"%1\" contains resonances that will overwrite your current ones.")
                            .arg(QString::fromStdWString(name)),
                        QMessageBox::NoButton, this);
        box.setInformativeText(tr("What do you want to do?"));
        QPushButton* keep = box.addButton(tr("Keep current"), QMessageBox::RejectRole);
        QPushButton* load = box.addButton(tr("Load from profile"), QMessageBox::AcceptRole);
        QPushButton* cancel = box.addButton(QMessageBox::Cancel);
        prompter().runDialog(box);
        // Any result other than the two named buttons counts as cancel, including null.
        QAbstractButton* answer = box.clickedButton();
        qDebug() << "msgBox returned" << (answer ? answer->text() : QString());
        if (answer == keep) {
            loadResonances = false;
        } else if (answer == load) {
            loadResonances = true;
        } else {
            (void)cancel;
            qDebug() << "cancelled";
            // By now the manager and the combo already stand on the profile that was picked. Both
            // are reset, so that Reload or Delete cannot act on a profile that was never loaded.
            manager.currentName.clear();
            manager.currentSchema = nullptr;
            const QSignalBlocker blocker(schemeListCombo);
            schemeListCombo->setCurrentIndex(0);
            return;
        }
    }
    // Comes after the question, so a cancelled choice leaves the Reload entry with its earlier
    // name.
    setReloadProfileName(name);
    m_record->applyProfile(profile, loadResonances, true);
    loadData();
    if (loadResonances)
        windowEngine()->commitToneGeneratorOptions(m_resonances);
    QTimer::singleShot(0, this, [this] { fitToContents(); });
}

// Publishes the edited list. Without this a change would stay in this window's manager and be lost
// when onManageProfiles() reads the shared list again.
void ToneGeneratorDialogBase::DoSetModified()
{
    qDebug() << "ToneGeneratorDialogBase::DoSetModified";
    globalToneGeneratorProfiles() = manager;
}

// Goes through showSchema(), so the question about resonances can come up here too.
void ToneGeneratorDialogBase::onReloadProfile()
{
    if (Options::ToneGeneratorOptions* current = manager.currentSchema)
        showSchema(*current);
}

void ToneGeneratorDialogBase::onSaveProfile()
{
    // Brings the record up to the state on screen, since the profile is saved from the record.
    saveData();
    // The window offers no vowel-chart box: nothing here would act on it.
    saveSchema(*m_record, false, tr("Save current settings into a profile"));
    globalToneGeneratorProfiles() = manager;
}

// A result of 0 means there is nothing to publish.
void ToneGeneratorDialogBase::onRenameCopyProfile()
{
    if (renameOrCopySchema() != 0)
        DoSetModified();
}

void ToneGeneratorDialogBase::onDeleteProfile()
{
    // Checked here as well as through the menu's enabled state: read-only and default profiles are
    // refused even if the action is triggered.
    const Options::ToneGeneratorOptions* current = manager.currentSchema;
    if (!current || current->readOnly || current->isDefault)
        return;
    QWidget* parent = QApplication::activeWindow() ? QApplication::activeWindow() : this;
    if (!prompter().question(parent, QObject::tr("Confirm Deletion"),
                             QObject::tr("Delete '%1'?").arg(QString::fromStdWString(manager.currentName))))
        return;
    // The combo is refilled and the list published only if the manager really removed the profile.
    if (manager.deleteCurrentSchema(false)) {
        fillSchemaCombo(true);
        DoSetModified();
    }
}

void ToneGeneratorDialogBase::onReadOnlyToggled(bool checked)
{
    setSchemaReadOnly(checked);
}

void ToneGeneratorDialogBase::setSchemaReadOnly(bool readOnly)
{
    Options::ToneGeneratorOptions* current = manager.currentSchema;
    if (!current)
        return;
    // A default profile stays protected: clearing the mark gives false || true, so it remains
    // read-only and Delete stays disabled.
    current->readOnly = readOnly || current->isDefault;
    m_deleteAction->setEnabled(!current->readOnly);
    refreshPending = true;
    fillSchemaCombo(true);
    DoSetModified();
}

// The dialog works on the shared list, so manager is read again afterwards and the profile has to
// be found anew by name.
void ToneGeneratorDialogBase::onManageProfiles()
{
    // Copied, because manager is overwritten below while the name is still needed to select the
    // profile again.
    std::wstring name = m_profileLoaded ? manager.currentName : std::wstring();
    ToneGeneratorProfiles dialog(this, name);
    prompter().runDialog(dialog);
    manager = globalToneGeneratorProfiles();
    if (!dialog.selectedSchemaName.empty()) {
        m_profileLoaded = true;
        setReloadProfileName(dialog.selectedSchemaName);
        name = dialog.selectedSchemaName;
    }
    if (m_profileLoaded) {
        // Fails when the name is no longer in the list, for example after a deletion in the
        // dialog; the combo then goes back to its header.
        m_profileLoaded = manager.selectSchema(name);
        if (m_profileLoaded)
            fillSchemaCombo(false);
        else
            showProfileListHeader();
    } else {
        showProfileListHeader();
    }
}
