// File markers: colour codes and kinds, ordering, list operations, hit testing and the XML
// form.
#include "engine/store/database/FileMarker.h"
#include "engine/store/database/TempIdProvider.h"
#include "foundation/ScreenScale.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlWriter.h"
#include "options/ColorTable.h"

#include <gtest/gtest.h>

#include <QColor>

#include <algorithm>
#include <optional>

namespace filemarker_test {

// Hands out temporary ids like the marker database does.
class Ids : public TempIdProvider
{
};

// An equal start and end is what makes the marker a point. The code passes through withRawColor,
// so its top byte may name another kind: point(30, 3, 0x01ABCDEF) carries the take byte and still
// has kind MarkerKindPoint.
FileMarker point(int frame, std::int64_t id, std::int32_t code = 0x0000FF)
{
    return FileMarker::withRawColor(FrameRange(frame, frame), 1, id, L"p", code, false);
}

// Unlike point(), this passes colour and kind separately, so the kind comes from the argument and
// not from a code. Callers give start below end. The fixed colour 0x00FF00 is the 65280 that the
// XML test expects.
FileMarker ranged(int start, int end, std::int64_t id, int kind = MarkerKindRange, const std::wstring& text = L"r")
{
    return FileMarker(FrameRange(start, end), 1, id, text, 0x00FF00, kind, false);
}

// Builds a list whose entry 0 is the whole-file description with id 100. The markers passed in
// therefore start at index 1, in the given order and unsorted, and their ids must differ from 100
// for lookups by id to be unambiguous.
FileMarkerData listOf(std::initializer_list<FileMarker> markers)
{
    FileMarkerData data;
    data.markers.push_back(FileMarker::withRawColor(FrameRange(0, 100000), 1, 100, L"", kMarkerCodeDescription, false));
    for (const FileMarker& m : markers)
        data.markers.push_back(m);
    return data;
}

// Keeps the screen scale at 1 for hit tests.
class ScaleOne : public ::testing::Test
{
protected:
    // The hit tolerance grows with the screen scale, so the expected pixel distances hold only
    // with fixed metrics. The source is installed before update() so that the shared ScreenScale
    // instance takes its values from it and not from the real screen.
    void SetUp() override
    {
        ScreenScale::setMetricsSource([] { return std::optional<ScreenMetrics>(ScreenMetrics{}); });
        ScreenScale::instance().update();
    }
    // The source is set through a static function and would outlive the test, so an empty one
    // takes its place.
    void TearDown() override { ScreenScale::setMetricsSource({}); }
};

} // namespace filemarker_test

using filemarker_test::listOf;
using filemarker_test::point;
using filemarker_test::ranged;

// A code is either a small negative number with a meaning of its own or a kind byte above 24
// colour bits. For -2 the colour is simply the low 24 bits, 0xFFFFFE, while -3 and -4 stand for
// fixed colours unrelated to their bits. 0xFF123456 is negative too but none of these three: it
// decodes as a description and keeps 0x123456.
TEST(FileMarkerColorTest, CodesDecodeToKindAndColour)
{
    struct Case
    {
        std::int32_t code;
        bool isPoint;
        int kind;
        std::uint32_t rgb;
    };
    const Case cases[] = {
        {0x00123456, false, MarkerKindRange, 0x123456},
        {0x01123456, false, MarkerKindTake, 0x123456},
        {0x01123456, true, MarkerKindPoint, 0x123456},  // a point is kind 5 whatever its kind byte
        {0x00ABCDEF, true, MarkerKindPoint, 0xABCDEF},
        {0x05000010, false, MarkerKindPoint, 0x000010},
        {-2, false, MarkerKindDescription, 0xFFFFFE},
        {-2, true, MarkerKindDescription, 0xFFFFFE},  // an empty file's description stays one
        {-3, false, MarkerKindFixed3, 0x61AB83},
        {-4, true, MarkerKindFixed4, 0x1818CC},
        {static_cast<std::int32_t>(0xFF123456), false, MarkerKindDescription, 0x123456},
    };
    for (const Case& c : cases) {
        const auto [kind, rgb] = decodeMarkerColor(c.code, c.isPoint);
        EXPECT_EQ(kind, c.kind) << std::hex << c.code;
        EXPECT_EQ(rgb, c.rgb) << std::hex << c.code;
    }
    // The index counts the special kinds from 0, and -1 tells that a kind is an ordinary one whose
    // colour can be chosen freely.
    EXPECT_EQ(specialKindIndex(MarkerKindDescription), 0);
    EXPECT_EQ(specialKindIndex(MarkerKindFixed4), 2);
    EXPECT_EQ(specialKindIndex(MarkerKindTake), -1);
    EXPECT_TRUE(isSpecialKind(MarkerKindFixed3));
    EXPECT_FALSE(isSpecialKind(MarkerKindPoint));

    FileMarker m;
    // Packing is the reverse of decoding: the take byte 0x01 goes above 0x112233 and gives
    // 0x01112233. A description has no room for a colour, so 0x112233 is dropped and -2 stored. A
    // colour that is already a special code wins over the kind passed with it, so -4 stays -4
    // although a range is asked for.
    m.setColorAndKind(0x112233, MarkerKindTake);
    EXPECT_EQ(m.color, 0x01112233);
    m.setColorAndKind(0x112233, MarkerKindDescription);
    EXPECT_EQ(m.color, -2);
    m.setColorAndKind(-4, MarkerKindRange);
    EXPECT_EQ(m.color, -4);
    EXPECT_EQ(m.rgbColor(), 0x1818CCu);
}

// The text decides the kind only where the code leaves it open: with a zero kind byte and a real
// range, "take 3" becomes a take. The word is matched with its case, so "Take 3" stays a range,
// and a single-frame range stays a point whatever its text. A kind byte of 1 makes "verse" a take
// without a number.
TEST(FileMarkerColorTest, MarkersFromTheDatabaseTakeTheirKindFromCodeAndText)
{
    struct Case
    {
        FrameRange range;
        std::wstring text;
        std::int32_t code;
        int kind;
        std::wstring number;
    };
    const Case cases[] = {
        {{10, 20}, L"take 3", 0x00102030, MarkerKindTake, L"3"},
        {{10, 20}, L"Aufnahme 12b\tsecond", 0x00102030, MarkerKindTake, L"12"},
        {{10, 20}, L"Take 3", 0x00102030, MarkerKindRange, L""},
        {{10, 10}, L"take 3", 0x00102030, MarkerKindPoint, L""},
        {{10, 20}, L"verse", 0x01102030, MarkerKindTake, L""},
        {{0, 99}, L"description", -2, MarkerKindDescription, L""},
    };
    FileMarkerData data;
    for (const Case& c : cases)
        data.addFromDatabase(4, 7, c.range, c.text, c.code);
    ASSERT_EQ(data.markers.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(data.markers[i].kind(), cases[i].kind) << i;
        EXPECT_EQ(data.markers[i].number, cases[i].number) << i;
        // The take byte in 0x01102030 must not leak into the colour, so the five ordinary cases
        // all give 0x102030.
        EXPECT_EQ(data.markers[i].rgbColor(), cases[i].code == -2 ? 0xFFFFFEu : 0x102030u) << i;
    }
    // The title ends at the tab and keeps the letter of "12b", while the number above takes only
    // the digits.
    EXPECT_EQ(data.markers[1].title, L"Aufnahme 12b");
    EXPECT_EQ(data.markers[5].color, -2);

    // With the type filter on, hidden kinds are not loaded (takes only: bit 4).
    FileMarkerData filtered;
    // The filter acts while markers are added, so it has to be set before the loop. It looks at
    // the derived kind, not at the stored code: "take 3" over 10 to 20 passes with a zero kind
    // byte, while "Take 3" and the point are dropped. The description passes although the filter
    // does not name it.
    filtered.filterEnabled = true;
    filtered.setTypeFilter(4);
    for (const Case& c : cases)
        filtered.addFromDatabase(4, 7, c.range, c.text, c.code);
    EXPECT_EQ(filtered.markers.size(), 4u);  // three takes and the description
}

TEST(FileMarkerOrderTest, SortKeepsDescriptionFirstThenStartLongerFirstLargerKindFirst)
{
    // Three markers start at frame 10 with different ends and one more shares both start and end,
    // so each tie-break is needed. Ids 5 and 3 both end at 40 and the take goes first; then come
    // id 2, ending at 30, and the point, ending at 10.
    FileMarkerData data = listOf({ranged(50, 60, 1), ranged(10, 30, 2), ranged(10, 40, 3), point(10, 4),
                                  ranged(10, 40, 5, MarkerKindTake), ranged(5, 6, 6)});
    data.markers[0].range = FrameRange(0, 100000);
    data.sort();
    std::vector<std::int64_t> ids;
    for (const FileMarker& m : data.markers)
        ids.push_back(m.id);
    EXPECT_EQ(ids, (std::vector<std::int64_t>{100, 6, 5, 3, 2, 4, 1}));
    // Sorting counts as a change to the list, so it must not be left marked as unchanged.
    EXPECT_FALSE(data.unchanged);
}

TEST(FileMarkerEqualityTest, EqualityComparesRangeTextPeakKindAndColour)
{
    const FileMarker a = ranged(1, 9, 1);
    FileMarker b = a;
    b.id = 99;
    b.selected = true;
    EXPECT_TRUE(a == b);  // ids and selection do not count
    // Each entry changes one aspect. The last two separate kind from colour: the first keeps
    // 0x00FF00 and turns the range into a take, the second keeps the range and moves the colour by
    // one.
    const std::vector<std::function<void(FileMarker&)>> changes{
        [](FileMarker& m) { m.range.end = 10; },
        [](FileMarker& m) { m.setText(L"other"); },
        [](FileMarker& m) { m.peakFreq = 220.0f; },
        [](FileMarker& m) { m.traceIndex = 2; },
        [](FileMarker& m) { m.setColorAndKind(0x00FF00, MarkerKindTake); },
        [](FileMarker& m) { m.setColorAndKind(0x00FF01, MarkerKindRange); },
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        // A fresh copy for each change keeps an earlier difference from hiding a field that the
        // comparison ignores.
        FileMarker c = a;
        changes[i](c);
        EXPECT_FALSE(a == c) << i;
    }
}

TEST(FileMarkerXmlTest, MarkerWithoutPeakWritesOnlyColourRangeAndText)
{
    AdvXMLParser::Document doc(L"Harmexa");
    FileMarker m = ranged(100, 250, 5, MarkerKindRange, L"a <b> & c");
    m.writeToNode(doc.getRootElement()->addElement(L"Marker"));
    // The colour is written as the decimal value of the whole code: 0x00FF00 with kind byte 0 is
    // 65280. The marker has no trace index, so no peak attributes appear.
    EXPECT_EQ(AdvXMLParser::writeToString(*doc.getRootElement()->findChildElement(L"Marker"), nullptr,
                                          AdvXMLParser::XmlWriter::NoLineBreaks),
              L"<Marker color=\"65280\" start=\"100\" end=\"250\">a &lt;b&gt; &amp; c</Marker>");

    FileMarker back;
    // The target starts with an id and a selection to show that reading resets what the XML does
    // not carry. Equality ignores both, so they are checked separately below.
    back.id = 77;
    back.selected = true;
    back.readFromNode(doc.getRootElement()->findChildElement(L"Marker"));
    EXPECT_TRUE(back == m);
    EXPECT_EQ(back.id, 0);
    EXPECT_EQ(back.fileId, 0);
    EXPECT_FALSE(back.selected);
    // Missing peak attributes give these defaults, with -1 for "none" in index, position and
    // distance, and 0 for frequency and intensity.
    EXPECT_EQ(back.traceIndex, -1);
    EXPECT_EQ(back.peakPos, -1);
    EXPECT_FLOAT_EQ(back.peakDistance, -1.0f);
    EXPECT_FLOAT_EQ(back.peakFreq, 0.0f);
    EXPECT_FLOAT_EQ(back.peakInt, 0.0f);
}

TEST(FileMarkerXmlTest, ListWithEnvelopeRoundTripsThroughSettingsText)
{
    filemarker_test::Ids ids;
    FileMarkerData data(&ids);
    // The envelope is tied to the list by the pointer: the save and load calls go to the list, yet
    // they write and fill the envelope's attributes. It must therefore be created before those
    // calls and live until they are done.
    FileMarkerDBXMLContent envelope(&data, true);
    envelope.user = L"S\u00e4ngerin";
    data.markers.push_back(FileMarker::withRawColor(FrameRange(0, 44100), 3, 1, L"whole file", -2, false));
    // XML parsers turn a raw CR LF into a single LF, so the text comes back equal only if the
    // writer protects the carriage return.
    FileMarker peak = ranged(10, 20, 2, MarkerKindTake, L"take 1\r\nsecond line");
    peak.compare = true;
    peak.traceIndex = 2;
    peak.peakPos = 15;
    // These fractions are exact in binary (440.5, 0.25, -12.125), so the values can be compared
    // for equality after the trip through decimal text.
    peak.peakDistance = 0.25f;
    peak.peakFreq = 440.5f;
    peak.peakInt = -12.125f;
    data.markers.push_back(peak);
    data.markers.push_back(point(30, 3, 0x01ABCDEF));
    data.markers.push_back(FileMarker::withRawColor(FrameRange(40, 50), 3, 4, L"fixed", -3, false));

    std::wstring text;
    data.saveToString(text, true, L"Harmexa", nullptr);
    EXPECT_NE(text.find(L"compare=\"true\""), std::wstring::npos);
    EXPECT_NE(text.find(L"peakFreq=\"440.5\""), std::wstring::npos);
    EXPECT_NE(text.find(L"saveTime=\"" + std::to_wstring(envelope.saveTime) + L"\""), std::wstring::npos);
    ASSERT_EQ(envelope.tag.size(), 38u);

    FileMarkerData read(&ids);
    FileMarkerDBXMLContent readEnvelope(&read, false);
    // The list reads from the same text that holds the envelope, and a failure ends the test here,
    // before the comparisons below look at an unfilled list.
    ASSERT_TRUE(read.loadFromString(text.c_str(), L"FileMarkers", 0));
    EXPECT_EQ(readEnvelope.tag, envelope.tag);
    EXPECT_EQ(readEnvelope.computer, envelope.computer);
    EXPECT_EQ(readEnvelope.user, L"S\u00e4ngerin");
    EXPECT_EQ(readEnvelope.saveTime, envelope.saveTime);
    // This has to hold before the indexed checks that follow, since a shorter list would make them
    // read past its end.
    ASSERT_TRUE(read.equals(data));
    EXPECT_TRUE(read.markers[1].compare);
    EXPECT_EQ(read.markers[1].number, L"1");
    EXPECT_EQ(read.markers[2].kind(), MarkerKindPoint);
    EXPECT_EQ(read.markers[3].kind(), MarkerKindFixed3);

    // The envelope alone reads only its attributes.
    FileMarkerDBXMLContent only;
    ASSERT_TRUE(only.loadFromString(text.c_str(), L"FileMarkers", 0));
    EXPECT_EQ(only.tag, envelope.tag);
}

TEST(FileMarkerListTest, AddMarkerOverAnExistingRangeAddsNothing)
{
    // Colour-table colours for automatic markers (switch 56 off), then generated ones.
    const ColorTable::ColorTableInstance saved = ColorTable::instance();
    // The table is shared by the whole process, hence the copy above and its restoration at the
    // end. With the switch off, the automatic colour is taken by kind: entry 57 for takes, 59 for
    // points and 61 for ranges, as the three different values show below.
    ColorTable::instance().setSwitch(56, false);
    ColorTable::instance().setColor(57, 0x000A0B0C);
    ColorTable::instance().setColor(59, 0x00010203);
    ColorTable::instance().setColor(61, 0x00102030);
    filemarker_test::Ids ids;
    FileMarkerData data(&ids);
    data.markers.push_back(FileMarker::withRawColor(FrameRange(0, 44100), 1, 1, L"", -2, false));
    data.unchanged = true;
    bool added = false;
    // Times are divided by the seconds per frame: 0.5 and 1.0 at 1/1000 give frames 500 and 1000.
    // The id comes from the list's id source, which counts down from -1, so temporary ids are
    // negative.
    const std::int64_t first = data.addMarker(0.5, 1.0, 1.0 / 1000, L"verse", kMarkerCodeAuto, 1, &added);
    EXPECT_TRUE(added);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(data.markers[1].range, FrameRange(500, 1000));
    EXPECT_EQ(data.markers[1].kind(), MarkerKindRange);
    EXPECT_EQ(data.markers[1].rgbColor(), 0x102030u);
    EXPECT_FALSE(data.unchanged);
    EXPECT_EQ(data.currentId, -1);
    // The same frames lead to the existing marker's id being returned, and the flag is reset to
    // false. The new text is not enough to make it another marker.
    EXPECT_EQ(data.addMarker(0.5, 1.0, 1.0 / 1000, L"again", kMarkerCodeAuto, 1, &added), first);
    EXPECT_FALSE(added);
    EXPECT_EQ(data.markers.size(), 2u);

    const std::int64_t take = data.addMarker(0.2, 0.3, 1.0 / 1000, L"take 7", kMarkerCodeAutoTake, 1, &added);
    EXPECT_TRUE(added);
    // The take starts at frame 200, before the marker at 500, so it is looked up by id rather than
    // by an assumed position.
    const FileMarker* t = data.findMarker(take);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->kind(), MarkerKindTake);
    EXPECT_EQ(t->number, L"7");
    EXPECT_EQ(t->rgbColor(), 0x0A0B0Cu);
    // Equal times give frame 900 for both ends, so the automatic code yields a point and the point
    // colour.
    const std::int64_t p = data.addMarker(0.9, 0.9, 1.0 / 1000, L"", kMarkerCodeAuto, 1, &added);
    EXPECT_EQ(data.findMarker(p)->kind(), MarkerKindPoint);
    EXPECT_EQ(data.findMarker(p)->rgbColor(), 0x010203u);
    // Rounded half away from zero.
    data.addMarker(0.0025, 0.0035, 1.0 / 1000, L"", 0x000001, 1, &added);
    // 2.5 and 3.5 frames become 3 and 4. Truncation would give 2 and 3, and rounding half to even
    // would give 2 and 4, so both ends are needed to tell the rules apart.
    EXPECT_NE(std::find_if(data.markers.begin(), data.markers.end(),
                           [](const FileMarker& m) { return m.range == FrameRange(3, 4); }),
              data.markers.end());

    ColorTable::instance().setSwitch(56, true);
    const std::int64_t generated = data.addMarker(2.0, 3.0, 1.0 / 1000, L"", kMarkerCodeAutoTake, 1, &added);
    // The temporary id picks the generated colour: -1 gives n = 0, -2 gives n = 1 and so on, so
    // successive new markers get different hues.
    EXPECT_EQ(data.findMarker(generated)->rgbColor(),
              generatedMarkerColor(static_cast<int>(-generated - 1), MarkerKindTake));
    EXPECT_EQ(data.findMarker(generated)->kind(), MarkerKindTake);
    // Later tests in the same process would otherwise see the changed colours and switch.
    ColorTable::instance() = saved;
}

TEST(FileMarkerListTest, MergingATakeAndARangeLeavesOneOrdinaryMarkerOverTheUnion)
{
    FileMarkerData data = listOf({ranged(10, 20, 1, MarkerKindTake, L"take 1"), ranged(15, 40, 2, MarkerKindRange,
                                                                                      L"breath")});
    // Only the second marker has a peak, so the merged one can get its peak from nowhere else.
    data.markers[2].peakPos = 30;
    data.markers[2].peakInt = -3.0f;
    EXPECT_FALSE(data.mergeSelected());  // nothing selected
    data.setSelected(1, true);
    data.setSelected(2, true);
    // If this call took effect, the union would start at frame 0 and the description would be
    // merged away.
    data.setSelected(100, true);  // the description entry is never selected
    ASSERT_TRUE(data.mergeSelected());
    ASSERT_EQ(data.markers.size(), 2u);
    const FileMarker& merged = data.markers[1];
    // The union runs from the smaller start to the larger end, and the texts are joined in list
    // order with a line break. The kind falls back to a range, so the number taken from "take 1"
    // has to go although that text is still there.
    EXPECT_EQ(merged.range, FrameRange(10, 40));
    EXPECT_EQ(merged.text, L"take 1\r\nbreath");
    EXPECT_EQ(merged.kind(), MarkerKindRange);
    EXPECT_TRUE(merged.number.empty());
    EXPECT_EQ(merged.peakPos, 30);
    EXPECT_TRUE(merged.selected);
    // The merged marker stays current under the first marker's id, so a caller can go on working
    // with it.
    EXPECT_EQ(data.currentId, 1);
}

TEST(FileMarkerListTest, NextAndPreviousSelection)
{
    FileMarkerData data = listOf({ranged(10, 20, 1), ranged(30, 40, 2), ranged(50, 60, 3)});
    // A frame of 0 or more searches from that position: the first start after 25 is 30, id 2. With
    // -1 the search goes from the current marker instead.
    data.selectNext(25);
    EXPECT_EQ(data.currentId, 2);
    data.selectNext(-1);
    EXPECT_EQ(data.currentId, 3);
    data.selectNext(-1);
    EXPECT_EQ(data.currentId, 3);  // the last stays the last
    data.selectPrevious(-1);
    EXPECT_EQ(data.currentId, 2);
    data.selectPrevious(5);  // nothing before frame 5 but the description entry at 0
    EXPECT_EQ(data.currentId, 100);
    // The description is selected here, and the flag decides whether it counts: with true it is
    // left out, so the list has no selection.
    EXPECT_TRUE(data.hasSelection(false));
    EXPECT_FALSE(data.hasSelection(true));
    // Stepping with -1 from the last marker keeps it, but searching from a frame behind all
    // markers clears the selection.
    data.selectNext(1000);  // none after
    EXPECT_FALSE(data.hasSelection(false));
}

TEST(FileMarkerListTest, SnapshotRestoreAndMergeFromGiveNewIds)
{
    filemarker_test::Ids ids;
    FileMarkerData data = listOf({ranged(10, 20, 1), ranged(30, 40, 2)});
    // The list was built without an id source. Merging needs one, because markers taken from
    // another list get new temporary ids.
    data.idSource = &ids;
    const FileMarkerSnapshot snapshot = data.takeSnapshot();
    data.removeMarker(1);
    // The snapshot was taken before the removal, so the removed marker is back and the list has
    // three entries again. The restored markers go to the file id passed in, 9 instead of 1.
    data.restore(snapshot, 9);
    EXPECT_EQ(data.markers.size(), 3u);
    EXPECT_EQ(data.markers[1].fileId, 9);
    EXPECT_FALSE(data.unchanged);

    FileMarkerData other = listOf({ranged(5, 6, 50)});
    // Merging with true keeps the present entries and leaves out the other list's description: 3 +
    // 1 = 4. The new marker is placed by its start, so frame 5 comes ahead of 10. Its id -1 is the
    // first the source hands out, so the restore took none.
    data.mergeFrom(other, true);
    ASSERT_EQ(data.markers.size(), 4u);
    EXPECT_EQ(data.markers[1].range, FrameRange(5, 6));
    EXPECT_EQ(data.markers[1].id, -1);
    // With false the other list replaces everything, its description included, and both entries
    // get new ids, -2 and -3. The source keeps counting, so an id is not used twice.
    data.mergeFrom(other, false);
    ASSERT_EQ(data.markers.size(), 2u);
    EXPECT_EQ(data.markers[0].id, -2);
    EXPECT_EQ(data.markers[1].id, -3);
}

TEST(FileMarkerListTest, TakeBoundariesListTakeStartsAndLastEnd)
{
    // The receiver has no base class: takeBoundaries works with any type offering clear, add and
    // finish.
    struct Receiver
    {
        std::vector<int> frames;
        bool finished = false;
        void clear() { frames.clear(); }
        void add(int f) { frames.push_back(f); }
        void finish() { finished = true; }
    } receiver;
    // The stale 99 shows that the receiver is cleared before the first frame is added.
    receiver.frames = {99};
    FileMarkerData data = listOf({ranged(10, 20, 1, MarkerKindTake), ranged(12, 15, 2), ranged(30, 45, 3, MarkerKindTake)});
    data.takeBoundaries(receiver);
    // Each take gives its start and only the last one its end, so 20, where the first take ends,
    // is missing. The plain range at 12 is ignored.
    EXPECT_EQ(receiver.frames, (std::vector<int>{10, 30, 45}));
    EXPECT_TRUE(receiver.finished);
}

using FileMarkerHitTest = filemarker_test::ScaleOne;

TEST_F(FileMarkerHitTest, PointerSnapsToPointsEdgesAndTakeMiddles)
{
    FileMarkerData data = listOf({point(100, 1), ranged(200, 300, 2), ranged(400, 600, 3, MarkerKindTake)});
    // With this mapping one pixel is one frame, so the x values below can be read as frames.
    const MarkerPixelMapping mapping{0.0, 1.0, 0.0};
    const FrameRange window(0, 1000);
    struct Case
    {
        int x;
        int code;
        int snapped;
        std::int64_t id;
    };
    // At scale 1, three pixels from a point or an edge still hit and four miss a point. The middle
    // of a take reaches further: 506 snaps to 500, halfway between 400 and 600. The inside of a
    // range is a hit but that of a take is not, as 410 shows. Without a hit, x stays as it was.
    const Case cases[] = {
        {102, MarkerHitPoint, 100, 1},   {97, MarkerHitPoint, 100, 1},  {104, MarkerHitNone, 104, 0},
        {198, MarkerHitStart, 200, 2},   {303, MarkerHitEnd, 300, 2},   {250, MarkerHitInside, 250, 2},
        {506, MarkerHitTakeMiddle, 500, 3}, {410, MarkerHitNone, 410, 0}, {700, MarkerHitNone, 700, 0},
    };
    for (const Case& c : cases) {
        int x = c.x;
        FileMarker* hit = nullptr;
        EXPECT_EQ(data.hitTest(window, mapping, x, &hit), c.code) << c.x;
        EXPECT_EQ(x, c.snapped) << c.x;
        if (c.code != MarkerHitNone) {
            // The pointer starts as null in each round, so a marker left from the round before
            // cannot satisfy this check.
            ASSERT_NE(hit, nullptr);
            EXPECT_EQ(hit->id, c.id) << c.x;
        }
    }
    // Outside the frame window nothing is hit.
    int x = 102;
    FileMarker* hit = nullptr;
    // The same x hits the point at 100 in the full window. This window begins at frame 150 and
    // leaves that marker out.
    EXPECT_EQ(data.hitTest(FrameRange(150, 1000), mapping, x, &hit), MarkerHitNone);
    // Twice the screen scale widens the tolerance.
    x = 106;
    // Six pixels from the point would miss at scale 1, where four already do.
    EXPECT_EQ(data.hitTest(window, mapping, x, &hit, 2.0), MarkerHitPoint);
}

namespace FileMarkerColourReference {

// The colours as QColor made them before the engine had its own conversions: stored colour codes
// must come out the same.
QColor qcolorOf(const HslaF& c)
{
    return QColor::fromHslF(c.hue, c.saturation, c.lightness, c.alpha);
}

// Packs red into the lowest byte and blue into the third, the reverse of the usual 0xRRGGBB
// reading: red 0x11, green 0x22 and blue 0x33 give 0x332211.
std::uint32_t rgbOf(const QColor& c)
{
    const QColor rgb = c.toRgb();
    return static_cast<std::uint32_t>(rgb.red()) | (static_cast<std::uint32_t>(rgb.green()) << 8) |
           (static_cast<std::uint32_t>(rgb.blue()) << 16);
}

// The factors apply only to selected colours; an unselected one is darkened to 0.8 of its
// lightness whatever they are. Since results are compared for exact equality, the order of the
// double products, the caps and the narrowing to float is part of the reference.
std::uint32_t highlighted(std::uint32_t rgb, bool selected, double lightnessFactor, double saturationFactor)
{
    const QColor hsl =
        QColor(static_cast<int>(rgb & 0xFF), static_cast<int>((rgb >> 8) & 0xFF), static_cast<int>((rgb >> 16) & 0xFF))
            .toHsl();
    float h = 0, s = 0, l = 0, a = 1;
    hsl.getHslF(&h, &s, &l, &a);
    if (selected) {
        // The cap keeps a bright colour from turning white: 0.6 times 3.0 would be 1.8 and becomes
        // 0.98.
        l = static_cast<float>(std::min(0.98, l * lightnessFactor));
        if (saturationFactor != 1.0)
            s = static_cast<float>(std::min(1.0, s * saturationFactor));
    } else {
        l = static_cast<float>(l * 0.8);
    }
    // QColor reports a hue of -1 for greys. It is raised to 0, which changes no grey, because its
    // saturation is 0 and stays 0 after any factor.
    return rgbOf(QColor::fromHslF(std::max(h, 0.0f), s, l, a));
}

} // namespace FileMarkerColourReference

TEST(FileMarkerColorTest, GeneratedColoursFollowTheGoldenRatioHues)
{
    using FileMarkerColourReference::qcolorOf;
    // The hue is the fractional part of n times the golden ratio's 0.618: n = 1 gives 0.618, and n
    // = 2 gives 1.236 and so 0.236. The kind sets saturation and lightness, so takes are paler
    // than ranges and points lighter.
    const QColor first = qcolorOf(generatedMarkerHsl(1, MarkerKindRange));
    EXPECT_NEAR(first.hslHueF(), 0.618033988749895, 0.002);
    EXPECT_NEAR(first.hslSaturationF(), 0.5, 0.002);
    EXPECT_NEAR(first.lightnessF(), 0.6, 0.002);
    const QColor take = qcolorOf(generatedMarkerHsl(2, MarkerKindTake));
    EXPECT_NEAR(take.hslHueF(), 0.23606797749979, 0.002);
    EXPECT_NEAR(take.hslSaturationF(), 0.25, 0.002);
    EXPECT_NEAR(take.lightnessF(), 0.5, 0.002);
    EXPECT_NEAR(qcolorOf(generatedMarkerHsl(3, MarkerKindPoint)).lightnessF(), 0.85, 0.002);
    const std::uint32_t rgb = generatedMarkerColor(1, MarkerKindRange);
    EXPECT_EQ(rgb & 0xFFu, static_cast<std::uint32_t>(first.toRgb().red()));
    EXPECT_EQ((rgb >> 16) & 0xFFu, static_cast<std::uint32_t>(first.toRgb().blue()));

    // Highlighting: selected brighter (capped), unselected darker.
    const std::uint32_t base = generatedMarkerColor(1, MarkerKindRange);
    auto lightness = [](std::uint32_t c) {
        return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF))
            .lightnessF();
    };
    // The base has lightness 0.6, so 1.2 gives 0.72. The unselected case passes 3.0 and still
    // gives 0.6 times 0.8 = 0.48. The tolerance is wider than above because the lightness is
    // recovered from 8-bit channels.
    EXPECT_NEAR(lightness(highlightMarkerColor(base, true, 1.2, 1.0)), 0.72, 0.01);
    EXPECT_NEAR(lightness(highlightMarkerColor(base, true, 3.0, 1.0)), 0.98, 0.01);
    EXPECT_NEAR(lightness(highlightMarkerColor(base, false, 3.0, 1.0)), 0.48, 0.01);
}

// Generated colour codes are stored with the markers: every one matches QColor's conversion.
TEST(FileMarkerColorTest, GeneratedColoursMatchQColorsConversion)
{
    int mismatches = 0;
    for (const int kind : {int(MarkerKindRange), int(MarkerKindTake), int(MarkerKindPoint)}) {
        // Negative n are included because their product with the ratio is below zero and still has
        // to give a valid hue.
        for (int n = -2000; n < 20000; ++n) {
            const std::uint32_t expected = FileMarkerColourReference::rgbOf(
                FileMarkerColourReference::qcolorOf(generatedMarkerHsl(n, kind)));
            // The counter goes up only on a difference, and the short circuit limits the details
            // to the first four. The total is still counted for the check at the end.
            if (generatedMarkerColor(n, kind) != expected && ++mismatches < 5)
                ADD_FAILURE() << "kind " << kind << " n " << n << ": " << std::hex << generatedMarkerColor(n, kind)
                              << " instead of " << expected;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// Highlighted colours over the whole colour cube (greys, saturated and dark colours among them)
// match QColor's round trip through HSL.
TEST(FileMarkerColorTest, HighlightedColoursMatchQColorsConversion)
{
    struct Case
    {
        bool selected;
        double lightnessFactor;
        double saturationFactor;
    };
    // Brightening alone, brightening with more saturation, and darkening take the three different
    // paths through the reference.
    const Case cases[] = {{true, 1.2, 1.0}, {true, 1.5, 1.3}, {false, 1.0, 1.0}};
    int mismatches = 0;
    for (const Case& c : cases) {
        // The uneven steps keep the run short, at 52 x 86 x 37 = 165464 colours per case. Red and
        // green reach 255, blue stops at 252. Exact greys occur where all three steps meet, at 0,
        // 105 and 210.
        for (std::uint32_t r = 0; r < 256; r += 5) {
            for (std::uint32_t g = 0; g < 256; g += 3) {
                for (std::uint32_t b = 0; b < 256; b += 7) {
                    const std::uint32_t rgb = r | (g << 8) | (b << 16);
                    const std::uint32_t expected =
                        FileMarkerColourReference::highlighted(rgb, c.selected, c.lightnessFactor, c.saturationFactor);
                    const std::uint32_t actual = highlightMarkerColor(rgb, c.selected, c.lightnessFactor, c.saturationFactor);
                    if (actual != expected && ++mismatches < 5)
                        ADD_FAILURE() << std::hex << rgb << ": " << actual << " instead of " << expected;
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}
