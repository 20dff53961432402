// IO::showInExplorer: the freedesktop file-manager interface over D-Bus, else the folder through
// the desktop's URL handler. Never a shell.
#include "foundation/IO.h"

#include "foundation/ChildProcess.h"
#include "foundation/Log.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QUrl>

namespace IO
{

namespace ShowInFileManagerDetail
{

void openFolder(const QString& folder)
{
    if (!ChildProcess::openUrl(QUrl::fromLocalFile(folder)))
        logError(QStringLiteral("IO::showInExplorer: could not open the folder '%1'").arg(folder));
}

} // namespace ShowInFileManagerDetail

void showInExplorer(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return;
    const QString file = info.absoluteFilePath();
    const QString folder = info.absolutePath();

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        ShowInFileManagerDetail::openFolder(folder);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(file).toString()} << QString();
    // Asynchronous, so that starting a file manager does not freeze the window.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [folder](QDBusPendingCallWatcher* self) {
        if (self->isError())
            ShowInFileManagerDetail::openFolder(folder);
        self->deleteLater();
    });
}

void showInExplorer(const std::wstring& path)
{
    showInExplorer(QString::fromStdWString(path));
}

} // namespace IO
