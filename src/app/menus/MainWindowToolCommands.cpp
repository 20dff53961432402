// The marker, slider, tool and help commands that the main window carries out itself: editing
// the current marker, the marker list's search, delete and show-folder, removing the entries of
// files that are gone, ticking and unticking every marker's average, selecting every slider,
// recording and stopping the generator, resetting its voice and clearing its resonance path, the
// window-layout dialog, the support request and the support page.
#include "app/core/BrisantoGraphApp.h"
#include "app/core/MainWindow.h"

#include "app/window/AppProfileDialogHost.h"
#include "app/window/EngineMarkerPanelHost.h"
#include "app/window/WindowDocks.h"
#include "dialogs/markers/FileMarkerListCtrl.h"
#include "dialogs/markers/MarkerView.h"
#include "dialogs/welcome/WelcomeDialogQMW.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/control/session/FileSessionOperations.h"
#include "foundation/ChildProcess.h"
#include "foundation/Log.h"
#include "foundation/ScreenScale.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options-gui/ProgramObjects.h"
#include "options/SliderData.h"
#include "options/ToneGeneratorOptions.h"
#include "system/check/SendSupportRequestDialog.h"
#include "widgets/Prompter.h"
#include "widgets/SearchBoxEdit.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace MainWindowToolCommandsDetail {

// Gives null when there is no engine, when it has no implementation or when it is shutting down;
// the commands below then leave the engine alone.
AppEngine* toolCommandEngine()
{
    AppEngine* engine = AppEngine::global();
    return engine && engine->hasImplementation() && !engine->isShuttingDown() ? engine : nullptr;
}

} // namespace MainWindowToolCommandsDetail

using MainWindowToolCommandsDetail::toolCommandEngine;

void MainWindow::OnMarkerEditcurrent()
{
    AppEngine* engine = toolCommandEngine();
    // The host holds the id of the current marker, so without the docks there is nothing to
    // select.
    EngineMarkerPanelHost* host = m_docks ? m_docks->markerHost() : nullptr;
    if (!engine || !host)
        return;
    // The marker listeners open their editor on it; the session's own choice stays as it is.
    engine->selectMarker(host->markerTemplates().currentId, nullptr, true, false);
}

void MainWindow::OnMarkerSearch()
{
    // The docks, the panel and its search field may each be absent; the command then does nothing.
    if (MarkerView* panel = m_docks ? m_docks->markerListPanel() : nullptr)
        if (SearchBoxEdit* field = panel->searchField())
            field->setFocus(Qt::ShortcutFocusReason);
}

void MainWindow::OnMarkercontextDelete()
{
    if (MarkerView* panel = m_docks ? m_docks->markerListPanel() : nullptr)
        if (FileMarkerListCtrl* tree = panel->tree())
            tree->deleteSelection();
}

void MainWindow::OnMarkercontextExploreFolder()
{
    if (MarkerView* panel = m_docks ? m_docks->markerListPanel() : nullptr)
        panel->showFolderOfSelection();
}

// Works in three steps: collect the entries whose file is gone, let the user confirm the list of
// paths, then delete and save. Nothing is changed before the user has answered Yes.
void MainWindow::OnMarkersRemoveMissingFiles()
{
    EngineMarkerPanelHost* host = m_docks ? m_docks->markerHost() : nullptr;
    if (!host)
        return;
    std::vector<std::int64_t> ids;
    QStringList paths;
    for (const auto& [fileId, info] : host->markerTemplates().fileInfoMap) {
        const QString path = QString::fromStdWString(info.fullPath);
        // An entry without a path is kept, as there is no file to look for. The disk is asked now,
        // so a file on a drive that is not connected counts as missing too; the list lets the user
        // notice that.
        if (!path.isEmpty() && !QFile::exists(path)) {
            // Both lists grow together, so the paths shown stand for exactly the ids that are
            // deleted.
            ids.push_back(fileId);
            paths << path;
        }
    }
    const QString title = tr("Remove Stale Entries");
    if (ids.empty()) {
        prompter().information(this, title, tr("No missing files found."));
        return;
    }
    const QString text =
        tr("Remove %1 entries for files that no longer exist?\nThis action cannot be undone.").arg(ids.size());
    if (!confirmWithList(this, title, text, paths))
        return;
    // Deleting waits until the walk over fileInfoMap is over, so the map does not change under its
    // own iteration.
    for (std::int64_t id : ids)
        host->deleteFileEntries(id);
    // One save after the last deletion covers them all.
    host->saveMarkers(std::wstring(), 0);
}

// Returns true only when the dialog is accepted with Yes. No, Escape and closing the window all
// count as a refusal, so callers can go ahead on true without asking further.
bool MainWindow::confirmWithList(QWidget* parent, const QString& title, const QString& text, const QStringList& items)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("ConfirmWithListDialog"));
    dialog.setWindowTitle(title);
    dialog.setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(text, &dialog);
    label->setWordWrap(true);
    layout->addWidget(label);
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("items"));
    list->addItems(items);
    list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Yes | QDialogButtonBox::No, &dialog);
    // Deleting is the one that cannot be undone, so Enter answers No.
    buttons->button(QDialogButtonBox::Yes)->setAutoDefault(false);
    buttons->button(QDialogButtonBox::No)->setDefault(true);
    // Yes carries an accepting role and No a rejecting one, so the box's two signals are enough to
    // end the dialog.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    ScreenScale& scale = ScreenScale::instance();
    const QSize hint = dialog.sizeHint();
    // Takes the larger value for each side, so long text is not cut off. If scaling leaves 800 by
    // 494 unchanged and the hint is 900 by 300, the dialog opens at 900 by 494.
    dialog.resize(std::max(scale.scaleXRounded(800), hint.width()), std::max(scale.scaleYRounded(494), hint.height()));
    return prompter().runDialog(dialog) == QDialog::Accepted;
}

void MainWindow::OnSlidersSelectall()
{
    AppEngine* engine = toolCommandEngine();
    // The slider data below is that of the current session, so one must exist before it is
    // fetched.
    if (!engine || !engine->hasActiveFileSession() || !engine->currentFileSession())
        return;
    // A reference, so selectAll changes the engine's own data; the commit then carries that same
    // data to the sessions it visits.
    SliderData& sliders = engine->currentSliderData();
    sliders.selectAll();
    FileSessionOperations::CommitSliderChange commit(sliders);
    engine->forEachFileSession(commit, true);
}

void MainWindow::OnSoundgeneratorStop()
{
    if (AppEngine* engine = toolCommandEngine()) {
        engine->stopPlayingSelectedFrequencies(true);
        engine->stopAll(true);
    }
    // Outside the test for the engine, so the commands' states are refreshed even when there was
    // nothing to stop.
    updateActions();
}

void MainWindow::OnMarkersSelectAll()
{
    if (AppEngine* engine = toolCommandEngine())
        engine->selectAllMarkers();
}

void MainWindow::OnMarkersRemoveAllOverlays()
{
    if (AppEngine* engine = toolCommandEngine())
        engine->removeAllMarkerOverlays();
}

void MainWindow::OnVowelchartcontextResetvoice()
{
    if (AppEngine* engine = toolCommandEngine())
        engine->restoreToneGeneratorOptions(true);
}

void MainWindow::OnVowelchartcontextDeleteAllPathnodes()
{
    AppEngine* engine = toolCommandEngine();
    if (!engine)
        return;
    // Edited in place through the reference; the commit at the end comes after both changes, so
    // the engine never receives an empty path with an old selection.
    Options::ToneGeneratorOptions& tones = engine->toneGeneratorOptions();
    tones.nodes.clear();
    // An index kept from before would point into the emptied list; -1 stands for no selected node.
    tones.selectedNodeIndex = -1;
    engine->commitToneGeneratorOptions(nullptr);
}

void MainWindow::OnHelpShowWelcomeDialog()
{
    logMessage(L"ShowWelcomeDialog");
    // Without the program objects the command ends before the host and the dialog are made.
    if (!ProgramObjects::instance())
        return;
    // Declared before the dialog that uses it, so it is destroyed after the dialog.
    AppProfileDialogHost host(*this);
    WelcomeDialogQMW dialog(host, this);
    prompter().runDialog(dialog);
}

void MainWindow::OnHelpSendsupportrequest()
{
    logMessage(L"Sending support request...");
    // The attachments must be current.
    CBrisantoGraphApp* app = CBrisantoGraphApp::instance();
    // Without an application object no settings are saved, and the dialog below gets empty paths
    // for the log and the settings.
    if (app)
        app->saveUserSettings();
    // Writes out buffered log lines, including the one logged above, before the dialog gets the
    // path of the log file.
    Logger::instance().flush();
    SendSupportRequestDialog dialog(this, false, QString(), app ? app->logFilePath : QString(),
                                    app ? app->userSettingsPath : QString());
    prompter().runDialog(dialog);
}

QString MainWindow::supportWebsiteAddress()
{
    // Translations may give a page of their language; the program publishes none of its own.
    return QCoreApplication::translate("MainWindow", "", "support web page address");
}

void MainWindow::OnHelpSupportWebsite()
{
    const QUrl url(supportWebsiteAddress(), QUrl::StrictMode);
    // Only web pages open: a translated text must not start a local program or open a file.
    const QString scheme = url.scheme().toLower();
    // The host is tested as well because a scheme alone is not enough: "https:page" passes the
    // scheme test but names no host, so it is not opened. An address that fails is ignored without
    // a message.
    if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty())
        ChildProcess::openUrl(url);
}
