#include "engine/store/database/ProcessTable.h"

#include "foundation/Log.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <algorithm>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <signal.h>
#include <unistd.h>

namespace processtable_detail {

ProcessTable::Clock& clock()
{
    static ProcessTable::Clock c;
    return c;
}

std::int64_t readLE(const unsigned char* p)
{
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return static_cast<std::int64_t>(v);
}

void writeLE(unsigned char* p, std::int64_t value)
{
    auto v = static_cast<std::uint64_t>(value);
    for (int i = 0; i < 8; ++i) {
        p[i] = static_cast<unsigned char>(v & 0xFF);
        v >>= 8;
    }
}

unsigned char* slotAt(void* data, int index)
{
    return static_cast<unsigned char*>(data) + index * ProcessTable::kSlotBytes;
}

unsigned char* pidAt(void* data, int index)
{
    return static_cast<unsigned char*>(data) + ProcessTable::kSlotCount * ProcessTable::kSlotBytes + index * 8;
}

unsigned char* startTimeAt(void* data, int index)
{
    return static_cast<unsigned char*>(data) + ProcessTable::kSlotCount * (ProcessTable::kSlotBytes + 8) + index * 8;
}

// The fields of /proc/<pid>/stat after the command name, which may itself hold spaces and
// parentheses; empty when the process is gone.
QList<QByteArray> statFields(std::int64_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0)
        return {};
    return text.mid(close + 2).trimmed().split(' ');
}

// Holds the shared memory's lock for a scope.
class SegmentLock
{
public:
    explicit SegmentLock(QSharedMemory& memory) : m_memory(memory), m_locked(memory.lock()) {}
    ~SegmentLock()
    {
        if (m_locked)
            m_memory.unlock();
    }
    bool locked() const { return m_locked; }

private:
    QSharedMemory& m_memory;
    bool m_locked;
};

} // namespace processtable_detail

using processtable_detail::pidAt;
using processtable_detail::readLE;
using processtable_detail::slotAt;
using processtable_detail::startTimeAt;
using processtable_detail::writeLE;

QString ProcessTable::defaultKey(const QString& databasePath)
{
    const QFileInfo info(databasePath);
    const QString canonical = info.canonicalFilePath();
    const QString path = canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
    // The path goes in as a digest: the shared memory's file name is made from the key's letters.
    const QByteArray digest = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1).toHex();
    return QStringLiteral("50F7BDDB-3547-4a15-9D7C-941E972B932B-processtable-%1-%2")
        .arg(::getuid())
        .arg(QString::fromLatin1(digest));
}

void ProcessTable::setClockForTests(Clock clock)
{
    processtable_detail::clock() = std::move(clock);
}

std::int64_t ProcessTable::now()
{
    const Clock& c = processtable_detail::clock();
    return c ? c() : QDateTime::currentMSecsSinceEpoch();
}

bool ProcessTable::processExists(std::int64_t pid)
{
    if (pid <= 0)
        return false;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM)
        return false;
    // A process that has ended but was not yet reaped by its parent still answers kill.
    const QList<QByteArray> fields = processtable_detail::statFields(pid);
    return fields.isEmpty() || (fields[0] != "Z" && fields[0] != "X");
}

std::int64_t ProcessTable::processStartTime(std::int64_t pid)
{
    // Field 22 of the file, the 20th after the command name.
    const QList<QByteArray> fields = processtable_detail::statFields(pid);
    return fields.size() > 19 ? fields[19].toLongLong() : 0;
}

bool ProcessTable::isAlive(const Slot& slot, std::int64_t time)
{
    if (slot.id == 0)
        return false;
    if (slot.pid == 0)
        return time - slot.heartbeat < kAliveWindowMs;
    if (!processExists(slot.pid))
        return false;
    // A process id reused by another program has another start time.
    const std::int64_t started = processStartTime(slot.pid);
    return slot.startTime == 0 || started == 0 || started == slot.startTime;
}

ProcessTable::Slot ProcessTable::slotFrom(const void* data, int index)
{
    void* base = const_cast<void*>(data);
    Slot s;
    s.id = readLE(slotAt(base, index));
    s.heartbeat = readLE(slotAt(base, index) + 8);
    s.pid = readLE(pidAt(base, index));
    s.startTime = readLE(startTimeAt(base, index));
    return s;
}

ProcessTable::ProcessTable(std::int64_t instanceId, bool claimSlot, const QString& key)
    : m_memory(key)
    , m_instanceId(instanceId)
{
    m_available = open();
    if (m_available && claimSlot)
        claim();
}

ProcessTable::~ProcessTable()
{
    if (m_available && m_slotIndex >= 0) {
        processtable_detail::SegmentLock lock(m_memory);
        if (lock.locked()) {
            unsigned char* slot = slotAt(m_memory.data(), m_slotIndex);
            if (readLE(slot) == m_instanceId) {
                writeLE(slot, 0);
                writeLE(slot + 8, 0);
                writeLE(pidAt(m_memory.data(), m_slotIndex), 0);
                writeLE(startTimeAt(m_memory.data(), m_slotIndex), 0);
            }
        }
    }
    if (m_memory.isAttached())
        m_memory.detach();
}

bool ProcessTable::open()
{
    auto createZeroed = [this]() {
        if (!m_memory.create(kSegmentBytes, QSharedMemory::ReadWrite))
            return false;
        processtable_detail::SegmentLock lock(m_memory);
        std::memset(m_memory.data(), 0, static_cast<std::size_t>(kSegmentBytes));
        return true;
    };
    bool ok = createZeroed() || m_memory.attach(QSharedMemory::ReadWrite);
    if (!ok) {
        // Attaching read-only and detaching at once releases a stale handle of the key.
        {
            QSharedMemory stale(m_memory.key());
            if (stale.attach(QSharedMemory::ReadOnly))
                stale.detach();
        }
        ok = createZeroed() || m_memory.attach(QSharedMemory::ReadWrite);
    }
    if (ok && m_memory.size() < kSegmentBytes) {
        // A smaller table left by an older build after a crash: detaching removes it when no
        // process uses it any more.
        m_memory.detach();
        ok = createZeroed() || m_memory.attach(QSharedMemory::ReadWrite);
    }
    if (ok && m_memory.size() < kSegmentBytes) {
        logPrintf(LogError, "ProcessTable: shared memory has %d bytes, %d expected", static_cast<int>(m_memory.size()),
                  kSegmentBytes);
        m_memory.detach();
        return false;
    }
    if (!ok) {
        logError(QStringLiteral("ProcessTable: could not open shared memory: %1").arg(m_memory.errorString()));
        return false;
    }
    return true;
}

void ProcessTable::claim()
{
    processtable_detail::SegmentLock lock(m_memory);
    if (!lock.locked())
        return;
    void* data = m_memory.data();
    const std::int64_t time = now();
    const std::int64_t pid = static_cast<std::int64_t>(::getpid());
    const std::int64_t started = processStartTime(pid);
    for (int i = 0; i < kSlotCount; ++i) {
        // A slot is free when empty or when its process is gone (a crash leaves it set). The
        // whole claim, heartbeat included, is one write under the lock: a slot seen half-written
        // by another starting instance would look free.
        if (isAlive(slotFrom(data, i), time))
            continue;
        unsigned char* slot = slotAt(data, i);
        writeLE(slot, m_instanceId);
        writeLE(slot + 8, time);
        writeLE(pidAt(data, i), pid);
        writeLE(startTimeAt(data, i), started);
        m_slotIndex = i;
        break;
    }
}

std::int64_t ProcessTable::provisionalId()
{
    return -static_cast<std::int64_t>(::getpid());
}

void ProcessTable::setInstanceId(std::int64_t id)
{
    if (m_available && m_slotIndex >= 0) {
        processtable_detail::SegmentLock lock(m_memory);
        if (lock.locked()) {
            unsigned char* slot = slotAt(m_memory.data(), m_slotIndex);
            if (readLE(slot) == m_instanceId)
                writeLE(slot, id);
        }
    }
    m_instanceId = id;
}

void ProcessTable::heartbeat()
{
    if (!m_available || m_slotIndex < 0)
        return;
    const std::int64_t time = now();
    processtable_detail::SegmentLock lock(m_memory);
    if (!lock.locked())
        return;
    unsigned char* slot = slotAt(m_memory.data(), m_slotIndex);
    if (readLE(slot) == m_instanceId)
        writeLE(slot + 8, time);
}

std::vector<ProcessTable::Slot> ProcessTable::readAll()
{
    std::vector<Slot> entries;
    if (!m_available)
        return entries;
    unsigned char copy[kSegmentBytes];
    {
        processtable_detail::SegmentLock lock(m_memory);
        if (!lock.locked())
            return entries;
        std::memcpy(copy, m_memory.constData(), sizeof copy);
    }
    entries.reserve(kSlotCount);
    for (int i = 0; i < kSlotCount; ++i)
        entries.push_back(slotFrom(copy, i));
    return entries;
}

int ProcessTable::countInstances()
{
    const std::int64_t time = now();
    int count = 0;
    for (const Slot& s : readAll())
        if (s.id != 0 && (s.id == m_instanceId || isAlive(s, time)))
            ++count;
    return count;
}

bool ProcessTable::removeLiveInstances(std::vector<std::int64_t>& ids)
{
    std::vector<Slot> entries = readAll();
    // An instance between taking its database record and writing its id into its slot would look
    // dead: the table is read again until no live slot has a provisional id.
    const auto pending = [this](const std::vector<Slot>& table) {
        const std::int64_t time = now();
        return std::any_of(table.begin(), table.end(), [&](const Slot& s) {
            return s.id < 0 && s.id != m_instanceId && isAlive(s, time);
        });
    };
    for (int waited = 0; waited < kProvisionalWaitMs && pending(entries); waited += 20) {
        ::usleep(20 * 1000);
        entries = readAll();
    }
    const std::int64_t time = now();
    std::vector<std::int64_t> alive;
    for (const Slot& s : entries) {
        if (s.id == 0)
            continue;
        if (s.id == m_instanceId || isAlive(s, time))
            alive.push_back(s.id);
    }
    // This instance counts as alive even without a slot (table full or unavailable).
    alive.push_back(m_instanceId);
    ids.erase(std::remove_if(ids.begin(), ids.end(),
                             [&](std::int64_t id) { return std::find(alive.begin(), alive.end(), id) != alive.end(); }),
              ids.end());
    return !ids.empty();
}
