// Components the program does not install itself: the General MIDI sound font, fetched from a
// configured file server when the system has none, and the web-video tool, which comes from a
// Debian package the user installs. Both ask to retry as long as the user wants. GUI thread;
// dialogs and message boxes go through the prompter.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QWidget;

namespace ComponentDownloads {

// The sound-font file server's base address (settings key "SoundFontServerAddress"); empty when
// none is configured.
QString soundFontServerAddress();
// The address of the sound font on that server.
QString soundFontUrl(const QString& serverAddress);

struct SoundFontTarget
{
    QString path;          // where the sound font is to be
    qint64 size = 0;       // its exact size in bytes
    QByteArray sha256Hex;  // its SHA-256 in lower-case hex
};

// Fetches the sound font into target.path until it has the exact size and digest, or the user
// gives up. A file there that fails the check is deleted first; a download that fails it is
// deleted and refused. reopenMidi runs once after a good download. Without a server nothing is
// fetched and the log says so. True when a good file is in place afterwards.
bool ensureSoundFont(QWidget* parent, const SoundFontTarget& target, const QString& serverAddress,
                     const std::function<void()>& reopenMidi);

// The web-video tool: true when it is installed. Otherwise a warning names the Debian package;
// Retry looks again, Cancel gives up (false).
bool ensureWebVideoDownloader(QWidget* parent);

} // namespace ComponentDownloads
