/*
 * Keeps an edited sound as lists of blocks, each mapping a run of sequence frames to a numbered
 * file: file frame = sequence frame + offst, and a block ends where the next one starts, the last
 * at endFrame. Edits cut and shift these lists while the sound stays where it is in the files. The
 * main list is the current sequence and the command lists hold what registered commands still
 * need; both count as references when a file is compacted. Consolidation writes the sequence into
 * one file and re-points the command lists at it, copying frames before any block is pointed at
 * their new place. Compaction logs the gaps it removes, and the remapping after a rewrite uses up
 * that log.
 */
#include "engine/store/storage/DataManager.h"

#include "engine/store/storage/FileManagerBase.h"
#include "foundation/Log.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlWriter.h"

#include <algorithm>
#include <limits>

namespace DataManagerDetail {

// Frames [fileStart, fileEnd) of the file being re-pointed move to frame f - delta of newFile.
struct Segment {
    int32_t fileStart;
    int32_t fileEnd;
    int32_t newFile;
    // Subtracted from the old file frame: with fileStart 1000 and delta 1000, frame 1200 becomes
    // frame 200 of newFile.
    int32_t delta;
};

// Re-points the blocks of file whose frames lie in the segments. A block wholly inside one of
// `whole` (tried in order) takes that one; otherwise it is cut at the boundaries of `clipped`
// (sorted, not overlapping) and each inside part is re-pointed on its own. Parts outside keep
// their mapping. With movedOnly, blocks with offset 0 are left alone. Merges a changed list.
bool repointBlocks(BlockList& list, int32_t file, const std::vector<Segment>& whole, const std::vector<Segment>& clipped,
                   bool movedOnly = false)
{
    std::vector<DataBlock> out;
    out.reserve(list.blocks.size());
    bool changed = false;
    for (size_t i = 0; i < list.blocks.size(); ++i) {
        const DataBlock b = list.blocks[i];
        const int32_t end = list.blockEnd(i);
        // Blocks of other files and empty blocks pass through unchanged.
        if (b.filen != file || end <= b.start || (movedOnly && b.offst == 0)) {
            out.push_back(b);
            continue;
        }
        // The block's range [a, z) in file frames, the coordinates the segments use.
        const int32_t a = b.start + b.offst;
        const int32_t z = end + b.offst;
        // Tried before any cutting, so a block that fits one piece stays whole even where the
        // clipped segments have a boundary inside it.
        const auto inside = std::find_if(whole.begin(), whole.end(),
                                         [&](const Segment& s) { return s.fileStart <= a && z <= s.fileEnd; });
        if (inside != whole.end()) {
            // The start stays and only the file side moves. A block at 100 with offst 900 reads
            // frame 1000; with delta 1000 its offst becomes -100 and it reads frame 0 of the new
            // file.
            out.push_back({b.start, inside->newFile, b.offst - inside->delta});
            changed = true;
            continue;
        }
        int32_t pos = a;
        // Finds the first segment that ends after a. The search is valid because sorted segments
        // that do not overlap also have ascending ends.
        auto it = std::lower_bound(clipped.begin(), clipped.end(), a,
                                   [](const Segment& s, int32_t v) { return s.fileEnd <= v; });
        for (; it != clipped.end() && it->fileStart < z; ++it) {
            if (it->fileStart > pos) {
                out.push_back({pos - b.offst, file, b.offst});
                pos = it->fileStart;
            }
            const int32_t partEnd = std::min(it->fileEnd, z);
            // pos - b.offst turns a file frame back into a sequence frame. A block at 0 with offst
            // 100 and 50 frames, met by a segment 120 to 140, becomes blocks at 0, 20 and 40, of
            // which only the middle one is re-pointed.
            out.push_back({pos - b.offst, it->newFile, b.offst - it->delta});
            changed = true;
            pos = partEnd;
        }
        if (pos < z)
            out.push_back({pos - b.offst, file, b.offst});
    }
    if (changed) {
        list.blocks = std::move(out);
        list.mergeAdjacent();
    }
    return changed;
}

// Segments of non-overlapping ranges that move each range to newFile.
std::vector<Segment> sortedSegments(std::vector<Segment> segs)
{
    std::sort(segs.begin(), segs.end(), [](const Segment& x, const Segment& y) { return x.fileStart < y.fileStart; });
    return segs;
}

// Entries that may overlap, clipped so that each frame belongs to the first entry covering it.
std::vector<Segment> clipOverlaps(const std::vector<Segment>& entries)
{
    // Entries 0 to 100 and 50 to 150 give 0 to 100 and 100 to 150. The cut part keeps the delta of
    // its own entry, so its frames still land where that entry was copied.
    std::vector<Segment> result;
    FrameRangeList covered;
    for (const Segment& e : entries) {
        FrameRangeList piece{FrameRange(e.fileStart, e.fileEnd)};
        FrameRangeList inside;
        FrameRangeList outside;
        splitByCoverage(covered, piece, inside, outside, false);
        for (const FrameRange& r : outside)
            result.push_back({r.start, r.end, e.newFile, e.delta});
        covered.push_back(FrameRange(e.fileStart, e.fileEnd));
        normaliseRanges(covered);
    }
    return sortedSegments(std::move(result));
}

// The normalised file ranges of file that a list references (blocks with offset 0 skipped when
// movedOnly is set).
void referencedRanges(const BlockList& list, int32_t file, FrameRangeList& ranges, bool movedOnly = false)
{
    // Ranges are appended as found, unsorted and possibly overlapping, so that several lists can
    // be collected into one. Callers run normaliseRanges afterwards.
    for (size_t i = 0; i < list.blocks.size(); ++i) {
        const DataBlock& b = list.blocks[i];
        const int32_t end = list.blockEnd(i);
        if (b.filen == file && end > b.start && !(movedOnly && b.offst == 0))
            ranges.push_back(FrameRange(b.start + b.offst, end + b.offst));
    }
}

} // namespace DataManagerDetail

// ---- BlockList ------------------------------------------------------------------------------

int32_t BlockList::shiftTo(int32_t position)
{
    if (blocks.empty())
        return 0;
    // start and offst move by opposite amounts, so each block reads the same file frames as
    // before: start 10 with offst 5 moved to 30 gets offst -15, and both add up to 15.
    const int32_t diff = position - blocks.front().start;
    for (DataBlock& b : blocks) {
        b.start += diff;
        b.offst -= diff;
    }
    endFrame += diff;
    return diff;
}

// Blocks c to d - 1 are those that start inside the range; block c - 1 may still reach into it.
// With blocks at 0, 100 and 200, the range 50 to 150 gives c = 1 and d = 2. Both can equal
// blocks.size(). Needs ascending starts and a range that does not run backwards.
void BlockList::findRange(const FrameRange& range, size_t& c, size_t& d) const
{
    const auto byStart = [](const DataBlock& b, int32_t v) { return b.start < v; };
    c = static_cast<size_t>(std::lower_bound(blocks.begin(), blocks.end(), range.start, byStart) - blocks.begin());
    d = static_cast<size_t>(std::lower_bound(blocks.begin() + static_cast<std::ptrdiff_t>(c), blocks.end(), range.end, byStart) -
                            blocks.begin());
}

// Copies the blocks that reach into the range, at their sequence positions rather than from 0.
// endFrame of the copy is left to the caller, and without it the last copied block has no proper
// end.
void BlockList::copyCovered(const FrameRange& range, size_t c, size_t d, BlockList& copyOut) const
{
    copyOut.blocks.clear();
    size_t first = c;
    // No block starts exactly at the range, so the one before it supplies the first frames.
    if (c > 0 && !(c < blocks.size() && blocks[c].start == range.start))
        first = c - 1;
    for (size_t i = first; i < d; ++i)
        copyOut.blocks.push_back(blocks[i]);
    // Trimming the head needs no change to offst, as the mapping holds for every frame of the
    // block.
    if (!copyOut.blocks.empty())
        copyOut.blocks.front().start = range.start;
}

// Cuts the range out and closes the hole. With blocks at 0 and 100 and an end of 200, removing 50
// to 150 adds a split at 150, erases the block at 100 and moves the split to 50, leaving an end of
// 100. The copy has to be taken before the blocks change.
void BlockList::removeRange(const FrameRange& range, BlockList* copyOut, bool merge)
{
    size_t c = 0;
    size_t d = 0;
    findRange(range, c, d);
    if (copyOut) {
        copyCovered(range, c, d, *copyOut);
        copyOut->endFrame = range.end;
    }
    const int32_t oldEnd = endFrame;
    const int32_t length = range.end - range.start;
    endFrame -= length;
    if (d > 0) {
        const int32_t nextStart = d < blocks.size() ? blocks[d].start : oldEnd;
        // The range ends inside block d - 1, so its tail becomes a block of its own that survives
        // the erase. For a range within a single block c equals d: nothing is erased, and the
        // split alone separates head and tail.
        if (range.end < nextStart) {
            DataBlock split = blocks[d - 1];
            split.start = range.end;
            blocks.insert(blocks.begin() + static_cast<std::ptrdiff_t>(d), split);
        }
    }
    blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(c), blocks.begin() + static_cast<std::ptrdiff_t>(d));
    for (size_t i = c; i < blocks.size(); ++i) {
        // What start loses, offst gains, so the moved blocks still read the same file frames.
        blocks[i].start -= length;
        blocks[i].offst += length;
    }
    if (merge)
        mergeAdjacent();
}

void BlockList::copyRange(const FrameRange& range, BlockList& copyOut) const
{
    size_t c = 0;
    size_t d = 0;
    findRange(range, c, d);
    copyCovered(range, c, d, copyOut);
    copyOut.endFrame = range.end;
}

// Opens a hole as long as the range and puts the blocks of other into it. Their starts must
// already be sequence positions inside the range, and other must not be this list, since its
// blocks are read while this vector grows.
void BlockList::insertBlocks(const BlockList& other, const FrameRange& range, bool merge)
{
    // An empty list takes over the other one whole, including its endFrame; range is not looked at
    // and nothing is merged.
    if (endFrame == 0) {
        blocks = other.blocks;
        endFrame = other.endFrame;
        return;
    }
    const auto byStart = [](const DataBlock& b, int32_t v) { return b.start < v; };
    size_t c = static_cast<size_t>(std::lower_bound(blocks.begin(), blocks.end(), range.start, byStart) - blocks.begin());
    const int32_t oldEnd = endFrame;
    const int32_t length = range.end - range.start;
    endFrame += length;
    if (c > 0) {
        const int32_t endOfPrevious = c < blocks.size() ? blocks[c].start : oldEnd;
        // The insertion point lies inside block c - 1. Inserting 20 frames at 50 into a block
        // covering 0 to 100 splits off a tail at 50, which the loop below moves to 70 with offst
        // lowered by 20.
        if (range.start < endOfPrevious) {
            DataBlock split = blocks[c - 1];
            split.start = range.start;
            blocks.insert(blocks.begin() + static_cast<std::ptrdiff_t>(c), split);
        }
    }
    blocks.insert(blocks.begin() + static_cast<std::ptrdiff_t>(c), other.blocks.begin(), other.blocks.end());
    for (size_t i = c + other.blocks.size(); i < blocks.size(); ++i) {
        blocks[i].start += length;
        blocks[i].offst -= length;
    }
    if (merge)
        mergeAdjacent();
}

// Overwrites the range without changing the length, so endFrame and the later blocks stay where
// they are. copyOut receives the old blocks but not an endFrame.
void BlockList::replaceRange(const BlockList& other, const FrameRange& range, BlockList* copyOut)
{
    size_t c = 0;
    size_t d = 0;
    findRange(range, c, d);
    const int32_t nextStart = d < blocks.size() ? blocks[d].start : endFrame;
    if (copyOut)
        copyCovered(range, c, d, *copyOut);
    bool continuesBefore = false;
    int32_t rememberedStart = 0;
    // The new sound carries on from the block before it. That block is erased too, and the first
    // new block later takes over its start, so the two become one.
    if (c >= 1 && !other.blocks.empty() && other.blocks.front().continues(blocks[c - 1])) {
        --c;
        rememberedStart = blocks[c].start;
        continuesBefore = true;
    }
    if (d > 0 && range.end < nextStart) {
        // The tail is copied before the erase, because block d - 1 may be the very block that is
        // removed.
        DataBlock split = blocks[d - 1];
        split.start = range.end;
        blocks.insert(blocks.begin() + static_cast<std::ptrdiff_t>(d), split);
    } else if (d < blocks.size() && !other.blocks.empty() && other.blocks.back().continues(blocks[d])) {
        // The next block only continues the last new one. With it gone, the new block reaches to
        // the following start, which covers the same frames.
        ++d;
    }
    blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(c), blocks.begin() + static_cast<std::ptrdiff_t>(d));
    blocks.insert(blocks.begin() + static_cast<std::ptrdiff_t>(c), other.blocks.begin(), other.blocks.end());
    if (continuesBefore && !other.blocks.empty())
        blocks[c].start = rememberedStart;
    mergeAdjacent();
}

// Dropping a continuing block is enough to join it to the one before, as ends are not stored but
// follow from the next start. Works in place, with kept as the last block retained.
void BlockList::mergeAdjacent()
{
    if (blocks.size() < 2)
        return;
    size_t kept = 0;
    for (size_t i = 1; i < blocks.size(); ++i) {
        if (blocks[i].continues(blocks[kept]))
            continue;
        blocks[++kept] = blocks[i];
    }
    blocks.resize(kept + 1);
}

// Adds to what files already holds, then sorts and removes duplicates over the whole vector.
void BlockList::referencedFiles(std::vector<int>& files) const
{
    for (const DataBlock& b : blocks)
        files.push_back(b.filen);
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
}

// ---- DataManager ----------------------------------------------------------------------------

using DataManagerDetail::Segment;

// The file manager is not owned: consolidate passes the address of a local one.
DataManager::DataManager(FileManagerBase* files) : m_files(files) {}

// Leaves m_files and commandRegistry alone. The dry run in consolidate depends on it, since the
// copy must keep its counting file manager.
DataManager& DataManager::operator=(const DataManager& other)
{
    if (this != &other) {
        main = other.main;
        commandLists = other.commandLists;
        compactionLog = other.compactionLog;
        nextCommandId = other.nextCommandId;
        clearing = other.clearing;
    }
    return *this;
}

void DataManager::clear()
{
    main = BlockList();
    commandLists.clear();
    compactionLog.clear();
    nextCommandId = 0;
    clearing = false;
}

void DataManager::resetToFile(int file, int frames)
{
    clear();
    main.blocks.push_back({0, file, 0});
    main.endFrame = frames;
}

// The frames must already be at the end of the file. With 1000 frames in the file, 100 of them
// new, and a sequence end of 600, the offset is 300, so frame 600 reads file frame 900. While the
// mapping stays the same no block is added; raising endFrame extends the last one.
void DataManager::appendRecorded(int file, int count)
{
    const int32_t offset = m_files->frameCount(file) - main.endFrame - count;
    if (main.blocks.empty() || main.blocks.back().filen != file || main.blocks.back().offst != offset)
        main.blocks.push_back({main.endFrame, file, offset});
    main.endFrame += count;
}

// Frame 0 of the file lands on range.start, hence the negative offset.
void DataManager::replaceWithFile(int file, const FrameRange& range, BlockList* copyOut)
{
    BlockList piece;
    piece.blocks.push_back({range.start, file, -range.start});
    piece.endFrame = range.end;
    main.replaceRange(piece, range, copyOut);
}

// Drops the frames of a file that no list reads and closes the gaps. Blocks reading 100 to 200 and
// 300 to 400 end up at 0 to 100 and 100 to 200, with offsets lowered by 100 and 200, and the file
// shrinks to 200 frames. A file without references is cut to length 0. Source files are left as
// they are, which counts as success.
bool DataManager::collectGarbage(int file)
{
    if (m_files->isSourceFile(file))
        return true;
    struct Ref {
        // Points into the block vectors, so no list may gain or lose blocks until the new offsets
        // are written.
        DataBlock* block;
        int32_t fileStart;
        int32_t fileEnd;
    };
    std::vector<Ref> refs;
    const auto gather = [&](BlockList& list) {
        for (size_t i = 0; i < list.blocks.size(); ++i) {
            DataBlock& b = list.blocks[i];
            if (b.filen == file)
                refs.push_back({&b, b.start + b.offst, list.blockEnd(i) + b.offst});
        }
    };
    gather(main);
    for (auto& entry : commandLists)
        gather(entry.second);
    std::sort(refs.begin(), refs.end(), [](const Ref& x, const Ref& y) {
        return x.fileStart < y.fileStart || (x.fileStart == y.fileStart && x.fileEnd < y.fileEnd);
    });

    std::vector<int32_t> newOffsets(refs.size());
    std::vector<FrameRange> gaps;        // in the file's coordinates before the removal
    std::vector<FrameRange> loggedGaps;  // each after the earlier gaps were removed
    std::vector<FrameRange> runs;
    // w is the end of the kept frames after compaction, removed the number of frames dropped so
    // far.
    int32_t w = 0;
    int32_t removed = 0;
    for (size_t i = 0; i < refs.size();) {
        const int32_t runStart = refs[i].fileStart;
        int32_t runEnd = refs[i].fileEnd;
        size_t j = i + 1;
        // Blocks that overlap or touch form one run and move by the same amount, so shared frames
        // stay shared.
        while (j < refs.size() && refs[j].fileStart <= runEnd) {
            runEnd = std::max(runEnd, refs[j].fileEnd);
            ++j;
        }
        const int32_t s = runStart - removed;
        const int32_t g = s - w;
        if (g > 0) {
            // The same gap in two coordinate systems: in the example above the second gap is
            // logged as 100 to 200 but lies at 200 to 300 in the untouched file.
            loggedGaps.push_back(FrameRange(w, s));
            gaps.push_back(FrameRange(w + removed, runStart));
            removed += g;
        }
        for (size_t k = i; k < j; ++k)
            newOffsets[k] = refs[k].block->offst - removed;
        runs.push_back(FrameRange(runStart, runEnd));
        w = runEnd - removed;
        i = j;
    }
    // The offsets change only once the frames have moved, so a failed rewrite leaves the lists
    // pointing where the frames still are.
    if (!gaps.empty() && !m_files->removeGaps(file, gaps, runs)) {
        logPrintf(LogError, "DataManager::collectGarbage: could not compact file %i", file);
        return false;
    }
    for (size_t k = 0; k < refs.size(); ++k)
        refs[k].block->offst = newOffsets[k];
    // Appended in the order of removal, which remapAfterRewrite walks backwards.
    auto& log = compactionLog[file];
    log.insert(log.end(), loggedGaps.begin(), loggedGaps.end());
    if (!m_files->setLength(file, w)) {
        logPrintf(LogError, "DataManager::collectGarbage: could not shorten file %i to %i frames", file, w);
        return false;
    }
    return true;
}

// Gives frames that commands read but the main list does not a temporary file per range, so the
// file can then be changed without harming those commands. The command lists change only after all
// copies have succeeded.
bool DataManager::copyOutCommandOnlyRanges(int file, TransferProgress* progress)
{
    FrameRangeList a;
    DataManagerDetail::referencedRanges(main, file, a);
    normaliseRanges(a);
    FrameRangeList b;
    for (const auto& entry : commandLists)
        DataManagerDetail::referencedRanges(entry.second, file, b);
    normaliseRanges(b);
    FrameRangeList covered;
    FrameRangeList onlyCommands;
    splitByCoverage(a, b, covered, onlyCommands, false);
    if (onlyCommands.empty())
        return true;

    std::vector<Segment> segs;
    for (const FrameRange& r : onlyCommands) {
        const int n = m_files->createTempFile();
        if (m_files->copyFrames(file, r.start, n, 0, r.length(), progress) != r.length()) {
            logPrintf(LogError, "DataManager: could not copy frames %i to %i of file %i", r.start, r.end, file);
            // Nothing points into the copies yet: give their space back.
            m_files->setLength(n, 0);
            for (const Segment& s : segs)
                m_files->setLength(s.newFile, 0);
            return false;
        }
        // Each range starts at frame 0 of its own file, so the delta is the range's start.
        segs.push_back({r.start, r.end, n, r.start});
    }
    // The main list is left out because it reads none of these frames. A command block that is
    // only partly inside a range is cut at the boundary.
    for (auto& entry : commandLists)
        DataManagerDetail::repointBlocks(entry.second, file, segs, segs);
    return true;
}

bool DataManager::releaseFile(int file)
{
    return copyOutCommandOnlyRanges(file, nullptr);
}

// Consolidation into a file that holds sound: the sequence is written into a new file beside
// it, which is flushed and renamed over it. Until the rename the target is untouched, and the
// lists change only after it.
bool DataManager::consolidateBeside(int target, TransferProgress* progress)
{
    m_files->markSourceFile(target);
    if (progress)
        progress->begin();

    // Frames of the target that only commands need go to files of their own first: the target's
    // old content is gone after the rename.
    if (!copyOutCommandOnlyRanges(target, progress))
        return false;

    const int sibling = m_files->createSiblingFile(target);
    if (sibling < 0) {
        logPrintf(LogError, "DataManager::consolidate: could not create a file beside file %i", target);
        return false;
    }
    // For each old file, where its pieces went. Sequence frames become file frames of the target,
    // so the delta is the block's offst: a block at 300 with offst 200 has frames 500 onward
    // written to 300 onward.
    std::map<int, std::vector<Segment>> table;
    for (size_t i = 0; i < main.blocks.size(); ++i) {
        const DataBlock b = main.blocks[i];
        const int32_t end = main.blockEnd(i);
        const int32_t length = end - b.start;
        if (length <= 0)
            continue;
        if (m_files->copyFrames(b.filen, b.start + b.offst, sibling, b.start, length, progress) != length) {
            logPrintf(LogError, "DataManager::consolidate: could not write frames %i to %i beside file %i", b.start, end,
                      target);
            m_files->discardFile(sibling);
            return false;
        }
        table[b.filen].push_back({b.start + b.offst, end + b.offst, target, b.offst});
    }
    if (!m_files->setLength(sibling, main.endFrame) || !m_files->replaceWithSibling(target, sibling)) {
        logPrintf(LogError, "DataManager::consolidate: could not replace file %i", target);
        m_files->discardFile(sibling);
        return false;
    }

    main.blocks.clear();
    if (main.endFrame > 0)
        main.blocks.push_back({0, target, 0});
    // The target's own pieces first: once repointed, blocks into the target hold new positions
    // and must not be mapped a second time.
    if (const auto own = table.find(target); own != table.end()) {
        // Commands now read only those frames of the target that the main list read too, so these
        // entries cover all of their blocks in it.
        const std::vector<Segment> clipped = DataManagerDetail::clipOverlaps(own->second);
        for (auto& entry : commandLists)
            DataManagerDetail::repointBlocks(entry.second, target, own->second, clipped);
    }
    for (const auto& [file, entries] : table) {
        if (file == target)
            continue;
        const std::vector<Segment> clipped = DataManagerDetail::clipOverlaps(entries);
        for (auto& entry : commandLists)
            DataManagerDetail::repointBlocks(entry.second, file, entries, clipped);
    }
    // The sequence no longer reads these files, so only what commands still need is kept. The
    // target stays out, as it now holds the whole sequence.
    for (const auto& entry : table)
        if (entry.first != target)
            collectGarbage(entry.first);
    for (auto& entry : commandLists)
        entry.second.mergeAdjacent();
    return true;
}

// With a listener the work is first run on a copy of the lists whose file manager only counts,
// which gives the total for the progress. The copy has to be taken before the real run changes the
// lists.
bool DataManager::consolidate(int target, WaveViewLoadListener* listener)
{
    if (!listener)
        return consolidateSteps(target, nullptr);
    CountTransferFileManager counter(m_files);
    DataManager dryRun(&counter);
    dryRun = *this;
    dryRun.consolidateSteps(target, nullptr);
    TransferProgress progress(listener, counter.total());
    return consolidateSteps(target, &progress);
}

bool DataManager::consolidateSteps(int target, TransferProgress* progress)
{
    // A target that holds sound already (the user's own file) is never written in place unless
    // nothing but its length changes: a full disk or a crash half way would leave it damaged.
    const bool inPlace = main.blocks.empty() || (main.blocks.size() == 1 && main.blocks.front().filen == target &&
                                                 main.blocks.front().offst == 0);
    // An empty target has nothing to lose and can be written directly.
    if (!inPlace && m_files->frameCount(target) > 0)
        return consolidateBeside(target, progress);

    m_files->markSourceFile(target);
    if (progress)
        progress->begin();

    // Frames of the target that only commands need go to files of their own first.
    if (!copyOutCommandOnlyRanges(target, progress))
        return false;

    // Frames of the target that the sequence needs at another position would be overwritten:
    // move them to a temporary file, and point every list that uses them there.
    FrameRangeList displaced;
    DataManagerDetail::referencedRanges(main, target, displaced, true);
    normaliseRanges(displaced);
    int tempFile = -1;
    if (!displaced.empty()) {
        tempFile = m_files->createTempFile();
        std::vector<Segment> segs;
        int32_t running = 0;
        for (const FrameRange& r : displaced) {
            if (m_files->copyFrames(target, r.start, tempFile, running, r.length(), progress) != r.length()) {
                logPrintf(LogError, "DataManager::consolidate: could not save frames %i to %i of file %i", r.start, r.end, target);
                m_files->setLength(tempFile, 0);
                return false;
            }
            // The ranges are packed one after another. For 100 to 200 and 500 to 600 the deltas
            // are 100 and 400, so frame 550 is found at 150 of the temporary file.
            segs.push_back({r.start, r.end, tempFile, r.start - running});
            running += r.length();
        }
        // Blocks of the main list with offset 0 already sit at their final place and stay. Command
        // blocks on these frames all move, whatever their offset.
        DataManagerDetail::repointBlocks(main, target, segs, segs, true);
        for (auto& entry : commandLists)
            DataManagerDetail::repointBlocks(entry.second, target, segs, segs);
    }

    // Write every piece into place.
    std::map<int, std::vector<Segment>> table;
    for (size_t i = 0; i < main.blocks.size(); ++i) {
        const DataBlock b = main.blocks[i];
        const int32_t end = main.blockEnd(i);
        const int32_t length = end - b.start;
        // What is still in the target at this point is in place and needs no copy.
        if (b.filen == target || length <= 0)
            continue;
        if (m_files->copyFrames(b.filen, b.start + b.offst, target, b.start, length, progress) != length) {
            logPrintf(LogError, "DataManager::consolidate: could not write frames %i to %i into file %i", b.start, end, target);
            return false;
        }
        table[b.filen].push_back({b.start + b.offst, end + b.offst, target, b.offst});
    }
    if (!m_files->setLength(target, main.endFrame)) {
        logPrintf(LogError, "DataManager::consolidate: could not set the length of file %i", target);
        return false;
    }

    main.blocks.clear();
    if (main.endFrame > 0)
        main.blocks.push_back({0, target, 0});

    for (const auto& [file, entries] : table) {
        const std::vector<Segment> clipped = DataManagerDetail::clipOverlaps(entries);
        for (auto& entry : commandLists)
            DataManagerDetail::repointBlocks(entry.second, file, entries, clipped);
    }
    for (const auto& entry : table)
        if (entry.first != target)
            collectGarbage(entry.first);
    for (auto& entry : commandLists)
        entry.second.mergeAdjacent();
    // Each frame saved there was one the main list needed, so it has been written into the target
    // and the commands re-pointed with it; nothing reads the temporary file any more.
    if (tempFile >= 0)
        m_files->setLength(tempFile, 0);
    return true;
}

// Turns the logged gaps, taken last to first, into a map of positions and shifts and applies it to
// all lists. The log is erased so that the same gaps are not applied twice; without a log the
// lists stay unchanged.
void DataManager::remapAfterRewrite(int file, int length)
{
    const auto it = compactionLog.find(file);
    if (it == compactionLog.end())
        return;
    if (it->second.empty()) {
        compactionLog.erase(it);
        return;
    }
    PositionShiftMap map;
    int32_t position = length;
    for (auto gap = it->second.rbegin(); gap != it->second.rend(); ++gap)
        shiftPositionMap(position, *gap, map);
    compactionLog.erase(it);

    std::vector<Segment> segs;
    for (size_t k = 0; k < map.size(); ++k) {
        const int32_t from = map[k].first;
        // A shift holds up to the next entry, and the last one has no upper limit. Entries (0, 0)
        // and (100, 50) leave frames below 100 alone and send frame 120 to 170. The map must be
        // ascending, because the segments also serve as the sorted list repointBlocks searches.
        const int32_t to = k + 1 < map.size() ? map[k + 1].first : std::numeric_limits<int32_t>::max();
        if (to > from)
            segs.push_back({from, to, file, -map[k].second});
    }
    DataManagerDetail::repointBlocks(main, file, segs, segs);
    for (auto& entry : commandLists)
        DataManagerDetail::repointBlocks(entry.second, file, segs, segs);
}

// The new list is empty apart from its end; the caller fills in the blocks. The pointer is kept
// and used when writing the lists out, so the command has to be released before it is destroyed.
int DataManager::registerCommand(const EditListClient* command, int rangeEnd)
{
    const int id = nextCommandId++;
    BlockList& list = commandLists[id];
    list = BlockList();
    list.endFrame = rangeEnd;
    commandRegistry[id] = command;
    return id;
}

// Collects the files first, then erases the list, then compacts: while the list exists its blocks
// still count as references. A negative ownFile means there is none. During clearing only the
// registry entry goes.
void DataManager::releaseCommand(int id, int ownFile)
{
    commandRegistry.erase(id);
    if (clearing)
        return;
    std::vector<int> files;
    const auto it = commandLists.find(id);
    if (it != commandLists.end()) {
        it->second.referencedFiles(files);
        commandLists.erase(it);
    }
    if (ownFile >= 0) {
        files.push_back(ownFile);
        std::sort(files.begin(), files.end());
        files.erase(std::unique(files.begin(), files.end()), files.end());
    }
    for (int f : files)
        collectGarbage(f);
}

// Restores the main list only. Blocks are taken in document order without sorting, and the binary
// searches in BlockList rely on that order being ascending.
void DataManager::readFromNode(AdvXMLParser::Element* element)
{
    main = BlockList();
    if (!element)
        return;
    AdvXMLParser::Element* mainElement = element->findChildElement(L"Main");
    if (mainElement->isNull())
        return;
    for (const auto& child : mainElement->getChildren()) {
        if (!child->isNodeType(AdvXMLParser::ElementNode) || child->getName() != L"Block")
            continue;
        const auto* blockElement = static_cast<const AdvXMLParser::Element*>(child.get());
        DataBlock b;
        readIntAttribute(b.start, blockElement->findAttribute(L"start"));
        readIntAttribute(b.filen, blockElement->findAttribute(L"filen"));
        readIntAttribute(b.offst, blockElement->findAttribute(L"offst"));
        main.blocks.push_back(b);
    }
    readIntAttribute(main.endFrame, mainElement->findAttribute(L"endFrame"));
}

namespace DataManagerDetail {
void writeBlocks(AdvXMLParser::Element* parent, const BlockList& list)
{
    for (const DataBlock& b : list.blocks) {
        AdvXMLParser::Element* e = parent->addElement(L"Block");
        setXmlInt(e->getOrAddAttribute(L"start"), b.start);
        setXmlInt(e->getOrAddAttribute(L"filen"), b.filen);
        setXmlInt(e->getOrAddAttribute(L"offst"), b.offst);
    }
}
} // namespace DataManagerDetail

void DataManager::writeToNode(AdvXMLParser::Element* element)
{
    AdvXMLParser::Element* mainElement = element->getOrAddElement(L"Main");
    setXmlInt(mainElement->getOrAddAttribute(L"endFrame"), main.endFrame);
    DataManagerDetail::writeBlocks(mainElement, main);

    AdvXMLParser::Element* commands = element->getOrAddElement(L"Commands");
    for (const auto& [id, list] : commandLists) {
        AdvXMLParser::Element* c = commands->addElement(L"Command");
        // A list whose command is not registered is still written, just without the name.
        const auto reg = commandRegistry.find(id);
        if (reg != commandRegistry.end() && reg->second)
            setAttributeString(c->getOrAddAttribute(L"ptr"), reg->second->editListName());
        setXmlInt(c->getOrAddAttribute(L"endFrame"), list.endFrame);
        DataManagerDetail::writeBlocks(c, list);
    }

    // A plain text listing of file sizes; readFromNode does not read it back, nor the command
    // lists.
    std::wstring text = L"\n";
    std::map<int, int> sizes;
    int next = 0;
    if (m_files && m_files->fileSizes(sizes, next)) {
        for (const auto& [file, frames] : sizes)
            text += L"File: " + std::to_wstring(file) + L"  size: " + std::to_wstring(frames) + L"\n";
    }
    setAttributeString(element->getOrAddElement(L"Files"), text);
}
