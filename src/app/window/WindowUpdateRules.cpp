// The main window's update handlers of the editing and vibrato commands, and the vibrato
// curve commands that must always leave one curve shown. Each rule reads a flag, a bit or a
// count; the clipboard is asked only when it changes.

#include "app/core/MainWindow.h"
#include "Engine/dsp/FrameRange.h"
#include "app/window/ToolbarControls.h"
#include "app/window/ViewCommands.h"
#include "dialogs/settings/OptionsSheet.h"

#include "Engine/engine/AppEngine.h"
#include "Engine/engine/UpdateLevels.h"
#include "Engine/ltas/LTASManager.h"
#include "Engine/session/FileSession.h"
#include "Engine/storage/FileManager.h"
#include "Engine/storage/SoundClipboard.h"
#include "options/BrisantoGraphOptions.h"
#include "options/EggVibratoSettings.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMutexLocker>

namespace WindowUpdateRulesDetail {

AppEngine* runningEngine()
{
    return AppEngine::running();
}

FileSession* activeSession()
{
    return AppEngine::runningActiveSession();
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
    AppEngine* engine = runningEngine();
    if (!engine)
        return false;
    for (FileSession* session : engine->sessionList())
        if (session->copyCommand())
            return true;
    return false;
}

bool hasFrames(FileSession* session)
{
    return session && session->fileManager() && session->fileManager()->frameCount() > 0;
}

FrameRange ltasRange(FileSession* session)
{
    LTASManager& ltas = session->appEngine()->ltasManager();
    QMutexLocker lock(&ltas.jobMutex());
    const LTASJob* job = ltas.findJob(session->fileId(), 0, session->windowSerialNumber());
    return job && !job->removed ? job->range : FrameRange{0, 0};
}

void setChecked(QAction* action, bool on)
{
    if (!action)
        return;
    action->setCheckable(true);
    action->setChecked(on);
}

void setEnabled(QAction* action, bool on)
{
    if (action)
        action->setEnabled(on);
}

} // namespace WindowUpdateRulesDetail

void MainWindow::OnUpdateEditPaste(QAction* action)
{
    WindowUpdateRulesDetail::setEnabled(action, m_startupComplete && WindowUpdateRulesDetail::canPaste());
}

void MainWindow::OnUpdateEditClear(QAction* action)
{
    FileSession* session = WindowUpdateRulesDetail::activeSession();
    WindowUpdateRulesDetail::setEnabled(action, session && !session->selection().isEmpty());
}

void MainWindow::OnUpdateEditClearAll(QAction* action)
{
    WindowUpdateRulesDetail::setEnabled(action, WindowUpdateRulesDetail::hasFrames(WindowUpdateRulesDetail::activeSession()));
}

void MainWindow::OnUpdateWindowNewwindowofcurrentfile(QAction* action)
{
    OnUpdateEditClearAll(action);
}

void MainWindow::OnUpdateEditSplitStereo(QAction* action)
{
    FileSession* session = WindowUpdateRulesDetail::activeSession();
    WindowUpdateRulesDetail::setEnabled(action, session && session->fileManager() &&
                                                    session->fileManager()->channelCount() > 1);
}

void MainWindow::OnUpdateEditfundamentalrangescheme(QAction* action)
{
    WindowUpdateRulesDetail::setEnabled(action, OptionsSheet::hasPageFor(10));
}

void MainWindow::OnUpdateMarkerSetLtas(QAction* action)
{
    FileSession* session = WindowUpdateRulesDetail::activeSession();
    WindowUpdateRulesDetail::setEnabled(action, session && (!session->selection().isEmpty() ||
                                                            !WindowUpdateRulesDetail::ltasRange(session).isEmpty()));
}

void MainWindow::OnUpdateVibratoRate(QAction* action)
{
    AppEngine* engine = WindowUpdateRulesDetail::runningEngine();
    WindowUpdateRulesDetail::setChecked(action, engine && engine->options().vibratoDisplay.showRate);
}

void MainWindow::OnUpdateVibratoExtent(QAction* action)
{
    AppEngine* engine = WindowUpdateRulesDetail::runningEngine();
    WindowUpdateRulesDetail::setChecked(action, engine && engine->options().vibratoDisplay.showExtent);
}

void MainWindow::OnVibratoRate()
{
    AppEngine* engine = WindowUpdateRulesDetail::runningEngine();
    if (!engine)
        return;
    Options::VibratoDisplaySettings& vibrato = engine->options().vibratoDisplay;
    vibrato.setShowRate(!vibrato.showRate);
    if (!vibrato.showRate)
        vibrato.setShowExtent(true);
    ViewCommands::ensureVibratoCurve(engine->options());
    engine->requestUpdate(EngineUpdateLevel::All, false);
}

void MainWindow::OnVibratoExtent()
{
    AppEngine* engine = WindowUpdateRulesDetail::runningEngine();
    if (!engine)
        return;
    Options::VibratoDisplaySettings& vibrato = engine->options().vibratoDisplay;
    vibrato.setShowExtent(!vibrato.showExtent);
    if (!vibrato.showExtent)
        vibrato.setShowRate(true);
    ViewCommands::ensureVibratoCurve(engine->options());
    engine->requestUpdate(EngineUpdateLevel::All, false);
}
