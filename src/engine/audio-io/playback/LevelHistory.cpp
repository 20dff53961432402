#include "engine/audio-io/playback/LevelHistory.h"

#include <algorithm>
#include <cmath>

RunningMax::RunningMax(int n)
    : values(static_cast<size_t>(std::max(n, 1)), 0.0f)
{
}

void RunningMax::push(float x)
{
    const float a = values[static_cast<size_t>(maxIndex)];
    values[static_cast<size_t>(writeIndex)] = x;
    if (x >= a) {
        maxIndex = writeIndex;
    } else if (writeIndex == maxIndex) {
        // The old maximum was just overwritten: find the first largest remaining entry.
        maxIndex = static_cast<int>(std::max_element(values.begin(), values.end()) - values.begin());
    }
    if (++writeIndex >= static_cast<int>(values.size()))
        writeIndex = 0;
}

LevelHistory::LevelHistory()
    : peak(60)
{
}

void LevelHistory::push()
{
    // One broken block (NaN or infinity from a faulty source) would stay in the running sum for
    // good: it is left out.
    if (!std::isfinite(blockMin) || !std::isfinite(blockMax))
        return;
    const float level = std::max(std::fabs(blockMin), std::fabs(blockMax));
    peak.push(level);
    sum += level - levels[static_cast<size_t>(position)];
    levels[static_cast<size_t>(position)] = level;
    if (++position >= capacity)
        position = 0;
    if (count < capacity)
        ++count;
}

double LevelHistory::mean() const
{
    return count < 1 ? 0.0 : sum / count;
}
