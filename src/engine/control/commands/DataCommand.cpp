/*
 * Each edit exchanges block pieces between the DataManager's main list and a list kept for the
 * command, so undoing is the mirror call over the same range: what removeRange stores in blocks()
 * is what insertBlocks later puts back. Construction registers the command and yields the id by
 * which blocks() finds that list; destruction releases the id. A paste over existing frames is a
 * delete followed by a paste, undone in reverse order.
 */
#include "engine/control/commands/DataCommand.h"

#include "engine/control/commands/CommandHistory.h"
#include "engine/store/storage/DataManager.h"
#include "foundation/StringUtils.h"

namespace FileManagerCommands {

DataCommand::DataCommand(DataManager& dataManager, const FrameRange& range, int ownFile)
    : m_dataManager(&dataManager), m_range(range), m_ownFile(ownFile)
{
    m_id = dataManager.registerCommand(this, range.end);
}

std::wstring DataCommand::editListName() const
{
    const std::wstring name = CommandHistory::className(*this);
    // With L"Outer::Inner" the cut falls behind the last colon pair and gives L"Inner".
    const auto pos = name.rfind(L"::");
    return pos == std::wstring::npos ? name : name.substr(pos + 2);
}

BlockList& DataCommand::blocks() const
{
    return m_dataManager->commandList(m_id);
}

DataCommand::~DataCommand()
{
    // The DataManager skips the garbage collection while its owner is clearing it.
    m_dataManager->releaseCommand(m_id, m_ownFile);
}

std::wstring DataCommand::description() const
{
    return formatWide(L"%s [%i,%i]@%d", shortName().c_str(), m_range.start, m_range.end, m_dataManager->main.endFrame);
}

DataDeleteCommand::DataDeleteCommand(DataManager& dataManager, const FrameRange& range)
    : DataCommand(dataManager, range)
{
}

void DataDeleteCommand::perform()
{
    if (m_range.start < m_range.end)
        m_dataManager->main.removeRange(m_range, &blocks(), true);
}

void DataDeleteCommand::undo()
{
    if (m_range.start < m_range.end)
        m_dataManager->main.insertBlocks(blocks(), m_range, true);
}

namespace {
FrameRange pastedFrameRange(const BlockList& source, std::int32_t target)
{
    // Pieces from frame 100 to end frame 250 with target 40 give [40,190). An empty source gives
    // an empty range, for which perform and undo do nothing.
    const std::int32_t length = source.blocks.empty() ? 0 : source.endFrame - source.blocks.front().start;
    return FrameRange(target, target + length);
}
} // namespace

DataPasteIntoCommand::DataPasteIntoCommand(DataManager& dataManager, const BlockList& source, std::int32_t target)
    : DataCommand(dataManager, pastedFrameRange(source, target))
{
    blocks() = source;
    blocks().shiftTo(target);
}

DataPasteIntoCommand::DataPasteIntoCommand(DataManager& dataManager, const FrameRange& range, int ownFile)
    : DataCommand(dataManager, range, ownFile)
{
}

void DataPasteIntoCommand::perform()
{
    if (m_range.start < m_range.end)
        m_dataManager->main.insertBlocks(blocks(), m_range, true);
}

void DataPasteIntoCommand::undo()
{
    if (m_range.start < m_range.end)
        m_dataManager->main.removeRange(m_range, &blocks(), true);
}

DataInsertCommand::DataInsertCommand(DataManager& dataManager, int sourceFile, std::int32_t sourceStart,
                                     std::int32_t sourceEnd, std::int32_t position)
    : DataPasteIntoCommand(dataManager, FrameRange(sourceStart, sourceEnd), sourceFile)
{
    blocks().blocks.assign(1, DataBlock{sourceStart, sourceFile, 0});
    blocks().endFrame = sourceEnd;
    // The range was registered in source frames and must follow the block to the timeline: source
    // [1000,1500) at position 200 gives diff -800 and range [200,700).
    const std::int32_t diff = blocks().shiftTo(position);
    m_range.start += diff;
    m_range.end += diff;
}

DataPasteOverCommand::DataPasteOverCommand(DataManager& dataManager, std::int32_t position, std::int32_t replacedEnd,
                                           const BlockList& source)
    : DataPasteIntoCommand(dataManager, source, position), m_replaced(dataManager, FrameRange(position, replacedEnd))
{
}

void DataPasteOverCommand::perform()
{
    // The old frames go first because the new ones take the same start: replacing [100,300) by 50
    // frames removes 200, then inserts [100,150).
    m_replaced.perform();
    DataPasteIntoCommand::perform();
}

void DataPasteOverCommand::undo()
{
    DataPasteIntoCommand::undo();
    m_replaced.undo();
}

} // namespace FileManagerCommands
