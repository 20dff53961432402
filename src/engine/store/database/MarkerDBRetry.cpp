#include "engine/store/database/MarkerDBRetry.h"

#include "engine/store/database/MarkerDB.h"
#include "foundation/Log.h"

#include <QString>

#include <utility>

MarkerDBRetry::MarkerDBRetry(MarkerDB& db, std::wstring path, int intervalMs, std::function<void()> opened,
                             std::function<void()> failed)
    : m_db(db), m_path(std::move(path)), m_opened(std::move(opened)), m_failed(std::move(failed))
{
    m_timer.setInterval(intervalMs);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { tryOnce(); });
}

void MarkerDBRetry::start()
{
    if (!m_db.isOpen())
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
    m_db.setBusyTimeout(wait);
    if (opened) {
        m_timer.stop();
        logMessage(QStringLiteral("The marker database '%1' is free now and in use.").arg(QString::fromStdWString(m_path)));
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
    }
    return false;
}
