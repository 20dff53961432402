// The edit list: block-list operations, random edits and their inverses against a model of the
// sequence, garbage collection and consolidation over real sound files.
#include "engine/store/storage/DataManager.h"
#include "engine/store/storage/FileManager.h"
#include "engine/store/storage/FileManagerPolicy.h"
#include "StorageTestSupport.h"
#include "fakes/FakeDeviceOptions.h"
#include "foundation/MersenneTwister.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlWriter.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QDir>
#include <QTemporaryDir>

#include <map>
#include <set>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace SoundEditListTest {

using StorageTest::marker;

BlockList makeList(std::vector<DataBlock> blocks, int endFrame)
{
    BlockList l;
    l.blocks = std::move(blocks);
    l.endFrame = endFrame;
    return l;
}

TEST(BlockList, RemovingInsideOneBlockSplitsItAndInsertingTheCopyJoinsIt)
{
    BlockList list = makeList({{0, 3, 0}}, 100);
    BlockList removed;
    list.removeRange(FrameRange(10, 30), &removed, true);
    EXPECT_EQ(list, makeList({{0, 3, 0}, {10, 3, 20}}, 80));
    EXPECT_EQ(removed, makeList({{10, 3, 0}}, 30));
    list.insertBlocks(removed, FrameRange(10, 30), true);
    EXPECT_EQ(list, makeList({{0, 3, 0}}, 100));
}

TEST(BlockList, InsertingIntoAnEmptyListCopiesTheInsertedList)
{
    BlockList list;
    const BlockList piece = makeList({{40, 2, -40}}, 90);
    list.insertBlocks(piece, FrameRange(0, 5), true);
    EXPECT_EQ(list, piece);
}

TEST(BlockList, ReplacingWithAListThatContinuesBothNeighboursLeavesOneBlock)
{
    BlockList list = makeList({{0, 1, 0}, {10, 2, 0}, {20, 1, 0}}, 30);
    BlockList old;
    list.replaceRange(makeList({{10, 1, 0}}, 20), FrameRange(10, 20), &old);
    EXPECT_EQ(list, makeList({{0, 1, 0}}, 30));
    EXPECT_EQ(old.blocks, (std::vector<DataBlock>{{10, 2, 0}}));
}

TEST(BlockList, ShiftToMovesStartsAndOffsetsTogether)
{
    BlockList list = makeList({{10, 1, 5}, {20, 2, -3}}, 40);
    EXPECT_EQ(list.shiftTo(0), -10);
    EXPECT_EQ(list, makeList({{0, 1, 15}, {10, 2, 7}}, 30));
    std::vector<int> files{7, 1};
    list.referencedFiles(files);
    EXPECT_EQ(files, (std::vector<int>{1, 2, 7}));
}

// A file manager with three files of known samples: the source (file 0, 5000 frames), the
// record file (file 1, 3000 frames appended after it) and a temporary file (4000 frames).
class EditListFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        fm = std::make_unique<FileManager>(&options);
        fm->createTempFolder(StorageTest::wide(dir.path() + "/kelmar-qmwp-Temp/"));
        sourcePath = dir.path() + "/source.wav";
        ASSERT_TRUE(StorageTest::writeSoundFile(sourcePath, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 44100, ramp(1, 5000)));
        ASSERT_TRUE(fm->openForReading(StorageTest::wide(sourcePath), true, nullptr, nullptr, nullptr));
        ASSERT_TRUE(fm->ensureRecordFile());
        const std::vector<float> rec = ramp(2, 3000);
        ASSERT_EQ(fm->writeFrames(rec.data(), 3000, true), 3000);
        extra = fm->createTempFile();
        const std::vector<float> ex = ramp(3, 4000);
        ASSERT_EQ(fm->sourceFile(extra).writef_float(ex.data(), 4000), 4000);
        tags = {{0, 1}, {1, 2}, {extra, 3}};
        for (int i = 0; i < 5000; ++i)
            model.push_back({0, i});
        for (int i = 0; i < 3000; ++i)
            model.push_back({1, i});
    }

    static std::vector<float> ramp(int tag, int n)
    {
        std::vector<float> v(n);
        for (int i = 0; i < n; ++i)
            v[i] = marker(tag, i);
        return v;
    }

    std::vector<float> expected(const std::vector<std::pair<int, int>>& pieces) const
    {
        std::vector<float> v;
        for (const auto& [file, frame] : pieces)
            v.push_back(marker(tags.at(file), frame));
        return v;
    }

    // The list's frames read through the policies, as [first block's start, endFrame).
    std::vector<float> readList(const BlockList& list)
    {
        if (list.blocks.empty())
            return {};
        const int from = list.blocks.front().start;
        std::vector<float> v(list.endFrame - from);
        ScratchBuffer scratch;
        fm->writePolicy()->readFloat(v.data(), from, list.endFrame - from, false, scratch, &list);
        return v;
    }

    std::vector<float> readMain()
    {
        std::vector<float> v(fm->frameCount());
        fm->readFrames(v.data(), 0, static_cast<int>(v.size()), false, false);
        return v;
    }

    QTemporaryDir dir;
    FakeDeviceOptions options{44100, BitDepthType::Float32, ChannelFormat::Mono};
    std::unique_ptr<FileManager> fm;
    QString sourcePath;
    int extra = -1;
    std::map<int, int> tags;
    std::vector<std::pair<int, int>> model; // (file, frame) of every position
};

TEST_F(EditListFixture, ReadsPadWithZerosOutsideTheSequence)
{
    std::vector<float> v(20, 9.0f);
    fm->readFrames(v.data(), -10, 20, false, false);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(v[i], 0.0f);
    for (int i = 10; i < 20; ++i)
        EXPECT_EQ(v[i], marker(1, i - 10));
    const int end = fm->frameCount();
    fm->readFrames(v.data(), end - 5, 20, false, false);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(v[i], marker(2, 2995 + i));
    for (int i = 5; i < 20; ++i)
        EXPECT_EQ(v[i], 0.0f);
}

TEST_F(EditListFixture, SyncFlushesOwnFilesOnlyAndReopensEveryPlaybackHandle)
{
    QFile source(sourcePath);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray before = source.readAll();
    source.close();
    ASSERT_TRUE(fm->syncFiles(true, false));
    EXPECT_TRUE(fm->findEntry(0).playbackFile.isOpen());
    EXPECT_TRUE(fm->findEntry(1).playbackFile.isOpen());
    EXPECT_EQ(fm->findEntry(1).playbackFile.frames(), 3000);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    EXPECT_EQ(source.readAll(), before);
    ASSERT_TRUE(fm->syncFiles(false, true));
    EXPECT_FALSE(fm->findEntry(0).playbackFile.isOpen());
}

TEST_F(EditListFixture, AppendingTwiceExtendsOneBlockAndCuttingTheTailStartsANewOne)
{
    DataManager& dm = fm->dataManager();
    const size_t before = dm.main.blocks.size();
    const float more[] = {0.1f, 0.2f};
    fm->writeFrames(more, 2, false);
    EXPECT_EQ(dm.main.blocks.size(), before);
    // Cutting the tail leaves the last block short of the file's end: the next frames need a
    // block of their own.
    dm.main.removeRange(FrameRange(dm.main.endFrame - 10, dm.main.endFrame), nullptr, true);
    fm->writeFrames(more, 2, false);
    const DataBlock& last = dm.main.blocks.back();
    EXPECT_EQ(last.filen, fm->recordFileNumber());
    EXPECT_EQ(last.start, dm.main.endFrame - 2);
    EXPECT_EQ(last.start + last.offst, 3002);
}

// Random removals, pastes and replacements: every read equals the model's concatenation of
// source pieces, and every inverse gives back the block list it started from.
TEST_F(EditListFixture, RandomEditsAndTheirInversesKeepTheSequence)
{
    MersenneTwister rng(20240517u);
    const auto uniform = [&](int lo, int hi) { return lo + static_cast<int>(rng.nextWord() % static_cast<uint32_t>(hi - lo + 1)); };
    DataManager& dm = fm->dataManager();
    for (int step = 0; step < 400; ++step) {
        const BlockList before = dm.main;
        const auto modelBefore = model;
        const int length = dm.main.endFrame;
        const int a = uniform(0, length - 1);
        const int b = uniform(a + 1, std::min(length, a + 1500));
        const FrameRange range(a, b);
        const int op = length > 12000 ? 0 : (length < 2000 ? 1 : uniform(0, 3));
        std::function<void()> inverse;
        if (op == 0) {
            BlockList removed;
            dm.main.removeRange(range, &removed, true);
            model.erase(model.begin() + a, model.begin() + b);
            inverse = [&dm, removed, range] { dm.main.insertBlocks(removed, range, true); };
        } else if (op == 1) {
            BlockList piece;
            dm.main.copyRange(range, piece);
            const int at = uniform(0, length);
            piece.shiftTo(at);
            const FrameRange target(at, at + (b - a));
            dm.main.insertBlocks(piece, target, true);
            const std::vector<std::pair<int, int>> copied(model.begin() + a, model.begin() + b);
            model.insert(model.begin() + at, copied.begin(), copied.end());
            inverse = [&dm, target] { dm.main.removeRange(target, nullptr, true); };
        } else if (op == 2) {
            const int from = uniform(0, 4000 - (b - a));
            BlockList piece = makeList({{a, extra, from - a}}, b);
            BlockList old;
            old.endFrame = b;
            dm.main.replaceRange(piece, range, &old);
            for (int i = a; i < b; ++i)
                model[i] = {extra, from + i - a};
            inverse = [&dm, old, range] { dm.main.replaceRange(old, range, nullptr); };
        } else {
            BlockList old;
            old.endFrame = b;
            dm.replaceWithFile(1, range, &old);
            for (int i = a; i < b; ++i)
                model[i] = {1, i - a};
            inverse = [&dm, old, range] { dm.main.replaceRange(old, range, nullptr); };
        }
        ASSERT_EQ(dm.main.endFrame, static_cast<int>(model.size()));
        ASSERT_EQ(readMain(), expected(model)) << "step " << step << " op " << op;
        if (uniform(0, 1) == 0) {
            inverse();
            model = modelBefore;
            ASSERT_EQ(dm.main, before) << "inverse of step " << step << " op " << op;
        }
    }
    // Sub-ranges read like the model too, across block boundaries.
    for (int i = 0; i < 50; ++i) {
        const int from = uniform(-100, dm.main.endFrame - 1);
        const int count = uniform(1, 3000);
        std::vector<float> v(count);
        fm->readFrames(v.data(), from, count, false, false);
        for (int k = 0; k < count; ++k) {
            const int p = from + k;
            const float want = (p < 0 || p >= dm.main.endFrame) ? 0.0f : marker(tags.at(model[p].first), model[p].second);
            ASSERT_EQ(v[k], want) << "position " << p;
        }
    }
}

// Frames of each temporary file that some list references.
std::map<int, int> referencedLengths(const DataManager& dm)
{
    std::map<int, FrameRangeList> ranges;
    const auto add = [&](const BlockList& l) {
        for (size_t i = 0; i < l.blocks.size(); ++i)
            ranges[l.blocks[i].filen].push_back(
                FrameRange(l.blocks[i].start + l.blocks[i].offst, l.blockEnd(i) + l.blocks[i].offst));
    };
    add(dm.main);
    for (const auto& e : dm.commandLists)
        add(e.second);
    std::map<int, int> lengths;
    for (auto& [file, list] : ranges) {
        normaliseRanges(list);
        int total = 0;
        for (const FrameRange& r : list)
            total += r.length();
        lengths[file] = total;
    }
    return lengths;
}

// Commands keep removed pieces; dropping a command collects the garbage of its files. After
// every collection the sequence and every live command read the same, and each temporary file
// is as long as the union of the ranges still referenced; the source file is never touched.
TEST_F(EditListFixture, GarbageCollectionKeepsEveryReferenceAndShortensFiles)
{
    MersenneTwister rng(777u);
    const auto uniform = [&](int lo, int hi) { return lo + static_cast<int>(rng.nextWord() % static_cast<uint32_t>(hi - lo + 1)); };
    DataManager& dm = fm->dataManager();
    // Some of the extra file in the sequence, so that three files take part.
    BlockList old;
    old.endFrame = 4500;
    dm.main.replaceRange(makeList({{4000, extra, -3500}}, 4500), FrameRange(4000, 4500), &old);
    const int otherCommand = dm.registerCommand(nullptr, 4500);
    dm.commandList(otherCommand) = old;
    // Every temporary file starts compact, so each later collection has a known length to reach.
    ASSERT_TRUE(dm.collectGarbage(extra));
    ASSERT_EQ(fm->fileFrameCount(extra), 500);

    struct Live {
        int id;
        std::vector<float> samples;
    };
    std::vector<Live> live{{otherCommand, readList(dm.commandList(otherCommand))}};
    for (int step = 0; step < 60; ++step) {
        if (dm.main.endFrame > 1000 && (live.size() < 4 || uniform(0, 2) > 0)) {
            const int a = uniform(0, dm.main.endFrame - 200);
            const int b = uniform(a + 1, std::min(dm.main.endFrame, a + 700));
            const int id = dm.registerCommand(nullptr, b);
            dm.main.removeRange(FrameRange(a, b), &dm.commandList(id), true);
            live.push_back({id, readList(dm.commandList(id))});
        } else if (!live.empty()) {
            const size_t k = static_cast<size_t>(uniform(0, static_cast<int>(live.size()) - 1));
            const std::vector<float> mainBefore = readMain();
            dm.releaseCommand(live[k].id, -1);
            live.erase(live.begin() + static_cast<std::ptrdiff_t>(k));
            ASSERT_EQ(readMain(), mainBefore) << "step " << step;
            for (const Live& l : live)
                ASSERT_EQ(readList(dm.commandList(l.id)), l.samples) << "step " << step;
            const std::map<int, int> lengths = referencedLengths(dm);
            for (int file : {1, extra}) {
                const auto it = lengths.find(file);
                EXPECT_EQ(fm->fileFrameCount(file), it == lengths.end() ? 0 : it->second) << "file " << file;
            }
            EXPECT_EQ(fm->fileFrameCount(0), 5000);
            SF_INFO info{};
            StorageTest::readSoundFile(sourcePath, &info);
            EXPECT_EQ(info.frames, 5000);
        }
    }
}

TEST_F(EditListFixture, TouchingReferencesFormOneRunAndAnUnreferencedFileIsCutToNothing)
{
    DataManager& dm = fm->dataManager();
    // Record frames [0, 3000): keep [100, 200) and [200, 300) in two lists, drop the rest.
    const int first = dm.registerCommand(nullptr, 200);
    dm.commandList(first) = makeList({{0, 1, 100}}, 100);
    const int second = dm.registerCommand(nullptr, 200);
    dm.commandList(second) = makeList({{0, 1, 200}}, 100);
    dm.main.removeRange(FrameRange(5000, 8000), nullptr, true);
    ASSERT_TRUE(dm.collectGarbage(1));
    EXPECT_EQ(fm->fileFrameCount(1), 200);
    EXPECT_EQ(dm.commandList(first).blocks.front().offst, 0);
    EXPECT_EQ(dm.commandList(second).blocks.front().offst, 100);
    ASSERT_EQ(dm.compactionLog[1].size(), 1u);
    EXPECT_EQ(dm.compactionLog[1][0], FrameRange(0, 100));
    EXPECT_EQ(readList(dm.commandList(second))[0], marker(2, 200));

    dm.releaseCommand(first, -1);
    dm.releaseCommand(second, -1);
    EXPECT_EQ(fm->fileFrameCount(1), 0);
    EXPECT_TRUE(dm.collectGarbage(0)); // a source file is left alone
    EXPECT_EQ(fm->fileFrameCount(0), 5000);
}

TEST_F(EditListFixture, WithTheClearingFlagDroppedCommandsChangeNothing)
{
    DataManager& dm = fm->dataManager();
    const int id = dm.registerCommand(nullptr, 6000);
    dm.main.removeRange(FrameRange(5000, 6000), &dm.commandList(id), true);
    dm.clearing = true;
    dm.releaseCommand(id, -1);
    EXPECT_EQ(fm->fileFrameCount(1), 3000);
    EXPECT_EQ(dm.commandLists.count(id), 1u);
}

// Resetting the session empties its command history while the clearing flag is set: the dying
// commands collect no garbage, and their ids cannot hit the lists of later commands.
TEST_F(EditListFixture, ResetEmptiesTheHistoryWithoutCollectingGarbage)
{
    DataManager& dm = fm->dataManager();
    const int id = dm.registerCommand(nullptr, 6000);
    dm.main.removeRange(FrameRange(5000, 6000), &dm.commandList(id), true);
    int collectedFrames = -1;
    fm->setCommandHistoryReset([&] {
        EXPECT_TRUE(dm.clearing);
        dm.releaseCommand(id, -1);
        collectedFrames = fm->fileFrameCount(1);
    });
    fm->reset(false);
    EXPECT_EQ(collectedFrames, 3000);
    EXPECT_FALSE(dm.clearing);
    EXPECT_TRUE(dm.isEmpty());
    EXPECT_EQ(dm.nextCommandId, 0);
    fm->setCommandHistoryReset(nullptr);
}

// A collection logged gaps; after the file is written again in its old layout the remapping
// points every list back at the uncompacted frames.
TEST_F(EditListFixture, RemapAfterRewriteUndoesEarlierCompactions)
{
    DataManager& dm = fm->dataManager();
    dm.main.removeRange(FrameRange(5000, 8000), nullptr, true);
    const int first = dm.registerCommand(nullptr, 20);
    dm.commandList(first) = makeList({{10, 1, 0}}, 20);   // record [10, 20)
    const int second = dm.registerCommand(nullptr, 60);
    dm.commandList(second) = makeList({{50, 1, 0}}, 60);  // record [50, 60)
    ASSERT_TRUE(dm.collectGarbage(1));
    EXPECT_EQ(fm->fileFrameCount(1), 20);
    EXPECT_EQ(dm.compactionLog[1], (std::vector<FrameRange>{FrameRange(0, 10), FrameRange(10, 40)}));
    // The transform writes its output again from frame 0 in the uncompacted layout.
    SoundFile& rec = fm->sourceFile(1);
    rec.seek(0, SEEK_SET | SFM_WRITE);
    const std::vector<float> again = ramp(2, 3000);
    ASSERT_EQ(rec.writef_float(again.data(), 3000), 3000);
    dm.remapAfterRewrite(1, 20);
    EXPECT_TRUE(dm.compactionLog.count(1) == 0 || dm.compactionLog[1].empty());
    const std::vector<float> r20 = ramp(2, 20);
    EXPECT_EQ(readList(dm.commandList(first)), std::vector<float>(r20.begin() + 10, r20.end()));
    const std::vector<float> r60 = ramp(2, 60);
    EXPECT_EQ(readList(dm.commandList(second)), std::vector<float>(r60.begin() + 50, r60.end()));
}

class RecordingListener : public WaveViewLoadListener {
public:
    void start(const QString&, bool) override {}
    void startWithStringId(unsigned id) override { ids.push_back(id); }
    bool progress(double percent) override
    {
        percents.push_back(percent);
        return true;
    }
    bool isCancelled() override { return false; }
    void finish(bool) override {}
    std::vector<unsigned> ids;
    std::vector<double> percents;
};

// Consolidation into a new file and into the source file itself: the main list becomes one
// block of the target, the target holds endFrame frames, the sequence and every command read
// the same, and undoing a removal still restores the same sound.
class ConsolidationTest : public EditListFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(ConsolidationTest, KeepsSoundAndEveryCommandsFrames)
{
    const bool intoSource = GetParam();
    MersenneTwister rng(4242u);
    const auto uniform = [&](int lo, int hi) { return lo + static_cast<int>(rng.nextWord() % static_cast<uint32_t>(hi - lo + 1)); };
    DataManager& dm = fm->dataManager();
    dm.main.replaceRange(makeList({{1000, extra, 0}}, 1800), FrameRange(1000, 1800), nullptr);
    struct Removal {
        int id;
        FrameRange range;
        std::vector<float> samples;
    };
    std::vector<Removal> removals;
    for (int i = 0; i < 6; ++i) {
        // Pastes of earlier material move source frames to other positions.
        BlockList piece;
        const int a = uniform(0, dm.main.endFrame - 400);
        dm.main.copyRange(FrameRange(a, a + 300), piece);
        const int at = uniform(0, dm.main.endFrame);
        piece.shiftTo(at);
        dm.main.insertBlocks(piece, FrameRange(at, at + 300), true);
        const int r = uniform(0, dm.main.endFrame - 500);
        const FrameRange range(r, r + uniform(50, 400));
        const int id = dm.registerCommand(nullptr, range.end);
        dm.main.removeRange(range, &dm.commandList(id), true);
        removals.push_back({id, range, readList(dm.commandList(id))});
    }
    const std::vector<float> sound = readMain();

    int target = 0;
    if (intoSource) {
        ASSERT_TRUE(fm->entryFor(0).openForWriting());
        target = fm->sourceFileNumber();
    } else {
        target = fm->createTempFile();
    }
    RecordingListener listener;
    ASSERT_TRUE(dm.consolidate(target, &listener));
    ASSERT_EQ(dm.main.blocks, (std::vector<DataBlock>{{0, target, 0}}));
    EXPECT_EQ(fm->fileFrameCount(target), dm.main.endFrame);
    EXPECT_TRUE(fm->isSourceFile(target));
    EXPECT_EQ(readMain(), sound);
    for (const Removal& r : removals)
        EXPECT_EQ(readList(dm.commandList(r.id)), r.samples);
    ASSERT_FALSE(listener.percents.empty());
    EXPECT_EQ(listener.ids, std::vector<unsigned>{66});
    EXPECT_DOUBLE_EQ(listener.percents.back(), 100.0);

    // Undo the removals, newest first: the sound grows back by exactly the removed samples.
    std::vector<float> expect = sound;
    for (auto it = removals.rbegin(); it != removals.rend(); ++it) {
        dm.main.insertBlocks(dm.commandList(it->id), it->range, true);
        expect.insert(expect.begin() + it->range.start, it->samples.begin(), it->samples.end());
        ASSERT_EQ(readMain(), expect);
    }
    // A second consolidation of what is already in place copies nothing new into the target.
    RecordingListener second;
    ASSERT_TRUE(dm.consolidate(target, &second));
    EXPECT_EQ(readMain(), expect);
}

INSTANTIATE_TEST_SUITE_P(Targets, ConsolidationTest, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "IntoSourceFile" : "IntoNewFile"); });

// Consolidating onto a disk that fills up: the failure is reported, and the sequence and every
// command still read the same sound from the files they used before. In a child process with a
// file size limit, so the rest of the run is unaffected.
TEST_F(EditListFixture, AConsolidationThatRunsOutOfDiskChangesNoSound)
{
    DataManager& dm = fm->dataManager();
    BlockList piece;
    dm.main.copyRange(FrameRange(100, 900), piece);
    piece.shiftTo(6000);
    dm.main.insertBlocks(piece, FrameRange(6000, 6800), true);
    const int id = dm.registerCommand(nullptr, 2500);
    dm.main.removeRange(FrameRange(2000, 2500), &dm.commandList(id), true);
    const std::vector<float> sound = readMain();
    const std::vector<float> removed = readList(dm.commandList(id));
    const int target = fm->createTempFile();

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{16000, 16000}; // the target needs 8300 frames of 4 bytes
        setrlimit(RLIMIT_FSIZE, &limit);
        int code = 0;
        if (dm.consolidate(target, nullptr))
            code |= 1;
        if (readMain() != sound)
            code |= 2;
        if (readList(dm.commandList(id)) != removed)
            code |= 4;
        if (dm.main.blocks.size() == 1 && dm.main.blocks.front().filen == target)
            code |= 8;
        _exit(code);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: reported success, 2: sound changed, 4: command changed, 8: list switched";
}

// Consolidating into the user's own file on a disk that fills up: the original stays byte for
// byte as it was, and no half-written copy is left beside it. With room, the same consolidation
// replaces the file's content with the sequence.
TEST_F(EditListFixture, AConsolidationIntoTheSourceThatRunsOutOfDiskLeavesTheOriginalUntouched)
{
    DataManager& dm = fm->dataManager();
    // The recording first, then the whole source: written in place, the source's first frames
    // would be overwritten before the copy knows it fits.
    dm.main = makeList({{0, 1, 0}, {3000, 0, -3000}}, 8000);
    const int id = dm.registerCommand(nullptr, 2500);
    dm.main.removeRange(FrameRange(2000, 2500), &dm.commandList(id), true);
    const std::vector<float> sound = readMain();
    const std::vector<float> removed = readList(dm.commandList(id));
    ASSERT_TRUE(fm->entryFor(0).openForWriting());
    const auto fileBytes = [&] {
        QFile f(sourcePath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray original = fileBytes();
    ASSERT_GT(original.size(), 20000);
    const auto leftovers = [&] {
        return QDir(dir.path()).entryList({QStringLiteral(".source.wav*")}, QDir::Files | QDir::Hidden);
    };

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{16000, 16000}; // the sequence needs 30000 bytes, the original holds 20000
        setrlimit(RLIMIT_FSIZE, &limit);
        int code = 0;
        if (dm.consolidate(0, nullptr))
            code |= 1;
        if (readMain() != sound)
            code |= 2;
        if (readList(dm.commandList(id)) != removed)
            code |= 4;
        _exit(code);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: reported success, 2: sound changed, 4: command changed";
    EXPECT_EQ(fileBytes(), original);
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(QLatin1Char(' ')).toStdString();

    ASSERT_TRUE(dm.consolidate(0, nullptr));
    EXPECT_EQ(dm.main.blocks, (std::vector<DataBlock>{{0, 0, 0}}));
    EXPECT_EQ(readMain(), sound);
    EXPECT_EQ(readList(dm.commandList(id)), removed);
    EXPECT_EQ(StorageTest::readSoundFile(sourcePath), sound);
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(QLatin1Char(' ')).toStdString();
}

TEST_F(EditListFixture, ConsolidatingWhatIsInPlaceCopiesNothing)
{
    DataManager& dm = fm->dataManager();
    dm.main.removeRange(FrameRange(5000, 8000), nullptr, true);
    RecordingListener listener;
    ASSERT_TRUE(fm->entryFor(0).openForWriting());
    ASSERT_TRUE(dm.consolidate(0, &listener));
    EXPECT_TRUE(listener.percents.empty());
    EXPECT_EQ(dm.main.blocks, (std::vector<DataBlock>{{0, 0, 0}}));
}

// The dry run counts 600 frames for pieces of 100, 200 and 300; the real run reports the
// running share of that total.
TEST_F(EditListFixture, ConsolidationProgressComesFromTheDryRunTotal)
{
    DataManager& dm = fm->dataManager();
    dm.main = makeList({{0, 1, 0}, {100, extra, -100}, {300, 1, 700}}, 600);
    const int target = fm->createTempFile();
    RecordingListener listener;
    ASSERT_TRUE(dm.consolidate(target, &listener));
    ASSERT_EQ(listener.percents.size(), 3u);
    EXPECT_DOUBLE_EQ(listener.percents[0], 100.0 * 100 / 600);
    EXPECT_DOUBLE_EQ(listener.percents[1], 300.0 * 100 / 600);
    EXPECT_DOUBLE_EQ(listener.percents[2], 100.0);
}

TEST_F(EditListFixture, ReleasingAFileCopiesOutWhatOnlyCommandsUse)
{
    DataManager& dm = fm->dataManager();
    const int id = dm.registerCommand(nullptr, 200);
    dm.main.removeRange(FrameRange(100, 200), &dm.commandList(id), true); // source [100, 200)
    const std::vector<float> samples = readList(dm.commandList(id));
    ASSERT_TRUE(dm.releaseFile(0));
    for (const DataBlock& b : dm.commandList(id).blocks)
        EXPECT_NE(b.filen, 0);
    EXPECT_EQ(readList(dm.commandList(id)), samples);
}

TEST(DataManagerXml, WritesMainCommandsAndFileSizes)
{
    FakeDeviceOptions options;
    FileManager fm(&options);
    DataManager& dm = fm.dataManager();
    dm.main = makeList({{0, 0, 0}, {10, 1, -10}}, 30);
    const int id = dm.registerCommand(nullptr, 50);
    dm.commandList(id) = makeList({{40, 1, 5}}, 50);
    AdvXMLParser::Document doc(L"Data");
    dm.writeToNode(doc.getRootElement());
    const std::wstring text = AdvXMLParser::writeToString(doc);
    EXPECT_NE(text.find(L"<Main endFrame=\"30\">"), std::wstring::npos) << text;
    EXPECT_NE(text.find(L"<Block start=\"10\" filen=\"1\" offst=\"-10\""), std::wstring::npos) << text;
    EXPECT_NE(text.find(L"<Command endFrame=\"50\">"), std::wstring::npos) << text;
    EXPECT_NE(text.find(L"<Block start=\"40\" filen=\"1\" offst=\"5\""), std::wstring::npos) << text;
    EXPECT_EQ(doc.getRootElement()->findChildElement(L"Files")->getRawValue(), L"\nFile: 0  size: 0\nFile: 1  size: 0\n");

    DataManager read(&fm);
    read.readFromNode(doc.getRootElement());
    EXPECT_EQ(read.main, dm.main);
    EXPECT_TRUE(read.commandLists.empty());
    AdvXMLParser::Document empty(L"Data");
    read.readFromNode(empty.getRootElement());
    EXPECT_TRUE(read.isEmpty());
    EXPECT_EQ(read.main.endFrame, 0);
}

} // namespace SoundEditListTest
