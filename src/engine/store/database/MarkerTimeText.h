#pragma once
// Texts of a frame range as times, for marker lists, read-outs and export names.

#include "engine/signal/dsp/FrameRange.h"

#include <QString>

#include <cstdint>
#include <string>

class FileMarkerData;
class FrameNumberFormatter;

// The start time alone for a point (start equals end), else "start - end". The out texts, when
// given, take the start and end times and the length as a duration (end and length empty for a
// point).
QString formatTimeRange(const FrameRange& range, double secondsPerFrame, const FrameNumberFormatter& formatter,
                        bool withUnit, int decimals, QString* startText = nullptr, QString* endText = nullptr,
                        QString* lengthText = nullptr);

// The same joined with " - ", with two decimals when asked, else whole seconds.
std::wstring formatTimeRangeWide(const FrameRange& range, double secondsPerFrame,
                                 const FrameNumberFormatter& formatter, bool twoDecimals, bool withUnit = true);

// A marker's range in the time format and with the seconds per frame of its file's record in
// the list (a file the list does not know gives its empty record: every time reads 0).
QString formatMarkerTimeRange(const FileMarkerData& list, std::int64_t fileId, const FrameRange& range,
                              bool withUnit, int decimals);
