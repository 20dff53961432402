// A marker database that another process held locked when the program started: tried again in
// the background (a timer of the GUI thread, each try without waiting for the lock) until it
// opens, or fails for another reason than the lock. GUI thread.
#pragma once

#include <QTimer>

#include <functional>
#include <string>

class MarkerDB;

class MarkerDBRetry
{
public:
    // opened is called once, after the database has opened; failed once when a try fails for
    // another reason than a lock (the retries then stop).
    MarkerDBRetry(MarkerDB& db, std::wstring path, int intervalMs, std::function<void()> opened,
                  std::function<void()> failed);
    MarkerDBRetry(const MarkerDBRetry&) = delete;
    MarkerDBRetry& operator=(const MarkerDBRetry&) = delete;

    void start();
    bool isRunning() const { return m_timer.isActive(); }
    // One try now; true when the database is open afterwards.
    bool tryOnce();

private:
    MarkerDB& m_db;
    std::wstring m_path;
    std::function<void()> m_opened;
    std::function<void()> m_failed;
    QTimer m_timer;
};
