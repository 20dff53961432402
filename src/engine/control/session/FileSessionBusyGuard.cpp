#include "engine/control/session/FileSessionBusyGuard.h"

#include <algorithm>
#include <vector>

namespace FileSessionBusyGuardDetail {

// Guards nest (a conversion reads one session while it writes another, an open may save), so a
// session appears once per guard that holds it.
std::vector<const FileSession*>& busySessions()
{
    static std::vector<const FileSession*> sessions;
    return sessions;
}

} // namespace FileSessionBusyGuardDetail

FileSessionBusyGuard::FileSessionBusyGuard(const FileSession* session) : m_session(session)
{
    if (m_session)
        FileSessionBusyGuardDetail::busySessions().push_back(m_session);
}

FileSessionBusyGuard::~FileSessionBusyGuard()
{
    if (!m_session)
        return;
    auto& sessions = FileSessionBusyGuardDetail::busySessions();
    const auto it = std::find(sessions.begin(), sessions.end(), m_session);
    if (it != sessions.end())
        sessions.erase(it);
}

bool FileSessionBusyGuard::isBusy(const FileSession* session)
{
    if (!session)
        return false;
    const auto& sessions = FileSessionBusyGuardDetail::busySessions();
    return std::find(sessions.begin(), sessions.end(), session) != sessions.end();
}
