// The edit-list commands against a real file manager: what each puts on the timeline and takes
// back, and the garbage collection that deleting them triggers.
#include "engine/control/commands/CommandHistory.h"
#include "engine/control/commands/DataCommand.h"
#include "engine/store/storage/DataManager.h"
#include "engine/store/storage/FileManager.h"
#include "../../store/storage/StorageTestSupport.h"
#include "../../store/storage/fakes/FakeDeviceOptions.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlWriter.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>

namespace DataCommandTestDetail {

using namespace FileManagerCommands;
using StorageTest::marker;

// A source file (tag 1, 1000 frames) on the timeline and a temporary file (tag 3, 400 frames)
// that nothing refers to yet.
class DataCommandFixture : public ::testing::Test
{
protected:
    // original is read last, when the timeline shows just the source's 1000 frames: the temporary
    // file already has its 400 frames by then, but no block refers to them. A fatal failure here
    // skips the test body.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        fm = std::make_unique<FileManager>(&options);
        fm->createTempFolder(StorageTest::wide(dir.path() + "/kelmar-qmwp-Temp/"));
        const QString source = dir.path() + "/source.wav";
        ASSERT_TRUE(StorageTest::writeSoundFile(source, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 44100, ramp(1, 1000)));
        ASSERT_TRUE(fm->openForReading(StorageTest::wide(source), true, nullptr, nullptr, nullptr));
        temp = fm->createTempFile();
        ASSERT_GT(temp, 0);
        const std::vector<float> t = ramp(3, 400);
        ASSERT_EQ(fm->sourceFile(temp).writef_float(t.data(), 400), 400);
        original = readMain();
    }

    // Each sample comes from its file tag and frame index, so comparing two vectors shows which
    // frames of which file are on the timeline, not just how many.
    static std::vector<float> ramp(int tag, int n)
    {
        std::vector<float> v(n);
        for (int i = 0; i < n; ++i)
            v[i] = marker(tag, i);
        return v;
    }

    // The buffer takes its size from the frame count at the time of the call, so a command that
    // leaves the timeline too long or too short fails the comparison by size alone.
    std::vector<float> readMain()
    {
        std::vector<float> v(fm->frameCount());
        fm->readFrames(v.data(), 0, static_cast<int>(v.size()), false, false);
        return v;
    }

    // The source's frames with [from, to) of file tag inserted at position.
    std::vector<float> withInserted(const std::vector<float>& base, int position, int tag, int from, int to)
    {
        // position must lie within 0 and base.size(), since it is used as an iterator offset
        // unchecked. With position 700 and frames [50,150) of tag 3, a base of 1000 gives base 0
        // to 699, the 100 inserted values, then base 700 to 999: 1100 in all.
        std::vector<float> v(base.begin(), base.begin() + position);
        for (int i = from; i < to; ++i)
            v.push_back(marker(tag, i));
        v.insert(v.end(), base.begin() + position, base.end());
        return v;
    }

    DataManager& dm() { return fm->dataManager(); }

    QTemporaryDir dir;
    FakeDeviceOptions options{44100, BitDepthType::Float32, ChannelFormat::Mono};
    // Declared after dir and options, so it is destroyed before them: the manager was given a
    // pointer to options and works with files inside dir.
    std::unique_ptr<FileManager> fm;
    int temp = -1;
    std::vector<float> original;
};

TEST_F(DataCommandFixture, DeleteRemovesItsRangeAndUndoPutsItBack)
{
    DataDeleteCommand c(dm(), FrameRange(100, 300));
    c.perform();
    std::vector<float> expected = original;
    expected.erase(expected.begin() + 100, expected.begin() + 300);
    EXPECT_EQ(readMain(), expected);
    // The command keeps the blocks it took out. Their end is 300, the position before the cut, not
    // the length of 200.
    EXPECT_EQ(c.blocks().endFrame, 300);
    c.undo();
    EXPECT_EQ(readMain(), original);
    // The samples would match even if the source were left in pieces around the former gap; the
    // count shows that undo leaves one block again.
    EXPECT_EQ(dm().main.blocks.size(), 1u);
    // Redo is a second perform on the same object, so perform must work again after an undo.
    c.perform();
    EXPECT_EQ(readMain(), expected);
}

TEST_F(DataCommandFixture, DeletingAnEmptyRangeChangesNothing)
{
    // A copy of the whole block list, compared instead of the samples, so that a needless split of
    // a block would show as well.
    const BlockList before = dm().main;
    // A range whose start lies after its end counts as empty, just like one of zero length, and
    // undoing such a delete must put nothing back.
    for (FrameRange r : {FrameRange(200, 200), FrameRange(300, 100)}) {
        DataDeleteCommand c(dm(), r);
        c.perform();
        EXPECT_EQ(dm().main, before);
        c.undo();
        EXPECT_EQ(dm().main, before);
    }
}

TEST_F(DataCommandFixture, InsertPutsTheFileFramesAtThePosition)
{
    // Frames [50,150) of the file go to position 700, so the command covers 700 to 700 + (150 -
    // 50) = 800. It knows this range before it is performed.
    DataInsertCommand c(dm(), temp, 50, 150, 700);
    EXPECT_EQ(c.range(), FrameRange(700, 800));
    EXPECT_EQ(c.ownFile(), temp);
    c.perform();
    EXPECT_EQ(readMain(), withInserted(original, 700, 3, 50, 150));
    c.undo();
    EXPECT_EQ(readMain(), original);
    c.perform();
    EXPECT_EQ(readMain(), withInserted(original, 700, 3, 50, 150));
}

TEST_F(DataCommandFixture, PasteIntoAndPasteOverTakeACopiedList)
{
    BlockList copied;
    // The copied blocks refer to the source file's own frames, which is why the expected values
    // below carry tag 1 and not 3.
    dm().main.copyRange(FrameRange(10, 60), copied);

    DataPasteIntoCommand into(dm(), copied, 900);
    EXPECT_EQ(into.range(), FrameRange(900, 950));
    into.perform();
    std::vector<float> afterInto = withInserted(original, 900, 1, 10, 60);
    EXPECT_EQ(readMain(), afterInto);

    // Built after the first paste is performed, because the command already holds the list it will
    // replace, [0,500), before its own perform. The timeline then goes from 1050 frames to 1050 -
    // 500 + 50 = 600.
    DataPasteOverCommand over(dm(), 0, 500, copied);
    EXPECT_EQ(over.range(), FrameRange(0, 50));
    EXPECT_EQ(over.replaced().range(), FrameRange(0, 500));
    over.perform();
    std::vector<float> afterOver(afterInto.begin() + 500, afterInto.end());
    afterOver = withInserted(afterOver, 0, 1, 10, 60);
    EXPECT_EQ(readMain(), afterOver);

    // Undone in reverse order: the positions in each command hold only for the timeline as that
    // command left it.
    over.undo();
    EXPECT_EQ(readMain(), afterInto);
    into.undo();
    EXPECT_EQ(readMain(), original);
}

TEST_F(DataCommandFixture, DescriptionNamesTheRangeAndTheEndFrame)
{
    DataDeleteCommand c(dm(), FrameRange(100, 300));
    c.perform();
    // The number after @ is the timeline's end once the delete is performed: 1000 - 200 = 800.
    EXPECT_EQ(c.description(), L" [100,300]@800");
}

TEST_F(DataCommandFixture, DeletingTheLastCommandThatRefersToTemporaryFramesDropsThem)
{
    // Held by pointer so that the test picks the moment each command is destroyed, since that is
    // what triggers the collection.
    auto insert = std::make_unique<DataInsertCommand>(dm(), temp, 0, 400, 500);
    insert->perform();
    // A delete of part of the inserted frames keeps them in its own list.
    auto del = std::make_unique<DataDeleteCommand>(dm(), FrameRange(500, 600));
    del->perform();
    EXPECT_EQ(fm->fileFrameCount(temp), 400);
    // The frames the delete holds are still referenced by nothing else once the insert is gone
    // from the timeline; its list keeps them until it is deleted.
    insert.reset();
    EXPECT_EQ(fm->fileFrameCount(temp), 400);
    // With the delete goes the last reference to frames 0 to 99 of the temporary file, so 400 -
    // 100 = 300 remain. The other 300 are still on the timeline.
    del.reset();
    EXPECT_EQ(fm->fileFrameCount(temp), 300);
    // The file has shrunk from its front, yet the timeline must still play the samples written as
    // frames 100 to 399. The blocks therefore have to follow the moved frames, or these values
    // would be off by 100.
    std::vector<float> expected = withInserted(original, 500, 3, 100, 400);
    EXPECT_EQ(readMain(), expected);
}

TEST_F(DataCommandFixture, AnUndoneInsertDeletedLetsTheFileBeEmptied)
{
    auto insert = std::make_unique<DataInsertCommand>(dm(), temp, 0, 400, 500);
    insert->perform();
    // After the undo only the command itself still refers to the 400 frames, so destroying it
    // leaves none in use and the file drops to 0.
    insert->undo();
    insert.reset();
    EXPECT_EQ(fm->fileFrameCount(temp), 0);
    EXPECT_EQ(readMain(), original);
}

TEST_F(DataCommandFixture, ClearingTheHistoryWhileTheEditListIsClearedCollectsNoGarbage)
{
    CommandHistory history;
    auto insert = std::make_unique<DataInsertCommand>(dm(), temp, 0, 400, 500);
    // The history takes over ownership in execute, so this pointer is good only until
    // history.reset() below; the id is read before that.
    DataInsertCommand* raw = insert.get();
    history.execute(std::move(insert));
    history.undo();
    EXPECT_EQ(dm().commandRegistry.count(raw->id()), 1u);
    // Same state as in the test before, an undone insert being destroyed, but with this flag set
    // the 400 frames stay. The command must still leave the registry, which ends up empty.
    dm().clearing = true;
    history.reset();
    EXPECT_EQ(fm->fileFrameCount(temp), 400);
    EXPECT_TRUE(dm().commandRegistry.empty());
    dm().clearing = false;
}

TEST_F(DataCommandFixture, TheEditListDumpNamesEachCommandByItsClass)
{
    DataDeleteCommand c(dm(), FrameRange(100, 300));
    c.perform();
    AdvXMLParser::Document doc(L"Data");
    dm().writeToNode(doc.getRootElement());
    const std::wstring text = AdvXMLParser::writeToString(doc);
    // Only this fragment is searched for, so the rest of the dump can change without breaking the
    // test.
    EXPECT_NE(text.find(L"ptr=\"DataDeleteCommand\""), std::wstring::npos);
}

} // namespace DataCommandTestDetail
