/*
 * Each try, from the timer or from a direct call, runs through tryOnce, which opens the database
 * and sorts the result into open, failed or still locked. The first two stop the timer and then
 * call back; the last leaves it running. m_lockedSince and m_lastReport, both -1 until first set,
 * carry the start of the lock and the last report between tries.
 */
#include "engine/store/database/MarkerDBRetry.h"

#include "engine/store/database/MarkerDB.h"
#include "foundation/Log.h"

#include <QElapsedTimer>
#include <QString>

#include <memory>
#include <utility>

namespace MarkerDBRetryDetail {

// Counts from this call, so its values are never negative and -1 stays free to mean that no lock
// was noted.
MarkerDBRetry::Clock steadyClock()
{
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    return [timer] { return static_cast<std::int64_t>(timer->elapsed()); };
}

// Rounds down: 59999 ms reads "59 s", 150000 ms reads "2 min".
QString lockedFor(std::int64_t ms)
{
    const std::int64_t minutes = ms / 60000;
    return minutes >= 1 ? QStringLiteral("%1 min").arg(minutes) : QStringLiteral("%1 s").arg(ms / 1000);
}

} // namespace MarkerDBRetryDetail

MarkerDBRetry::MarkerDBRetry(MarkerDB& db, std::wstring path, int intervalMs, std::function<void()> opened,
                             std::function<void()> failed, Clock clock)
    : m_db(db), m_path(std::move(path)), m_opened(std::move(opened)), m_failed(std::move(failed)),
      m_clock(clock ? std::move(clock) : MarkerDBRetryDetail::steadyClock())
{
    m_timer.setInterval(intervalMs);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { tryOnce(); });
}

void MarkerDBRetry::start()
{
    if (m_db.isOpen())
        return;
    // A repeated start keeps the first lock time and logs nothing, though it restarts the
    // interval.
    if (m_lockedSince < 0) {
        m_lockedSince = m_lastReport = m_clock();
        logError(QStringLiteral("The marker database '%1' is locked by another process; it is tried again every %2 s "
                                "in the background.")
                     .arg(QString::fromStdWString(m_path))
                     .arg(m_timer.interval() / 1000.0));
    }
    m_timer.start();
}

bool MarkerDBRetry::tryOnce()
{
    if (m_db.isOpen()) {
        m_timer.stop();
        return true;
    }
    // A try that waited for the lock would hold up the window.
    const int wait = m_db.busyTimeout();
    m_db.setBusyTimeout(0);
    const bool opened = m_db.openOrCreateFileMarkerDB(m_path);
    // Put back before either callback runs, so that they find the database with its usual wait.
    m_db.setBusyTimeout(wait);
    const std::int64_t now = m_clock();
    // Without a start before it, the lock is counted from this first try.
    if (m_lockedSince < 0)
        m_lockedSince = m_lastReport = now;
    if (opened) {
        m_timer.stop();
        logMessage(QStringLiteral("The marker database '%1' is free now (after %2 locked) and in use.")
                       .arg(QString::fromStdWString(m_path), MarkerDBRetryDetail::lockedFor(now - m_lockedSince)));
        if (m_opened)
            m_opened();
        return true;
    }
    if (!m_db.lastOpenWasLocked()) {
        m_timer.stop();
        logError(QStringLiteral("The marker database '%1' could not be opened: %2")
                     .arg(QString::fromStdWString(m_path), m_db.lastOpenProblem()));
        if (m_failed)
            m_failed();
        return false;
    }
    // Measured from the last report made, so a late try gives one report and not several to catch
    // up.
    if (now - m_lastReport >= kReportIntervalMs) {
        m_lastReport = now;
        logWarning(QStringLiteral("The marker database '%1' is still locked by another process (for %2).")
                       .arg(QString::fromStdWString(m_path), MarkerDBRetryDetail::lockedFor(now - m_lockedSince))
                       .toUtf8()
                       .constData());
    }
    return false;
}
