// The text beside the recording folder on the recording settings page: free space and the
// recording time it holds.
#pragma once

#include <QString>

#include <string>

// "%.1f %s remaining (%s)" from the UI string table: the free space of the folder's volume in
// GB (above 1 GB) or MB, and the hours and minutes of recording at bytesPerSecond. Empty when the
// free space cannot be told or bytesPerSecond is not positive. GUI thread (string table).
QString freeSpaceText(const std::wstring& folder, int bytesPerSecond);
// The same from a known number of free bytes.
QString freeSpaceTextForBytes(uint64_t freeBytes, int bytesPerSecond);
