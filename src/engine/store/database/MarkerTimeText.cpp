/*
 * Frame positions are multiplied by the seconds per frame and written by a FrameNumberFormatter,
 * one time after the other, through timeText. The two range functions differ in string type and in
 * the extra texts they give; the marker function takes format and frame length from the list and
 * passes them to the first.
 */
#include "engine/store/database/MarkerTimeText.h"

#include "engine/store/database/FileMarker.h"
#include "foundation/FrameNumberFormatter.h"

namespace MarkerTimeTextDetail {

// Outer spaces are trimmed, so that the joined text has just one on each side of the dash.
std::wstring timeText(const FrameNumberFormatter& formatter, double seconds, int decimals, bool withUnit)
{
    wchar_t buffer[64];
    formatter.formatTo(buffer, 64, decimals, seconds, withUnit);
    QString text = QString::fromWCharArray(buffer).trimmed();
    return text.toStdWString();
}

} // namespace MarkerTimeTextDetail

QString formatTimeRange(const FrameRange& range, double secondsPerFrame, const FrameNumberFormatter& formatter,
                        bool withUnit, int decimals, QString* startText, QString* endText, QString* lengthText)
{
    using MarkerTimeTextDetail::timeText;
    const QString start = QString::fromStdWString(timeText(formatter, range.start * secondsPerFrame, decimals, withUnit));
    if (startText)
        *startText = start;
    // Compares frames, not texts: a range of one frame still gives two times, which may read the
    // same with few decimals.
    if (range.start == range.end) {
        // Cleared, so that a string the caller uses again does not keep the end of an earlier
        // range.
        if (endText)
            endText->clear();
        if (lengthText)
            lengthText->clear();
        return start;
    }
    const QString end = QString::fromStdWString(timeText(formatter, range.end * secondsPerFrame, decimals, withUnit));
    if (endText)
        *endText = end;
    // Taken from the frames, not from the rounded texts: frames 4 to 16 at 0.1 s give 1.2 s. The
    // ends become doubles first, so the subtraction cannot overflow an integer.
    if (lengthText)
        *lengthText = QString::fromStdWString(
            timeText(formatter, (double(range.end) - double(range.start)) * secondsPerFrame, decimals, withUnit));
    return QStringLiteral("%1 - %2").arg(start, end);
}

std::wstring formatTimeRangeWide(const FrameRange& range, double secondsPerFrame,
                                 const FrameNumberFormatter& formatter, bool twoDecimals, bool withUnit)
{
    using MarkerTimeTextDetail::timeText;
    const int decimals = twoDecimals ? 2 : 0;
    std::wstring text = timeText(formatter, range.start * secondsPerFrame, decimals, withUnit);
    if (range.start != range.end)
        text += L" - " + timeText(formatter, range.end * secondsPerFrame, decimals, withUnit);
    return text;
}

QString formatMarkerTimeRange(const FileMarkerData& list, std::int64_t fileId, const FrameRange& range,
                              bool withUnit, int decimals)
{
    const FileMarkerData::FileInfo& info = list.fileInfo(fileId);
    FrameNumberFormatter formatter;
    // The type must be set before the call below, which takes the formatter as const.
    formatter.setType(info.timeFormat);
    return formatTimeRange(range, info.secondsPerFrame, formatter, withUnit, decimals);
}
