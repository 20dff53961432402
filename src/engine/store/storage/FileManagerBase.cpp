/*
 * Turns counts of copied frames into percentages for a listener, and plays a consolidation through
 * on nothing but a map of file sizes. In that dry run a copy only adds its frames to the total.
 * Cuts, length changes and replacements update the map, so that later steps see the sizes they
 * left behind.
 */
#include "engine/store/storage/FileManagerBase.h"

#include "engine/store/audio/WaveViewModelDataSource.h"

TransferProgress::TransferProgress(WaveViewLoadListener* listener, int total) : m_listener(listener), m_total(total) {}

void TransferProgress::begin()
{
    if (m_listener)
        m_listener->startWithStringId(66);
}

bool TransferProgress::add(int k)
{
    m_done += k;
    if (!m_listener || m_total <= 0)
        return true;
    // 300 of 1200 frames give 25.0. The multiplication in double cannot overflow as an int product
    // could.
    return m_listener->progress(static_cast<double>(m_done) * 100.0 / m_total);
}

CountTransferFileManager::CountTransferFileManager(FileManagerBase* real)
{
    if (real)
        real->fileSizes(m_sizes, m_nextFileNumber);
}

bool CountTransferFileManager::removeGaps(int file, const std::vector<FrameRange>& gaps, const std::vector<FrameRange>&)
{
    int removed = 0;
    for (const FrameRange& g : gaps)
        removed += g.end - g.start;
    m_sizes[file] = frameCount(file) - removed;
    return true;
}

int CountTransferFileManager::createTempFile()
{
    return m_nextFileNumber++;
}

int CountTransferFileManager::copyFrames(int, int, int, int, int count, TransferProgress*)
{
    m_total += count;
    return count;
}

int CountTransferFileManager::frameCount(int file)
{
    const auto it = m_sizes.find(file);
    return it == m_sizes.end() ? 0 : it->second;
}

bool CountTransferFileManager::setLength(int file, int frames)
{
    m_sizes[file] = frames;
    return true;
}

bool CountTransferFileManager::replaceWithSibling(int file, int sibling)
{
    // Must precede the erase, after which the sibling counts as 0 frames.
    m_sizes[file] = frameCount(sibling);
    m_sizes.erase(sibling);
    return true;
}
