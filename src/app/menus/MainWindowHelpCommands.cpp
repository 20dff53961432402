// Help menu commands that open windows of their own: the About box and the update check; and
// the sound font fetched after start-up when the system has none.
#include "app/cmdline/CommandLine.h"
#include "app/core/AppIdentity.h"
#include "app/core/MainWindow.h"
#include "dialogs/about/AboutDlg.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/audio-io/midi/SoundFontLookup.h"
#include "foundation/Log.h"
#include "foundation/StoredSettings.h"
#include "net/UpdateChecker.h"
#include "net/ui/ComponentDownloads.h"
#include "net/ui/NewVersionDialog.h"
#include "net/ui/SoftwareUpdateDialog.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "widgets/Prompter.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSettings>
#include <QVariantMap>

namespace MainWindowUpdateDetail {

// The running build: its version without the build number and its build date.
constexpr const char* runningVersion = "5.10.0";
QDate runningBuildDate()
{
    return QDate(2025, 10, 31);
}

} // namespace MainWindowUpdateDetail

void MainWindow::OnAppAbout()
{
    if (CommandLineFlags::instance().debugCrash)
        CAboutDlg::debugCrash = true;
    CAboutDlg dialog(this);
    prompter().runDialog(dialog);
}

void MainWindow::OnHelpCheckfornewversion()
{
    auto* dialog = new NewVersionDialog(this, QString::fromLatin1(AppIdentity::versionText));
    if (m_newVersionDialog)
        m_newVersionDialog->deleteLater();
    m_newVersionDialog = dialog;
    startUpdateCheck(true);
    // The reply handler may delete the dialog while this runs: only the guarded pointer is used
    // afterwards, and the dialog stays a child of the window until then.
    prompter().runDialog(*dialog);
}

NewVersionDialog* MainWindow::newVersionDialog() const
{
    return m_newVersionDialog;
}

void MainWindow::startUpdateCheck(bool manual)
{
    if (!m_updateChecker) {
        m_updateChecker = new UpdateChecker(this);
        connect(m_updateChecker, &UpdateChecker::updateCheckFinished, this, &MainWindow::onUpdateCheckFinished);
        connect(m_updateChecker, &UpdateChecker::networkError, this, &MainWindow::onUpdateCheckNetworkError);
        connect(m_updateChecker, &UpdateChecker::notConfigured, this, &MainWindow::onUpdateCheckNotConfigured);
    }
    m_updateChecker->checkForUpdates(manual, AppIdentity::buildNumber,
                                     QString::fromLatin1(MainWindowUpdateDetail::runningVersion));
}

void MainWindow::onUpdateCheckNetworkError()
{
    if (m_newVersionDialog)
        m_newVersionDialog->showCheckResult(NewVersionDialog::CheckFailed);
}

void MainWindow::onUpdateCheckNotConfigured()
{
    if (m_newVersionDialog)
        m_newVersionDialog->showCheckResult(NewVersionDialog::NotConfigured);
}

void MainWindow::onUpdateCheckFinished()
{
    if (!m_updateChecker)
        return;
    const QVariantMap reply = m_updateChecker->reply().toVariantMap();
    const auto closeCheckingDialog = [this] {
        if (m_newVersionDialog) {
            m_newVersionDialog->reject();
            m_newVersionDialog->deleteLater();
            m_newVersionDialog = nullptr;
        }
    };
    if (!reply.contains(QStringLiteral("latestVersion"))) {
        closeCheckingDialog();
        return;
    }
    const int running = AppIdentity::buildNumber;
    const int latest = reply.value(QStringLiteral("latestVersion")).toMap().value(QStringLiteral("buildNumber")).toInt();
    QSettings settings;
    const QDateTime lastCheck = StoredSettings::LastUpdateCheck.readOr(
        settings, QDateTime(MainWindowUpdateDetail::runningBuildDate(), QTime(0, 0)));
    const int lastChecked = m_newVersionDialog ? 0 : StoredSettings::LastCheckedBuild.readOr(settings, running);
    const QDateTime now = QDateTime::currentDateTime();
    // Written before anything is shown, whatever the user chooses.
    StoredSettings::LastUpdateCheck.write(settings, now);
    StoredSettings::LastCheckedBuild.write(settings, latest);
    const CommandLineFlags& flags = CommandLineFlags::instance();
    bool offer = shouldOfferUpdate(running, lastChecked, latest, lastCheck, now, flags.forceUpdate);
    if (!offer && m_updateChecker->isManual() && latest > running)
        offer = true;
    if (!offer) {
        if (m_newVersionDialog)
            m_newVersionDialog->showCheckResult(NewVersionDialog::UpToDate);
        return;
    }
    if (m_newVersionDialog)
        m_newVersionDialog->reject();
    logMessage(QStringLiteral("Update check: build %1 is available").arg(latest));
    SoftwareUpdateDialog offerDialog(this, reply, QString::fromLatin1(MainWindowUpdateDetail::runningVersion),
                                     MainWindowUpdateDetail::runningBuildDate());
    prompter().runDialog(offerDialog);
    // Installing needs an installer for this system, which the releases do not include: the
    // dialog keeps its install button disabled and "Remind me later" is the one way out.
    closeCheckingDialog();
}

void MainWindow::ensureSoundFont()
{
    AppEngine* engine = AppEngine::global();
    if (!engine || !engine->hasImplementation() || engine->options().safeMode())
        return;
    // A system or earlier download of the right size is checked by the synthesiser when it loads.
    const QStringList candidates = SoundFontLookup::candidates();
    for (const QString& candidate : candidates) {
        if (QFileInfo(candidate).size() == SoundFontLookup::expectedSize)
            return;
    }
    ComponentDownloads::SoundFontTarget target;
    target.path = candidates.back();
    target.size = SoundFontLookup::expectedSize;
    target.sha256Hex = SoundFontLookup::expectedSoundFontDigest();
    ComponentDownloads::ensureSoundFont(this, target, ComponentDownloads::soundFontServerAddress(), [engine] { engine->openMidi(true); });
}
