// Temporary (negative) ids for files and markers that have no database row yet.
#pragma once

#include <cstdint>

class TempIdProvider
{
public:
    // -1, -2, -3 ... after construction and after every reset.
    std::int32_t newTempFileId() { return --m_tempFileId; }
    std::int32_t newTempMarkerId() { return --m_tempMarkerId; }

    // The provider of lists that have no database of their own.
    static TempIdProvider& sharedDefault();

protected:
    void resetTempIds()
    {
        m_tempFileId = 0;
        m_tempMarkerId = 0;
    }

private:
    std::int32_t m_tempFileId = 0;
    std::int32_t m_tempMarkerId = 0;
};
