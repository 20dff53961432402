// What a program this one starts inherits: standard input, output and error and nothing more.
// Libraries open sockets and files without close-on-exec (the sound server's request sockets,
// MIDI clients, an open recording); a child holding them could use them. Every child process
// goes through here: QProcess starts through confine(), a raw fork through
// closeOnExecAllBut(), opening a URL with the desktop through openUrl().
#pragma once

#include <QString>
#include <QStringList>

#include <initializer_list>

class QProcess;
class QUrl;

namespace ChildProcess
{

constexpr int kMaxKept = 4;

// For a child between fork and exec: every descriptor from 3 on is closed on exec except the
// count descriptors of keep, which are passed on. Async-signal-safe, allocates nothing.
void closeOnExecAllBut(const int* keep, int count) noexcept;

// The process's children inherit only 0-2 and keep (at most kMaxKept; they stay open in this
// process). Replaces a child modifier set before. Qt's startDetached() ignores it: detached
// children start through startDetached() below.
void confine(QProcess& process, std::initializer_list<int> keep = {});

// Starts program (a path, or a name looked up on PATH) in a session of its own that outlives
// this process, with standard input and error on /dev/null, standard output on outputFile
// (/dev/null when empty) and no other descriptor. False, logged, when it could not be run.
bool startDetached(const QString& program, const QStringList& arguments, const QString& outputFile = QString());

// Opens url with the desktop's opener (xdg-open, else gio or kde-open), confined and detached.
// False, logged, when none could be started.
bool openUrl(const QUrl& url);

} // namespace ChildProcess
