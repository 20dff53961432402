// The edit list: a session's sound as a sequence of pieces of numbered sound files. Editing
// changes only the list; the frames stay where they are in the files. Each undoable data command
// keeps the pieces it removed or replaced in a list of its own, so the frames it needs stay
// referenced; garbage collection cuts unreferenced frames out of temporary files, consolidation
// writes the whole sequence into one file. No lock of its own: every caller holds the file
// manager's recursive file lock.
#pragma once

#include "engine/signal/dsp/FrameRange.h"
#include "foundation/LoadableFromXML.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class FileManagerBase;
class WaveViewLoadListener;
class TransferProgress;

// What registers a list of its own with the DataManager (the data commands): it names itself in
// the edit-list dump.
class EditListClient {
public:
    virtual ~EditListClient() = default;
    // The name the dump gives the client's list ("ptr"), without a namespace qualifier.
    virtual std::wstring editListName() const = 0;
};

// One piece: positions from start (up to the next block's start, or the list's end frame) are
// frames p + offst of file filen.
struct DataBlock {
    int32_t start = 0;
    int32_t filen = 0;
    int32_t offst = 0;

    bool operator==(const DataBlock&) const = default;
    // Same file and offset: the block continues the other's mapping.
    bool continues(const DataBlock& other) const { return filen == other.filen && offst == other.offst; }
};

// A sequence of pieces: starts strictly ascending; endFrame is one past the last frame. The
// operations assume valid ranges: 0 <= from < to <= endFrame for removals and copies,
// from <= endFrame for insertions, and inserted lists that carry exactly the range's positions.
class BlockList {
public:
    std::vector<DataBlock> blocks;
    int32_t endFrame = 0;

    bool empty() const { return blocks.empty(); }
    // End position of block i.
    int32_t blockEnd(size_t i) const { return i + 1 < blocks.size() ? blocks[i + 1].start : endFrame; }

    // Moves the list so its first block begins at position; answers the difference (0 when empty).
    int32_t shiftTo(int32_t position);
    // Removes [range.start, range.end) and closes the hole; the removed pieces optionally go to
    // copyOut (keeping their absolute positions).
    void removeRange(const FrameRange& range, BlockList* copyOut, bool merge);
    void copyRange(const FrameRange& range, BlockList& copyOut) const;
    // Inserts other's pieces (positioned at [range.start, range.end)) at range.start.
    void insertBlocks(const BlockList& other, const FrameRange& range, bool merge);
    // Replaces the pieces of the range by other's, which cover exactly that range; the old
    // pieces optionally go to copyOut (whose endFrame is left alone).
    void replaceRange(const BlockList& other, const FrameRange& range, BlockList* copyOut);
    // Drops every block that continues the block before it.
    void mergeAdjacent();
    // Appends the file numbers used; the whole vector is then sorted and de-duplicated.
    void referencedFiles(std::vector<int>& files) const;

    bool operator==(const BlockList&) const = default;

private:
    // c: first block starting at or after from; d: first block at or after c starting at or after to.
    void findRange(const FrameRange& range, size_t& c, size_t& d) const;
    void copyCovered(const FrameRange& range, size_t c, size_t d, BlockList& copyOut) const;
};

class DataManager : public LoadableFromXML {
public:
    explicit DataManager(FileManagerBase* files);
    DataManager(const DataManager&) = delete;
    // Copies the main list, command lists, compaction log, next id and clearing flag; not the
    // command registry and not the file interface (the consolidation dry run relies on a copy
    // that owns no commands).
    DataManager& operator=(const DataManager& other);

    bool isEmpty() const { return main.empty(); }
    // Empties the lists and the compaction log; next id 0; clearing flag off. The registry stays.
    void clear();
    // One block {0, file, 0} of frames frames.
    void resetToFile(int file, int frames);
    // count frames were just written at the end of file: extend the last block or start a new one.
    void appendRecorded(int file, int count);
    // Frames [0, range length) of file take the place of the range (transform commands).
    void replaceWithFile(int file, const FrameRange& range, BlockList* copyOut);

    // Cuts every unreferenced frame out of a temporary file (source files are left alone).
    // False when the file could not be rewritten; the lists are then unchanged.
    bool collectGarbage(int file);
    // Makes file target hold the whole sequence from frame 0, keeping every command's pieces
    // valid. False when a copy fell short (a full disk): the lists then still read the same
    // sound, the main list is not switched to the target, and no file still referenced is cut.
    bool consolidate(int target, WaveViewLoadListener* listener);
    // Makes the command lists independent of a file the main list no longer uses. False when a
    // copy fell short; the lists then still reference the file where they did.
    bool releaseFile(int file);
    // Undoes earlier compactions of file on every list, for a file written again in its
    // uncompacted layout.
    void remapAfterRewrite(int file, int length);

    // Command registration (by the data commands): a new id with an empty list whose endFrame is
    // rangeEnd. The registry only names the command in the XML dump.
    int registerCommand(const EditListClient* command, int rangeEnd);
    BlockList& commandList(int id) { return commandLists[id]; }
    // Unless the clearing flag is set: removes the command's entries and collects the garbage of
    // the files its list referenced and of its own file (when not negative), ascending.
    void releaseCommand(int id, int ownFile);

    void readFromNode(AdvXMLParser::Element* element) override;
    void writeToNode(AdvXMLParser::Element* element) override;
    std::wstring elementName() const override { return L"Data"; }

    FileManagerBase* files() const { return m_files; }

    BlockList main;
    std::map<int, BlockList> commandLists;
    std::map<int, const EditListClient*> commandRegistry;
    std::map<int, std::vector<FrameRange>> compactionLog;
    int nextCommandId = 0;
    bool clearing = false;

private:
    bool consolidateSteps(int target, TransferProgress* progress);
    bool consolidateBeside(int target, TransferProgress* progress);
    bool copyOutCommandOnlyRanges(int file, TransferProgress* progress);

    FileManagerBase* m_files;
};
