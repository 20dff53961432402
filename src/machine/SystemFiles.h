#pragma once
// Readers of the files through which Linux describes the machine (/etc/os-release, /proc, /sys),
// below a root folder: "/" for the running system, a folder of fixture files in tests. Every file
// is read with a size cap, and a missing or unreadable file reads as empty, never as an error:
// the callers put their "Unknown..." texts in its place. Any thread.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>
#include <vector>

class SystemFiles
{
public:
    // More than any of these files holds on a large machine (/proc/cpuinfo of 256 cores is
    // about 400 KB); a file that keeps growing (a misbehaving driver's attribute) is cut here.
    static constexpr qint64 kReadLimit = 1 << 20;

    explicit SystemFiles(const QString& root = QStringLiteral("/"));

    const QString& root() const { return m_root; }
    // The path below the root of a system file given as an absolute path ("/proc/meminfo").
    QString path(const QString& systemPath) const;
    // At most maxBytes of the file; empty when it is missing or cannot be read.
    QByteArray read(const QString& systemPath, qint64 maxBytes = kReadLimit) const;

    // The fields of /etc/os-release (else /usr/lib/os-release) with quotes and escapes removed.
    std::map<QString, QString> osRelease() const;
    // The fields of the first processor block of /proc/cpuinfo ("model name", "vendor_id",
    // "cpu family", "model", "stepping", "cpu MHz", ...), values trimmed.
    std::map<QString, QString> firstProcessor() const;
    // /proc/meminfo in bytes by field name ("MemTotal", "MemAvailable", "SwapTotal", ...).
    std::map<QString, std::uint64_t> memInfo() const;
    // The process's mapped address space (VmSize of /proc/self/status) in bytes; 0 when unknown.
    std::uint64_t processVirtualSize() const;

    // A graphics card of /sys/class/drm: "card0" with its PCI ids ("0x8086") and kernel driver.
    struct DrmCard
    {
        QString name;
        QString vendor;
        QString device;
        QString driver;
    };
    std::vector<DrmCard> drmCards() const;

    // A sound card of /proc/asound/cards.
    struct SoundCard
    {
        int index = 0;
        QString id;
        QString driver;
        QString name;
        QString longName;
    };
    std::vector<SoundCard> soundCards() const;

private:
    QString m_root;
};
