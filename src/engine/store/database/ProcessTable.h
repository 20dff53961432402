// The table of running instances: 50 slots in shared memory, each holding an instance id and a
// heartbeat time refreshed every 5 seconds, so that an instance can tell whether it runs alone
// and which instances recorded in the marker database have died. An instance is alive while its
// process runs: a process whose GUI thread is busy for a while (a long load, a slow save) misses
// heartbeats but must not lose its records to another instance's crash restore. The key is private to the user
// and to the marker database: instance numbers are counted per database, so instances of another
// data folder must not count as live ones of this one.
// GUI thread only within a process; the shared memory's lock guards every access.
#pragma once

#include <QSharedMemory>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class ProcessTable
{
public:
    static constexpr int kSlotCount = 50;
    static constexpr int kSlotBytes = 16;
    // Slots, then one process id (64-bit) per slot, then the start time of that process (clock
    // ticks since boot, 64-bit) per slot: a crashed instance is seen at once, since shared memory
    // outlives its processes here, and a process id handed to another program later is not taken
    // for the instance.
    static constexpr int kSegmentBytes = kSlotCount * kSlotBytes + kSlotCount * 8 + kSlotCount * 8;
    static constexpr std::int64_t kAliveWindowMs = 5500;
    static constexpr int kHeartbeatIntervalMs = 5000;
    // How long a reader waits for provisional ids to be replaced.
    static constexpr int kProvisionalWaitMs = 3000;

    // Opens (creating when needed) the table; with claim, takes a slot for instanceId.
    ProcessTable(std::int64_t instanceId, bool claim, const QString& key);
    ~ProcessTable();
    ProcessTable(const ProcessTable&) = delete;
    ProcessTable& operator=(const ProcessTable&) = delete;

    // Writes the current time into this instance's slot.
    void heartbeat();
    // The id of a run that claims its slot before the marker database gives it its instance id:
    // negative, unique to the process. A reader that meets a live slot with such an id waits for
    // the real id, since the instance may already have its record in the database.
    static std::int64_t provisionalId();
    // Puts the instance id into the claimed slot (the database's id replacing the provisional one;
    // 0 when the run has no record).
    void setInstanceId(std::int64_t id);
    // Instances that are alive (this one always counts).
    int countInstances();
    // Removes from ids (ascending) every instance that is alive: this instance, or one whose
    // process (the same process id with the same start time) still runs. A slot without a process
    // id (written by an older build) is alive while its heartbeat is younger than 5.5 s. True
    // when ids remain.
    bool removeLiveInstances(std::vector<std::int64_t>& ids);

    int slotIndex() const { return m_slotIndex; }
    bool isAvailable() const { return m_available; }
    std::int64_t instanceId() const { return m_instanceId; }

    // "50F7BDDB-3547-4a15-9D7C-941E972B932B-processtable-<user id>-<digest>", the digest (SHA-1,
    // hexadecimal) of the marker database's path made absolute (and canonical where it exists).
    static QString defaultKey(const QString& databasePath);
    // Milliseconds since the epoch; tests replace the clock to age heartbeats.
    using Clock = std::function<std::int64_t()>;
    static void setClockForTests(Clock clock);
    // The start time of a process (clock ticks since boot, from /proc); 0 when it cannot be read.
    static std::int64_t processStartTime(std::int64_t pid);

private:
    struct Slot
    {
        std::int64_t id = 0;
        std::int64_t heartbeat = 0;
        std::int64_t pid = 0;
        std::int64_t startTime = 0;
    };

    bool open();
    void claim();
    std::vector<Slot> readAll();
    static std::int64_t now();
    static bool processExists(std::int64_t pid);
    static bool isAlive(const Slot& slot, std::int64_t time);
    static Slot slotFrom(const void* data, int index);

    QSharedMemory m_memory;
    std::int64_t m_instanceId = 0;
    int m_slotIndex = -1;
    bool m_available = false;
};
