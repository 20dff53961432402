// A marker database that another process held locked when the program started: tried again in
// the background (a timer of the GUI thread, each try without waiting for the lock) until it
// opens, or fails for another reason than the lock. The log says when the lock began (start), at
// most once per report interval that it lasts, and when it ended; the tries themselves log
// nothing. GUI thread.
#pragma once

#include <QTimer>

#include <cstdint>
#include <functional>
#include <string>

class MarkerDB;

class MarkerDBRetry
{
public:
    // Milliseconds of a steady clock.
    using Clock = std::function<std::int64_t()>;
    static constexpr int kReportIntervalMs = 60000;

    // opened is called once, after the database has opened; failed once when a try fails for
    // another reason than a lock (the retries then stop). clock, when given, stands in for the
    // steady clock that spaces the reports.
    MarkerDBRetry(MarkerDB& db, std::wstring path, int intervalMs, std::function<void()> opened,
                  std::function<void()> failed, Clock clock = Clock());
    MarkerDBRetry(const MarkerDBRetry&) = delete;
    MarkerDBRetry& operator=(const MarkerDBRetry&) = delete;

    // Logs that the lock began and starts the tries (nothing when the database is open).
    void start();
    bool isRunning() const { return m_timer.isActive(); }
    // One try now; true when the database is open afterwards.
    bool tryOnce();

private:
    MarkerDB& m_db;
    std::wstring m_path;
    std::function<void()> m_opened;
    std::function<void()> m_failed;
    Clock m_clock;
    QTimer m_timer;
    std::int64_t m_lockedSince = -1;
    std::int64_t m_lastReport = -1;
};
