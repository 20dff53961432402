#include "app/core/DataFolderPrivacy.h"

#include "foundation/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace DataFolderPrivacy
{

const QStringList& privateFileNames()
{
    static const QStringList names = {QStringLiteral("hxMetaData.db"), QStringLiteral("UserSettings.hx"),
                                      QStringLiteral("Quorindel.log")};
    return names;
}

bool restrictToOwner(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat status{};
    if (::lstat(name.constData(), &status) != 0)
        return errno == ENOENT;
    // A link is not followed: what it points to is not ours to change.
    if (S_ISLNK(status.st_mode))
        return true;
    const mode_t mode = status.st_mode & 07777;
    if ((mode & 077) == 0)
        return true;
    if (::chmod(name.constData(), mode & ~mode_t(077)) != 0) {
        logError(QStringLiteral("Could not make '%1' private: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    return true;
}

bool apply(const QString& folder)
{
    bool ok = restrictToOwner(folder);
    const QDir dir(folder);
    for (const QString& file : privateFileNames())
        ok = restrictToOwner(dir.filePath(file)) && ok;
    return ok;
}

bool protectSettingsStore(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        logError(QStringLiteral("Could not create the settings folder '%1'").arg(folder));
        return false;
    }
    bool ok = restrictToOwner(folder);
    // The store rewrites its file through a new one that takes the old file's mode: created
    // private here, it stays private.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0)
        ::close(fd);
    else if (errno != EEXIST)
        logError(QStringLiteral("Could not create '%1': %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    return restrictToOwner(path) && ok;
}

} // namespace DataFolderPrivacy
