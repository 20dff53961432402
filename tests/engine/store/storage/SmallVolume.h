// A small file system of its own for a test (tmpfs), to fill it up or make it read-only. Needs
// root or password-less sudo; without them available() is false and the test skips or falls back.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <sys/statvfs.h>
#include <unistd.h>

namespace StorageTest {

class SmallVolume {
public:
    // Mounts a tmpfs of sizeKb kilobytes at folder (created when missing).
    SmallVolume(const QString& folder, int sizeKb) : m_folder(folder)
    {
        QDir().mkpath(folder);
        m_mounted = run({QStringLiteral("mount"), QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                         QStringLiteral("size=%1k,mode=0777").arg(sizeKb), QStringLiteral("tmpfs"), folder});
    }
    ~SmallVolume()
    {
        if (m_mounted)
            run({QStringLiteral("umount"), QStringLiteral("-l"), m_folder});
    }
    SmallVolume(const SmallVolume&) = delete;
    SmallVolume& operator=(const SmallVolume&) = delete;

    bool available() const { return m_mounted; }
    bool remountReadOnly() { return run({QStringLiteral("mount"), QStringLiteral("-o"), QStringLiteral("remount,ro"), m_folder}); }
    // Fills the volume up to leaveBytes of free space with a filler file.
    bool fill(qint64 leaveBytes)
    {
        struct statvfs s {};
        if (::statvfs(QFile::encodeName(m_folder).constData(), &s) != 0)
            return false;
        qint64 bytes = static_cast<qint64>(s.f_bavail) * static_cast<qint64>(s.f_frsize) - leaveBytes;
        QFile filler(m_folder + QStringLiteral("/filler.bin"));
        if (!filler.open(QIODevice::WriteOnly))
            return false;
        const QByteArray block(4096, '\0');
        while (bytes > 0) {
            const qint64 n = std::min<qint64>(bytes, block.size());
            if (filler.write(block.constData(), n) != n)
                break;
            bytes -= n;
        }
        return filler.flush();
    }

    static bool privileged()
    {
        if (::geteuid() == 0)
            return true;
        QProcess p;
        p.start(QStringLiteral("sudo"), {QStringLiteral("-n"), QStringLiteral("true")});
        return p.waitForFinished(5000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

private:
    static bool run(QStringList command)
    {
        if (!privileged())
            return false;
        if (::geteuid() != 0)
            command.prepend(QStringLiteral("-n")), command.prepend(QStringLiteral("sudo"));
        QProcess p;
        const QString program = command.takeFirst();
        p.start(program, command);
        return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    QString m_folder;
    bool m_mounted = false;
};

} // namespace StorageTest
