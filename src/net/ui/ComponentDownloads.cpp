/*
 * Two loops that block on modal dialogs until a component is usable or the user cancels. For the
 * sound font, the file on disk decides: its size and digest are checked before any download and
 * again after each one, whatever the download dialog returned. For the web-video tool, the loop
 * only asks for the status again. Both loops put their question through the same message box, and
 * nothing is kept here between calls.
 */
#include "net/ui/ComponentDownloads.h"

#include "engine/audio-io/midi/SoundFontLookup.h"
#include "foundation/Log.h"
#include "foundation/StoredSettings.h"
#include "net/Downloader.h"
#include "net/YtDlp.h"
#include "net/ui/DownloadProgressDialog.h"
#include "widgets/Prompter.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QMetaEnum>

namespace ComponentDownloadsDetail {

// A warning with Retry (the default) and Cancel; true for Retry.
bool askRetry(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Quorindel"), text, QMessageBox::Retry | QMessageBox::Cancel,
                    parent);
    box.setObjectName(QStringLiteral("ComponentRetryBox"));
    // The texts passed in carry markup such as line breaks and bold, so plain text put into them
    // would have to be escaped first.
    box.setTextFormat(Qt::RichText);
    box.setDefaultButton(QMessageBox::Retry);
    const int answer = prompter().runDialog(box);
    const QMetaEnum buttons =
        QMessageBox::staticMetaObject.enumerator(QMessageBox::staticMetaObject.indexOfEnumerator("StandardButtons"));
    // valueToKey gives null for a value that is no single named button; the log then shows the
    // bare number.
    const char* name = buttons.isValid() ? buttons.valueToKey(answer) : nullptr;
    logMessage(QStringLiteral("messagebox returned ") + (name ? QString::fromLatin1(name) : QString::number(answer)));
    // Any answer other than Retry counts as giving up, so the callers' loops end.
    return answer == QMessageBox::Retry;
}

bool hasSoundFont(const ComponentDownloads::SoundFontTarget& target)
{
    return SoundFontLookup::verifySoundFont(target.path, target.size, target.sha256Hex);
}

} // namespace ComponentDownloadsDetail

namespace ComponentDownloads {

QString soundFontServerAddress()
{
    // A setting of nothing but blanks becomes empty here, which ensureSoundFont takes as no
    // server.
    return StoredSettings::SoundFontServerAddress.read().trimmed();
}

QString soundFontUrl(const QString& serverAddress)
{
    QString base = serverAddress;
    // Strips every trailing slash, so "base/sf//" becomes "base/sf" and the file name below is
    // joined with exactly one.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QStringLiteral("/FluidR3_GM2-2.SF2");
}

bool ensureSoundFont(QWidget* parent, const SoundFontTarget& target, const QString& serverAddress,
                     const std::function<void()>& reopenMidi)
{
    namespace D = ComponentDownloadsDetail;
    // A good file returns at once without calling reopenMidi. A bad one is removed before the
    // server is looked at, so it goes even when no replacement can be fetched.
    if (QFileInfo::exists(target.path)) {
        if (D::hasSoundFont(target))
            return true;
        QFile::remove(target.path);
    }
    if (serverAddress.isEmpty()) {
        logMessage(QStringLiteral("No sound font was found and no sound-font server is configured: piano playback "
                                  "is unavailable. Install the package fluid-soundfont-gm."));
        return false;
    }
    for (;;) {
        DownloadProgressDialog dialog(parent, soundFontUrl(serverAddress), target.path,
                                      QCoreApplication::translate("MainWindow",
                                                                  "Downloading soundfont for piano playback..."),
                                      target.size);
        // The dialog's result is not used: after a cancel or an error the file is missing or
        // incomplete and fails the check below.
        prompter().runDialog(dialog);
        if (D::hasSoundFont(target)) {
            // Calling an empty std::function would throw, so a caller may pass none.
            if (reopenMidi)
                reopenMidi();
            return true;
        }
        // Wrong size or digest: the file is not the sound font and must not be loaded later.
        if (QFile::remove(target.path))
            logError(QStringLiteral("The downloaded sound font was refused: its size or digest is not the expected one"));
        // Reached after a cancelled download too; Retry starts over with a new dialog.
        if (!D::askRetry(parent, QCoreApplication::translate(
                                     "MainWindow", "The soundfont could not be downloaded, and therefore, piano playback "
                                                   "will be disabled.<br/>Please ensure that your computer is connected "
                                                   "to the internet and try again.")))
            return false;
    }
}

bool ensureWebVideoDownloader(QWidget* parent)
{
    namespace D = ComponentDownloadsDetail;
    // With the tool present the loop body never runs and no box appears.
    while (YtDlp::status() != YtDlp::Ready) {
        // The tool is a system package here: the program never fetches it.
        if (!D::askRetry(parent, QCoreApplication::translate(
                                     "MainWindow", "The component yt-dlp is not installed, and therefore, opening "
                                                   "online media links is unavailable.<br/>Please install the package "
                                                   "<b>yt-dlp</b> (for example with <tt>sudo apt install yt-dlp</tt>) "
                                                   "and try again.")))
            return false;
    }
    return true;
}

} // namespace ComponentDownloads
