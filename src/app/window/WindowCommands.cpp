// The main window's commands with an update rule: each command's effect and rule, one
// specialisation per command (WindowCommands.h), and the window's handlers made from them. Each
// rule reads a flag, a bit or a count; the clipboard is asked only when it changes.

#include "app/window/WindowCommands.h"

#include "app/core/MainWindow.h"
#include "app/menus/EditFrames.h"
#include "app/window/ViewCommands.h"
#include "app/window/WindowCheckRules.h"
#include "app/window/WindowDocks.h"
#include "app/window/WindowStatusBar.h"
#include "dialogs/settings/OptionsSheet.h"
#include "dialogs/statistics/AnalysisViewDialog.h"
#include "dialogs/markers/MarkerView.h"
#include "dialogs/vowelchart/IPAChartView.h"
#include "dialogs/vowelchart/IPAChartViewFrame.h"
#include "engine/control/commands/SessionEditor.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/signal/dsp/FrameRange.h"
#include "engine/control/facade/UpdateLevels.h"
#include "engine/signal/ltas/LTASManager.h"
#include "engine/control/session/FileSession.h"
#include "engine/store/storage/FileManager.h"
#include "engine/store/storage/SoundClipboard.h"
#include "foundation/Log.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/CommandIds.h"
#include "options/EggVibratoSettings.h"
#include "options/SearchHistoryData.h"
#include "options/WindowLayout.h"
#include "render/MdiPaneManager.h"
#include "render/MdiParentWidget.h"
#include "tonegen/window/ToneGeneratorDialogBase.h"
#include "views/commands/TQViewBase.h"
#include "widgets/CursorManager.h"
#include "widgets/IconTiles.h"
#include "widgets/Prompter.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMutexLocker>

#include <algorithm>
#include <concepts>
#include <type_traits>

namespace WindowCommands {

using State = WindowCheckRules::State;

// The engine once it has its implementation.
AppEngine* engineWithImplementation()
{
    AppEngine* engine = AppEngine::global();
    return engine && engine->hasImplementation() ? engine : nullptr;
}

// The same, and not shutting down.
AppEngine* liveEngine()
{
    AppEngine* engine = engineWithImplementation();
    return engine && !engine->isShuttingDown() ? engine : nullptr;
}

// The session the editing commands act on.
FileSession* editedSession()
{
    AppEngine* engine = engineWithImplementation();
    if (!engine || !engine->hasActiveFileSession())
        return nullptr;
    return engine->currentFileSession();
}

// Whether the system clipboard holds sound, re-read only when the clipboard changes: asking the
// clipboard's owner on every update pass could block the window.
bool clipboardHoldsSound()
{
    static bool known = false;
    static bool holdsSound = false;
    if (!known) {
        known = true;
        if (QClipboard* clipboard = QGuiApplication::clipboard()) {
            QObject::connect(clipboard, &QClipboard::dataChanged, clipboard, []() {
                std::uint64_t cookie = 0;
                holdsSound = readClipboardCookie(cookie);
            });
            std::uint64_t cookie = 0;
            holdsSound = readClipboardCookie(cookie);
        }
    }
    return holdsSound;
}

bool canPaste()
{
    if (clipboardHoldsSound())
        return true;
    AppEngine* engine = AppEngine::running();
    if (!engine)
        return false;
    for (FileSession* session : engine->sessionList())
        if (session->copyCommand())
            return true;
    return false;
}

bool activeHasFrames()
{
    FileSession* session = AppEngine::runningActiveSession();
    return session && session->fileManager() && session->fileManager()->frameCount() > 0;
}

FrameRange ltasRange(FileSession* session)
{
    LTASManager& ltas = session->appEngine()->ltasManager();
    QMutexLocker lock(&ltas.jobMutex());
    const LTASJob* job = ltas.findJob(session->fileId(), 0, session->windowSerialNumber());
    return job && !job->removed ? job->range : FrameRange{0, 0};
}

IPAChartViewFrame* vowelChart(const MainWindow& window)
{
    return window.docks() ? window.docks()->vowelChartPanel() : nullptr;
}

// Applies a change of the shown marker kinds: the checks follow, the views are redrawn when
// markers appeared or all went, and every marker list hears of it.
void afterMarkerKindsChanged(MainWindow& window, AppEngine& engine, bool shownBefore)
{
    window.updateActions();
    if (engine.options().searchHistory().hasVisibleMarkerTypes() != shownBefore) {
        logMessage(QStringLiteral("Changed marker visibility"));
        engine.requestUpdate(EngineUpdateLevel::Layout, false);
    }
    engine.notifyMarkersChanged();
}

// The families of window commands.

// A dock panel shown or hidden; checked while it is visible.
template <auto Panel>
struct DockToggle
{
    static QDockWidget* dock(const MainWindow& w) { return w.docks() ? (w.docks()->*Panel)() : nullptr; }
    static void effect(MainWindow& w)
    {
        if (w.docks())
            WindowDocks::toggleDock(dock(w));
    }
    static bool checked(const MainWindow& w)
    {
        QDockWidget* panel = dock(w);
        return panel && panel->isVisible();
    }
};

// One marker kind (4 automatic, 2 point, 1 range) shown or hidden.
template <unsigned Bit>
struct MarkerKind
{
    static void effect(MainWindow& w)
    {
        AppEngine* engine = liveEngine();
        if (!engine)
            return;
        SearchHistoryData& history = engine->options().searchHistory();
        const bool shownBefore = history.hasVisibleMarkerTypes();
        history.setMarkerTypeBit(Bit, (history.types & Bit) == 0);
        afterMarkerKindsChanged(w, *engine, shownBefore);
    }
    static bool checked(const State& s) { return (s.markerTypes & Bit) != 0; }
};

// A vibrato curve switched; switching one off switches the other on, so that one stays shown.
template <bool Options::VibratoDisplaySettings::*Shown, void (Options::VibratoDisplaySettings::*setShown)(bool),
          void (Options::VibratoDisplaySettings::*setOther)(bool)>
struct VibratoCurve
{
    static void effect(MainWindow&)
    {
        AppEngine* engine = AppEngine::running();
        if (!engine)
            return;
        Options::VibratoDisplaySettings& vibrato = engine->options().vibratoDisplay;
        (vibrato.*setShown)(!(vibrato.*Shown));
        if (!(vibrato.*Shown))
            (vibrato.*setOther)(true);
        ViewCommands::ensureVibratoCurve(engine->options());
        engine->requestUpdate(EngineUpdateLevel::All, false);
    }
    static bool checked(const MainWindow&)
    {
        AppEngine* engine = AppEngine::running();
        return engine && engine->options().vibratoDisplay.*Shown;
    }
};

// Each command's behaviour, in command order. A row routed WinC needs effect and a check rule,
// WinE effect and an enable rule, WinU effect and its update (checked below).
#define QD_WINDOW_COMMAND(Name, ...)                                                                                   \
    template <>                                                                                                       \
    struct WindowCommand<Commands::Name> : __VA_ARGS__                                                                \
    {                                                                                                                 \
    }

template <>
struct WindowCommand<Commands::EditPaste>
{
    static void effect(MainWindow& w)
    {
        AppEngine* engine = engineWithImplementation();
        if (engine && editedSession()) {
            WaitCursorGuard wait;
            engine->pasteSelection();
        }
        w.updateActions();
    }
    static bool enabled(const MainWindow& w) { return w.startupComplete() && canPaste(); }
};

template <>
struct WindowCommand<Commands::EditClear>
{
    static void effect(MainWindow&)
    {
        if (FileSession* session = editedSession())
            FileManagerCommands::SessionEditor(session->editingSession()).deleteSelection();
    }
    static bool enabled(const MainWindow&)
    {
        FileSession* session = AppEngine::runningActiveSession();
        return session && !session->selection().isEmpty();
    }
};

template <>
struct WindowCommand<Commands::EditClearAll>
{
    static void effect(MainWindow&)
    {
        if (FileSession* session = editedSession())
            FileManagerCommands::SessionEditor(session->editingSession()).deleteAll();
    }
    static bool enabled(const MainWindow&) { return activeHasFrames(); }
};

// A stereo recording becomes two new mono recordings "<name>_L" and "<name>_R", written beside
// the recording's file when it has one.
template <>
struct WindowCommand<Commands::EditSplitStereo>
{
    static void effect(MainWindow& w)
    {
        AppEngine* engine = engineWithImplementation();
        FileSession* session = editedSession();
        if (!engine || !session || !session->fileManager() || session->fileManager()->channelCount() < 2)
            return;
        WaitCursorGuard wait;
        engine->stopAll(true);
        // From the recording's path (or name), never from a title with a window index.
        const QString name = QString::fromStdWString(session->fileName());
        const QStringList names = MainWindow::splitStereoNames(name);
        const bool besideFile = !session->fileManager()->path().empty();
        logPrintf(LogMessage, L"OnEditSplitStereo on: %s", session->fileName().c_str());

        // The selection, or the whole recording when nothing is selected.
        FileManagerCommands::SessionEditor(session->editingSession()).copySelection(true, false);
        const FrameRange shown = EditFrames::visibleFrames(*session);
        const int channelModes[2] = {2, 3};
        for (int i = 0; i < 2; ++i) {
            MainWindow::DocumentView view = w.openDocumentView(true, names[i], nullptr);
            if (!view)
                continue;
            FileManagerCommands::SessionEditor editor(view.session->editingSession());
            if (!editor.pasteFrom(session->editingSession(), channelModes[i]))
                continue;
            editor.paste();
            view.session->prepareForPlayback();
            EditFrames::showFrames(*view.session, shown);
            if (!besideFile)
                continue;
            // Written beside the recording; an existing file is replaced only when the user agrees.
            const QString path = QDir::cleanPath(names[i]);
            if (QFileInfo::exists(path) &&
                !prompter().question(&w, MainWindow::tr("Split Stereo"),
                                     MainWindow::tr("%1 already exists.\nDo you want to replace it?")
                                         .arg(QDir::toNativeSeparators(path))))
                continue;
            if (!view.session->saveAs(path.toStdWString(), nullptr, true))
                prompter().warning(&w, MainWindow::tr("Split Stereo"),
                                   MainWindow::tr("Could not save the file: %1").arg(QDir::toNativeSeparators(path)));
        }
        engine->requestUpdate(EngineUpdateLevel::Analyzers, false);
        w.refreshDocumentsLater();
        logPrintf(LogMessage, "Finished OnEditSplitStereo");
    }
    static bool enabled(const MainWindow&)
    {
        FileSession* session = AppEngine::runningActiveSession();
        return session && session->fileManager() && session->fileManager()->channelCount() > 1;
    }
};

template <>
struct WindowCommand<Commands::ViewStatusbar>
{
    static void effect(MainWindow& w)
    {
        if (WindowStatusBar* statusBar = w.statusBarHost())
            statusBar->toggleStatusBar();
    }
    static bool checked(const MainWindow& w) { return w.statusBarHost() && w.statusBarHost()->statusBarWanted(); }
};

QD_WINDOW_COMMAND(ViewMarkerlist, DockToggle<&WindowDocks::markerListPanel>);
QD_WINDOW_COMMAND(ViewVowelchart, DockToggle<&WindowDocks::vowelChartPanel>);
QD_WINDOW_COMMAND(ViewAnalysis, DockToggle<&WindowDocks::analysisPanel>);

// The "Generate Sound" window: closed when shown, opened (or brought back) otherwise.
template <>
struct WindowCommand<Commands::ViewSoundgenerator>
{
    static void effect(MainWindow& w)
    {
        ToneGeneratorDialogBase* open = ToneGeneratorDialogBase::openWindow();
        if (open && open->isVisible()) {
            open->close();
            return;
        }
        w.OnEditGeneratesound();
    }
    static bool checked(const MainWindow&)
    {
        ToneGeneratorDialogBase* open = ToneGeneratorDialogBase::openWindow();
        return open && open->isVisible();
    }
};

template <>
struct WindowCommand<Commands::ViewFullscreen>
{
    static void effect(MainWindow& w)
    {
        Options::WindowLayout* layout = w.m_mdiWidget ? w.m_mdiWidget->layoutOptions : nullptr;
        if (!layout)
            return;
        layout->fullScreen = !layout->fullScreen;
        w.applyFullScreen();
    }
    static bool checked(const State& s) { return s.options.windowLayout.fullScreen; }
};

template <>
struct WindowCommand<Commands::MarkerSetLtas>
{
    static void effect(MainWindow& w)
    {
        if (FileSession* session = editedSession())
            session->requestLtas(false);
        if (QAction* action = w.actionById(Commands::MarkerSetLtas))
            w.OnUpdateMarkerSetLtas(action);
    }
    static bool enabled(const MainWindow&)
    {
        FileSession* session = AppEngine::runningActiveSession();
        return session && (!session->selection().isEmpty() || !ltasRange(session).isEmpty());
    }
};

// The long-term average follows the selection as the user changes it.
template <>
struct WindowCommand<Commands::MarkerSyncLtas>
{
    static void effect(MainWindow&)
    {
        AppEngine* engine = engineWithImplementation();
        if (!engine)
            return;
        Options::BrisantoGraphOptions& options = engine->options();
        options.syncLTASwithSelection = !options.syncLTASwithSelection;
        if (FileSession* session = editedSession()) {
            if (options.syncLTASwithSelection)
                session->requestLtas(false);
            else
                session->cancelLtasRequest();
        }
        options.notifyOptionsChanged(nullptr);
    }
    static bool checked(const State& s) { return s.options.syncLTASwithSelection; }
};

QD_WINDOW_COMMAND(MarkertypeAuto, MarkerKind<4u>);
QD_WINDOW_COMMAND(MarkertypePoint, MarkerKind<2u>);
QD_WINDOW_COMMAND(MarkertypeRange, MarkerKind<1u>);

// All three kinds cleared when any is shown, set otherwise. Not a check mark: the entry names
// what pressing it will do.
template <>
struct WindowCommand<Commands::MarkersShowallmarkers>
{
    static void effect(MainWindow& w)
    {
        AppEngine* engine = liveEngine();
        if (!engine)
            return;
        SearchHistoryData& history = engine->options().searchHistory();
        const bool shownBefore = history.hasVisibleMarkerTypes();
        history.setMarkerTypeBit(7, !shownBefore);
        afterMarkerKindsChanged(w, *engine, shownBefore);
    }
    static void update(MainWindow&, QAction& action)
    {
        if (AppEngine* engine = AppEngine::running())
            action.setText(WindowCheckRules::showAllMarkersText(engine->options().searchHistory().hasVisibleMarkerTypes()));
    }
};

// A second window on the active recording, the two shown one above the other.
template <>
struct WindowCommand<Commands::WindowNewwindowofcurrentfile>
{
    static void effect(MainWindow& w)
    {
        AppEngine* engine = engineWithImplementation();
        if (!engine || !engine->hasActiveFileSession())
            return;
        FileSession* session = engine->currentFileSession();
        if (!session || !session->fileManager() || session->fileManager()->frameCount() < 1)
            return;
        logPrintf(LogMessage, L"Creating second view of file '%s'", session->displayName().c_str());
        const int a = session->windowSerialNumber();
        int b = -1;
        if (session->sessionCountOfFile() > 1) {
            for (FileSession* other : session->sessionsOfFile()) {
                if (other != session) {
                    b = other->windowSerialNumber();
                    break;
                }
            }
        } else {
            MainWindow::DocumentView view =
                w.openDocumentView(false, QString::fromStdWString(session->displayName()), session);
            if (!view)
                return;
            b = view.session->windowSerialNumber();
        }
        session->renumberWindows();
        if (b >= 0) {
            w.m_paneLayout->showPair(std::min(a, b), std::max(a, b), true);
            engine->activateFileSessionByNumber(std::min(a, b));
        }
        w.refreshDocuments();
        engine->requestUpdate(EngineUpdateLevel::Layout, false);
    }
    static bool enabled(const MainWindow&) { return activeHasFrames(); }
};

// Record: starts a recording into the active document (a new one when none is open, or when the
// active one already holds sound), or stops the running recording. The record button and
// Tools > Record stay pressed while the engine records.
template <>
struct WindowCommand<Commands::ToolsStartanalyzer>
{
    static void effect(MainWindow& w)
    {
        if (!w.activeDocumentView())
            w.OnFileNew();
        if (TQViewBase* view = w.activeView())
            view->OnStartAnalyzer();
        w.updateActions();
    }
    static bool checked(const State& s) { return s.recording; }
};

template <>
struct WindowCommand<Commands::SlidersPianoSetsSlider>
{
    static void effect(MainWindow&)
    {
        if (AppEngine* engine = liveEngine())
            engine->options().pianoSetsActiveSlider = !engine->options().pianoSetsActiveSlider;
    }
    static bool checked(const State& s) { return s.options.pianoSetsActiveSlider; }
};

template <>
struct WindowCommand<Commands::SoundgeneratorRecord>
{
    static void effect(MainWindow&)
    {
        if (AppEngine* engine = liveEngine())
            engine->toggleRecording(true);
    }
    static bool checked(const State& s) { return s.recording; }
};

// The vowel chart's path nodes and vowel editing.
template <>
struct WindowCommand<Commands::VowelchartAddnodes>
{
    static void effect(MainWindow& w)
    {
        if (IPAChartViewFrame* frame = vowelChart(w))
            frame->view()->onActivateTool();
        w.updateGeneratorAndVowelChartActions();
    }
    static bool checked(const MainWindow& w)
    {
        IPAChartViewFrame* frame = vowelChart(w);
        return frame && frame->view()->insertMode();
    }
};

// The delete-node picture shows whether the vowel chart has a node to delete.
template <>
struct WindowCommand<Commands::VowelchartDeletenode>
{
    static void effect(MainWindow& w)
    {
        if (IPAChartViewFrame* frame = vowelChart(w)) {
            IPAChartView* view = frame->view();
            view->onDeleteItem();
            view->updateGraphicsScene();
            if (AppEngine* engine = AppEngine::running())
                engine->notifyToneGeneratorChanged(view, false);
        }
        w.updateGeneratorAndVowelChartActions();
    }
    static void update(MainWindow& w, QAction& action)
    {
        IPAChartViewFrame* frame = vowelChart(w);
        const bool hasNodes = frame && !frame->view()->pathNodes().empty();
        if (hasNodes == w.m_vowelNodeIconSelected)
            return;
        w.m_vowelNodeIconSelected = hasNodes;
        // Tiles of the vowel chart's transport strip.
        constexpr int vowelChartStrip = 13;
        action.setIcon(iconTile(iconStrip(vowelChartStrip), hasNodes ? 5 : 4));
    }
};

// The fundamental-range page of the settings, offered as far as the settings window has it.
template <>
struct WindowCommand<Commands::Editfundamentalrangescheme>
{
    static void effect(MainWindow& w) { w.showOptionsSheet(10); }
    static bool enabled(const MainWindow&) { return OptionsSheet::hasPageFor(10); }
};

template <>
struct WindowCommand<Commands::VowelchartcontextEditvowelpositions>
{
    static void effect(MainWindow& w)
    {
        if (IPAChartViewFrame* frame = vowelChart(w))
            frame->toggleEditMode();
    }
    static bool checked(const MainWindow& w)
    {
        IPAChartViewFrame* frame = vowelChart(w);
        return frame && frame->view()->isEditingVowelPositions();
    }
};

using Vibrato = Options::VibratoDisplaySettings;
QD_WINDOW_COMMAND(VibratoRate, VibratoCurve<&Vibrato::showRate, &Vibrato::setShowRate, &Vibrato::setShowExtent>);
QD_WINDOW_COMMAND(VibratoExtent, VibratoCurve<&Vibrato::showExtent, &Vibrato::setShowExtent, &Vibrato::setShowRate>);
#undef QD_WINDOW_COMMAND

template <class T>
concept HasEffect = requires(MainWindow& w) {
    { T::effect(w) } -> std::same_as<void>;
};
// A check rule on the options and the engine: applied only while an engine runs.
template <class T>
concept ChecksState = requires(const State& s) {
    { T::checked(s) } -> std::same_as<bool>;
};
template <class T>
concept ChecksWindow = requires(const MainWindow& w) {
    { T::checked(w) } -> std::same_as<bool>;
};
template <class T>
concept HasEnableRule = requires(const MainWindow& w) {
    { T::enabled(w) } -> std::same_as<bool>;
};
template <class T>
concept HasUpdate = requires(MainWindow& w, QAction& a) { T::update(w, a); };

// A row routed to the window with a rule but without its behaviour stops the build here, naming
// the command.
#define QD_REQUIRE_EFFECT(index, Name, identifier)                                                                     \
    static_assert(HasEffect<WindowCommand<Commands::Name>>,                                                           \
                  "window command " #Name ": WindowCommand<Commands::" #Name "> needs its effect");
QD_WINDOW_RULED(QD_REQUIRE_EFFECT)
#undef QD_REQUIRE_EFFECT
#define QD_REQUIRE_CHECK_RULE(index, Name, identifier)                                                                 \
    static_assert(ChecksState<WindowCommand<Commands::Name>> || ChecksWindow<WindowCommand<Commands::Name>>,         \
                  "window toggle " #Name ": WindowCommand<Commands::" #Name "> needs its check rule (checked)");
QD_WINDOW_TOGGLES(QD_REQUIRE_CHECK_RULE)
#undef QD_REQUIRE_CHECK_RULE
#define QD_REQUIRE_ENABLE_RULE(index, Name, identifier)                                                                \
    static_assert(HasEnableRule<WindowCommand<Commands::Name>>,                                                       \
                  "window command " #Name ": WindowCommand<Commands::" #Name "> needs its enable rule (enabled)");
QD_WINDOW_ENABLED(QD_REQUIRE_ENABLE_RULE)
#undef QD_REQUIRE_ENABLE_RULE
#define QD_REQUIRE_UPDATE(index, Name, identifier)                                                                     \
    static_assert(HasUpdate<WindowCommand<Commands::Name>>,                                                           \
                  "window command " #Name ": WindowCommand<Commands::" #Name "> needs its update rule (update)");
QD_WINDOW_UPDATED(QD_REQUIRE_UPDATE)
#undef QD_REQUIRE_UPDATE

// A row routed to the window's own handler stops the build here, naming the command, until
// MainWindow declares that handler (otherwise it would stay the base's pure virtual one).
#define QD_REQUIRE_OWN_HANDLER(index, Name, identifier)                                                                \
    static_assert(std::is_same_v<decltype(&MainWindow::On##Name), void (MainWindow::*)()>,                           \
                  "window command " #Name ": MainWindow needs its handler On" #Name);
QD_WINDOW_HANDLED(QD_REQUIRE_OWN_HANDLER)
#undef QD_REQUIRE_OWN_HANDLER

// A check rule on the options or the engine goes through the window's check-rule applier, which
// leaves the action alone while no engine runs; one on the window applies directly.
template <class Rule>
void applyCheck(MainWindow& window, WindowCheckRules* checkRules, int command, QAction* action)
{
    if constexpr (ChecksState<Rule>) {
        if (checkRules)
            checkRules->apply(command, &Rule::checked, action, window);
    } else if (action) {
        action->setCheckable(true);
        action->setChecked(Rule::checked(window));
    }
}

} // namespace WindowCommands

// The handlers of the commands routed WinC, WinE and WinU.
#define QD_DEFINE_WINDOW_COMMAND(index, Name, identifier)                                                              \
    void MainWindow::On##Name() { WindowCommands::WindowCommand<Commands::Name>::effect(*this); }
QD_WINDOW_RULED(QD_DEFINE_WINDOW_COMMAND)
#undef QD_DEFINE_WINDOW_COMMAND

#define QD_DEFINE_WINDOW_TOGGLE_UPDATE(index, Name, identifier)                                                        \
    void MainWindow::OnUpdate##Name(QAction* action)                                                                  \
    {                                                                                                                 \
        WindowCommands::applyCheck<WindowCommands::WindowCommand<Commands::Name>>(*this, m_checkRules.get(), index,   \
                                                                                 action);                             \
    }
QD_WINDOW_TOGGLES(QD_DEFINE_WINDOW_TOGGLE_UPDATE)
#undef QD_DEFINE_WINDOW_TOGGLE_UPDATE

#define QD_DEFINE_WINDOW_ENABLE_UPDATE(index, Name, identifier)                                                        \
    void MainWindow::OnUpdate##Name(QAction* action)                                                                  \
    {                                                                                                                 \
        if (action)                                                                                                   \
            action->setEnabled(WindowCommands::WindowCommand<Commands::Name>::enabled(*this));                        \
    }
QD_WINDOW_ENABLED(QD_DEFINE_WINDOW_ENABLE_UPDATE)
#undef QD_DEFINE_WINDOW_ENABLE_UPDATE

#define QD_DEFINE_WINDOW_OWN_UPDATE(index, Name, identifier)                                                           \
    void MainWindow::OnUpdate##Name(QAction* action)                                                                  \
    {                                                                                                                 \
        if (action)                                                                                                   \
            WindowCommands::WindowCommand<Commands::Name>::update(*this, *action);                                    \
    }
QD_WINDOW_UPDATED(QD_DEFINE_WINDOW_OWN_UPDATE)
#undef QD_DEFINE_WINDOW_OWN_UPDATE
