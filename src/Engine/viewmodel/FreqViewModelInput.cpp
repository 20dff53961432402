#include "Engine/viewmodel/FreqViewModelInput.h"

#include <algorithm>

void FreqViewModelInput::mergeFrom(const FreqViewModelInput& other)
{
    if (&other == this)
        return;
    const LinearMapping mapping = columnMapping;
    const bool changed = analysisChanged || other.analysisChanged;
    const bool restart = rangeRestart || other.rangeRestart;
    const std::int32_t level = std::min(changeLevel, other.changeLevel);
    *this = other;
    columnMapping = mapping;
    analysisChanged = changed;
    rangeRestart = restart;
    changeLevel = level;
}

void FreqViewModelInput::invalidate(int level)
{
    changeLevel = std::min(changeLevel, level);
}

void FreqViewModelInput::clearChanges()
{
    changeLevel = 8;
    analysisChanged = false;
    rangeRestart = false;
}

void FreqViewModelInput::commitRequestedRange()
{
    shownColumns = requestedColumns;
    shownHopSize = hopSize;
    const double s = static_cast<double>(hopSize) * requestedColumns.start;
    const double e = static_cast<double>(hopSize) * requestedColumns.end;
    columnMapping.valueSpan = e - s;
    columnMapping.centre = (s + e) * 0.5;
    columnMapping.centrePixel = width * 0.5;
    columnMapping.pixelsPerValue = columnMapping.valueSpan != 0.0 ? width / columnMapping.valueSpan : 0.0;
    columnMapping.valuesPerPixel = width != 0 ? columnMapping.valueSpan / width : 0.0;
}

void FreqViewModelInput::setFrameSize(int windowLength, int halfTransform)
{
    halfTransformSize = halfTransform;
    frameLength = std::min(2 * halfTransform, windowLength);
    analysisChanged = true;
    invalidate(1);
}

void FreqViewModelInput::setColorMap(double top, double range)
{
    if (top == colorMapTop && range == colorMapRange)
        return;
    colorMapTop = top;
    colorMapRange = range;
    analysisChanged = true;
    invalidate(2);
}

int FreqViewModelInput::analysableLength() const
{
    if (!isRecording)
        return fileLength;
    if (hopSize >= frameLength)
        return fileLength + frameLength / 2;
    return std::max(0, fileLength + frameLength / 2 + hopSize - frameLength);
}

void FreqViewModelInput::setFileLength(int samples)
{
    if (samples == fileLength)
        return;
    fileLength = samples;
    fileFirstColumn = 0;
    fileColumns = hopSize > 0 ? analysableLength() / hopSize : 0;
    invalidate(3);
}

void FreqViewModelInput::resetFileLength()
{
    fileFirstColumn = fileColumns = 0;
    fileLength = 0;
    rangeRestart = true;
    invalidate(1);
}

void FreqViewModelInput::setIsRecording(bool flag)
{
    if (flag == isRecording)
        return;
    isRecording = flag;
    invalidate(3);
    fileColumns = hopSize > 0 ? analysableLength() / hopSize : 0;
}

FrameRange FreqViewModelInput::clampToFile(const FrameRange& range) const
{
    const std::int32_t length = range.end - range.start;
    if (range.start < 0)
        return FrameRange(0, length);
    if (static_cast<std::int64_t>(fileLength) < static_cast<std::int64_t>(hopSize) * range.start) {
        const std::int32_t s = hopSize > 0 ? fileLength / hopSize : 0;
        return FrameRange(s, s + length);
    }
    return range;
}

bool FreqViewModelInput::requestColumns(const FrameRange& range)
{
    requestedColumns = clampToFile(range);
    if (requestedColumns == shownColumns)
        return false;
    invalidate(3);
    return true;
}

void FreqViewModelInput::setSelection(const FrameRange& samples)
{
    if (samples == selection)
        return;
    selection = samples;
    invalidate(4);
}
