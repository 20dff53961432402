#pragma once
// The size and modification time by which stored records recognise a file, read at the path's
// bytes (IO::nativePath), so that a command-line name that is not valid UTF-8 is recognised too.
// Any thread.

#include <QString>

#include <cstdint>

namespace IO
{

// Size and modification time (milliseconds since the epoch, as QFileInfo gives them) of what is at
// the path; false, 0 and 0 when nothing is there.
bool fileStamp(const QString& path, std::int64_t& size, std::int64_t& modifiedMs);

} // namespace IO
