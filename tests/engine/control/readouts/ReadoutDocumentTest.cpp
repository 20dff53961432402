// The statistics document: its hints, the window title, the time-position and range sections with
// their header lines, the per-section records, and the order of the read-outs.
#include "fakes/ReadoutFixture.h"

#include "engine/control/readouts/AnalysisTypes.h"
#include "engine/control/readouts/PitchReadouts.h"

namespace ReadoutDocumentTestDetail {

using ReadoutFakes::ReadoutFixture;
using ReadoutDocument = ReadoutFixture;

// Builds the statistics document from a fake engine and window and compares its HTML, range
// records and exported items with fixed expectations. A test picks read-outs with a bit mask
// through activate(), sets the answers of the fakes, then calls document(), which marks the
// context dirty, refreshes it and returns the text held by the view. That text is a reference to
// the view's last document, so a test that needs it for several checks takes a copy. The export
// tests build the document first and export afterwards. The last two tests leave the fixture aside
// and use the view data directly.
TEST_F(ReadoutDocument, WithoutActiveTypesItIsTheHeadAndTheSelectHint)
{
    activate(0);
    const QString doc = document();
    const QString& head = adapter->context().head;
    // An empty head would reduce the comparison below to the hint and closing tags, and a document
    // without any head could then pass.
    ASSERT_FALSE(head.isEmpty());
    EXPECT_EQ(doc, head + QStringLiteral("<i>Select some analysis types in the panel above.</i></body></html>"));
}

TEST_F(ReadoutDocument, MarkersOnlyWithoutACheckedMarkerHoldsOnlyItsHint)
{
    activate(0x20);
    host.analysisViewData().showMarkersOnly = true;
    session.pitchTrack.pitch = 220.0;
    // An entry without a marker that carries the window's serial number stands for the window's
    // own average.
    engine.addEntry(1, false, L"", FrameRange{0, 16000}).windowSerialNumber = session.serial;
    const QString doc = document();
    EXPECT_TRUE(doc.contains(QStringLiteral("<i>The statistics results show checked markers only.")));
    EXPECT_FALSE(doc.contains(QStringLiteral("Time Position:")));
    EXPECT_FALSE(doc.contains(QStringLiteral("Pitch:")));
    EXPECT_FALSE(doc.contains(QStringLiteral("<h2>"))) << "the window's own average is not a marker";
}

TEST_F(ReadoutDocument, TheWindowTitleStandsInBoldOnlyWithTwoSessions)
{
    // The session count is read anew at each build, so changing it between two calls of document()
    // needs no new activate().
    activate(0x20);
    const struct
    {
        int sessions;
        bool titled;
    } cases[] = {{1, false}, {2, true}};
    for (const auto& c : cases) {
        engine.sessions = c.sessions;
        EXPECT_EQ(document().contains(QStringLiteral("<b>take.wav:</b>")), c.titled) << c.sessions;
    }
}

TEST_F(ReadoutDocument, TheTimePositionHeaderShowsTheCursorTime)
{
    activate(0x20);
    session.cursor = 24000; // 1.5 s at 16 kHz
    const QString doc = document();
    EXPECT_TRUE(doc.contains(QStringLiteral("<p><strong>Time Position:</strong> 1.500s:</p>"))) << doc.toStdString();
    // Record 0 belongs to the time position; marker entries follow under their own index in the
    // average list.
    const AnalysisRangeRecord& r = adapter->context().rangeRecords().at(0);
    EXPECT_TRUE(r.used);
    EXPECT_DOUBLE_EQ(r.start, 1.5);
    // The label has no closing colon, unlike the header line in the document.
    EXPECT_EQ(r.label(), QStringLiteral("Time Position: 1.500s"));
}

TEST_F(ReadoutDocument, HoverPositionReplacesTheCursorOnlyWhenHoverAnalysisIsOn)
{
    // Cursor and hover are both set from the start, so the option alone decides which one is
    // shown: frame 16000 gives 1.000 s and frame 32000 gives 2.000 s at 16 kHz.
    activate(0x20);
    session.cursor = 16000;
    session.hover = 32000;
    EXPECT_TRUE(document().contains(QStringLiteral("1.000s:")));
    engine.opts.enableHoverSpectrum = true;
    EXPECT_TRUE(document().contains(QStringLiteral("2.000s:")));
}

TEST_F(ReadoutDocument, RangeHeaderShowsPeriodUpToOneSecondAndLengthBeyond)
{
    activate(0x20);
    // Exactly 16000 frames last 1.000 s, which still counts as a period and gives 1 / 1.000 = 1.00
    // Hz.
    engine.addEntry(1, true, L"one", FrameRange{16000, 32000});
    // Sixteen frames more make 16016 / 16000 = 1.001 s, just past the limit, so this range gets a
    // length and no frequency. Its empty name leaves the bare heading "Marker".
    engine.addEntry(2, true, L"", FrameRange{16000, 32016});
    const QString doc = document();
    EXPECT_TRUE(doc.contains(QStringLiteral("<h2>Marker one</h2>")));
    EXPECT_TRUE(doc.contains(QStringLiteral("<h2>Marker</h2>")));
    EXPECT_TRUE(doc.contains(QStringLiteral(
        "<br/><strong>Period:</strong> 1.000s (<strong>Frequency:</strong> 1.00 Hz)")))
        << doc.toStdString();
    EXPECT_TRUE(doc.contains(QStringLiteral("<br/><strong>Length:</strong> 1.001s")));
    // A single hit proves that the longer range did not get a period line as well.
    EXPECT_EQ(doc.count(QStringLiteral("Period:")), 1);
    EXPECT_EQ(doc.count(QStringLiteral("<hr align=\"center\" width=\"95%\">")), 2)
        << "each range section after the time position starts with a rule";
}

TEST_F(ReadoutDocument, RangesOfTenSecondsAndMoreLoseTheirDecimals)
{
    activate(0x20);
    engine.addEntry(1, true, L"a", FrameRange{0, 159984}); // 9.999 s
    engine.addEntry(2, true, L"b", FrameRange{0, 160000}); // 10 s
    // The text is not needed here; building the document is what fills the records read below.
    document();
    const auto& records = adapter->context().rangeRecords();
    EXPECT_EQ(records.at(1).endText, QStringLiteral("9.999s"));
    // At ten seconds both the decimals and the unit letter go, while 9.999 s keeps them; the start
    // time in the label keeps its three decimals too.
    EXPECT_EQ(records.at(2).endText, QStringLiteral("10"));
    EXPECT_EQ(records.at(1).label(), QStringLiteral("Marker a (0.000s - 9.999s)"));
}

TEST_F(ReadoutDocument, ASelectionWithoutAverageGetsTheHintUnlessSynchronised)
{
    // The same selection is built three times: with neither condition met, with synchronisation
    // on, and with an average range equal to the selection.
    activate(0x20);
    session.selected = FrameRange{100, 2000};
    const QString hint = QStringLiteral("Markers / Set average spectrum to selection");
    EXPECT_TRUE(document().contains(hint));
    engine.opts.syncLTASwithSelection = true;
    EXPECT_FALSE(document().contains(hint));
    // Synchronisation goes off again so that the last check depends on the average range alone.
    engine.opts.syncLTASwithSelection = false;
    session.ltas = FrameRange{100, 2000};
    EXPECT_FALSE(document().contains(hint));
}

TEST_F(ReadoutDocument, TheWindowsOwnAverageIsShownOnlyWhenItHasOne)
{
    activate(0x20);
    // Both entries lack a marker and differ in their serial number: the first matches this window,
    // the second belongs to another one.
    engine.addEntry(1, false, L"", FrameRange{0, 8000}).windowSerialNumber = session.serial;
    engine.addEntry(2, false, L"", FrameRange{0, 8000}).windowSerialNumber = session.serial + 1;
    // The average range of the window is still empty, so even the matching entry stays out.
    EXPECT_FALSE(document().contains(QStringLiteral("Long-Term Average")));
    session.ltas = FrameRange{0, 8000};
    const QString doc = document();
    EXPECT_EQ(doc.count(QStringLiteral("<h2>Long-Term Average</h2>")), 1) << "only this window's entry";
    EXPECT_TRUE(doc.contains(QStringLiteral("Time Position:"))) << "pitch needs the time position";
}

TEST_F(ReadoutDocument, SkippedEntriesLeaveGapsInRecordsAndExportLists)
{
    activate(0x20 | 0x02);
    session.pitchTrack.pitch = 200.0;
    session.pitchTrack.mean = 198.0;
    session.pitchTrack.rangeMean = 201.5;
    // The values are rate, extent, jitter and shimmer, in that order.
    session.pitchTrack.statistics = {5.5, 50.0, 2.0, 3.0};
    engine.addEntry(1, true, L"a", FrameRange{0, 8000});
    // addEntry() marks the entry valid, so the flag has to be cleared on the reference it returns.
    engine.addEntry(2, true, L"b", FrameRange{0, 8000}).valid = false;
    engine.addEntry(3, true, L"c", FrameRange{0, 8000});
    document();
    const auto& records = adapter->context().rangeRecords();
    // The time position and three entries make four records. The invalid entry keeps its slot
    // unused instead of moving the next one up, so a record's index still equals its entry's
    // index.
    ASSERT_EQ(records.size(), 4u);
    EXPECT_TRUE(records[1].used);
    EXPECT_FALSE(records[2].used);
    EXPECT_TRUE(records[3].used);

    ReadoutFakes::FakeProcessor processor;
    // The fake processor grows its lists up to the requested index, so a skipped index shows up as
    // an unused, empty list.
    adapter->exportResults(nullptr, &processor);
    ASSERT_EQ(processor.lists.size(), 4u);
    EXPECT_FALSE(processor.lists[2].used);
    EXPECT_TRUE(processor.lists[2].items.empty());
    ASSERT_TRUE(processor.lists[3].used);
    const auto& items = processor.lists[3].items;
    // One pitch item and four vibrato items; the size is asserted because the lines below index
    // into the list.
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].name, "Mean Pitch:");
    EXPECT_DOUBLE_EQ(items[0].value, 201.5);
    EXPECT_EQ(items[0].kind, 3);
    EXPECT_EQ(items[1].name, "Mean Vibrato Rate:");
    EXPECT_EQ(items[2].kind, 7);
    EXPECT_EQ(items[4].name, "Vibrato Shimmer");
    EXPECT_DOUBLE_EQ(items[4].value, 3.0);
    const auto& cursorItems = processor.lists[0].items;
    ASSERT_EQ(cursorItems.size(), 2u) << "no vibrato cycles: no vibrato items at the position";
    EXPECT_EQ(cursorItems[1].name, "Mean Pitch at pos:");
}

TEST_F(ReadoutDocument, TheTimePositionExportsPitchAndVibratoItems)
{
    activate(0x20 | 0x02);
    // A missing pitch is still exported, as 0.0, so the item list keeps its shape; the document
    // shows n/a for the same value.
    session.pitchTrack.pitch = 0.0; // no pitch at the position
    session.pitchTrack.mean = 198.0;
    session.pitchTrack.hasCycles = true;
    session.pitchTrack.rate = 5.5;
    session.pitchTrack.extent = 50.0;
    document();
    ReadoutFakes::FakeProcessor processor;
    adapter->exportResults(nullptr, &processor);
    ASSERT_EQ(processor.lists.size(), 1u);
    const auto& items = processor.lists[0].items;
    // Pitch contributes the first two items and vibrato the last two, which appear here because
    // the fake reports cycles.
    ASSERT_EQ(items.size(), 4u);
    const struct
    {
        const char* name;
        double value;
        int kind;
    } expected[] = {{"Pitch:", 0.0, 2}, {"Mean Pitch at pos:", 198.0, 3}, {"Vibrato Rate:", 5.5, 4},
                    {"Vibrato Extent:", 50.0, 7}};
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(items[k].name, expected[k].name) << k;
        EXPECT_DOUBLE_EQ(items[k].value, expected[k].value) << k;
        EXPECT_EQ(items[k].kind, expected[k].kind) << k;
    }
}

TEST_F(ReadoutDocument, ReadoutsFollowTheFixedOrderWhateverTheBitOrder)
{
    // The order of the list is not that of the bit values: 0x20 makes the pitch read-out and comes
    // first, ahead of 0x02 for vibrato.
    activate(0x40 | 0x01 | 0x20 | 0x10 | 0x02);
    const auto& list = host.readouts();
    ASSERT_EQ(list.size(), 5u);
    EXPECT_NE(dynamic_cast<AnalysisTypes::Pitch*>(list[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<AnalysisTypes::Vibrato*>(list[1].get()), nullptr);
    EXPECT_TRUE(host.analysisViewData().needsPitch);
    // Of these three bits only 0x40 yields a read-out, and it does not ask for pitch, so
    // needsPitch must fall back to false when the analysers are set up again.
    host.analysisViewData().activeTypes = 0x04 | 0x08 | 0x40;
    host.initializeAnalyzers();
    EXPECT_EQ(host.readouts().size(), 1u) << "the Praat bits make no read-out";
    EXPECT_FALSE(host.analysisViewData().needsPitch);
}

TEST_F(ReadoutDocument, PitchRowsComeBeforeTheEggRows)
{
    activate(0x20 | 0x40);
    session.pitchTrack.pitch = 220.0;
    session.hasEgg = true;
    session.egg = {80, 0.5, 1.0, -1.0};
    const QString doc = document();
    // indexOf() gives -1 for a missing text. Asserting that the pitch row exists makes the chain
    // below sound: each later position must be greater than one already found, so a missing row
    // fails too.
    const int pitch = doc.indexOf(QStringLiteral("Pitch:"));
    const int cq = doc.indexOf(QStringLiteral("Contact Quotient:"));
    const int max = doc.indexOf(QStringLiteral("dEGG Max:"));
    ASSERT_GE(pitch, 0);
    EXPECT_LT(pitch, cq);
    EXPECT_LT(cq, max);
    // This finds the first closing table tag, which ends the table of the time position.
    const int tableEnd = doc.indexOf(QStringLiteral("</table>"));
    EXPECT_LT(max, tableEnd) << "the EGG rows stand in the time-position table";
}

TEST_F(ReadoutDocument, MarkerSectionsHaveNoEggRowsOrMessage)
{
    activate(0x40);
    session.hasEgg = true; // no valid cycle: the message at the position only
    engine.addEntry(1, true, L"m", FrameRange{0, 8000});
    const QString doc = document();
    EXPECT_EQ(doc.count(QStringLiteral("No valid EGG data for this time position.")), 1);
    const int marker = doc.indexOf(QStringLiteral("<h2>Marker m</h2>"));
    ASSERT_GT(marker, 0);
    // The search starts at the marker heading, so the message in the time-position section before
    // it does not count.
    EXPECT_EQ(doc.indexOf(QStringLiteral("EGG"), marker), -1);
}

TEST_F(ReadoutDocument, WithoutASessionTheViewGetsAnEmptyText)
{
    activate(0x20);
    // The session is taken away after the read-outs were made, so the document is built with an
    // active type but no window.
    engine.current = nullptr;
    // The old text makes sure that an empty result comes from a write to the view and not from its
    // initial state.
    view.last = QStringLiteral("old");
    EXPECT_TRUE(document().isEmpty());
}

TEST(AnalysisViewDataNames, ActiveTypeNamesFollowTheSectionOrder)
{
    AnalysisViewData data;
    // The expected names put 0x20 before 0x01, so the order is not that of the bits.
    data.activeTypes = 0x01 | 0x20 | 0x40;
    EXPECT_EQ(data.activeTypeNames(), QStringLiteral("Pitch, Spectral Peaks, EGG"));
    data.activeTypes = 0x04 | 0x80;
    EXPECT_TRUE(data.activeTypeNames().isEmpty());
    EXPECT_EQ(AnalysisTypes::typeName(0), QStringLiteral("Nothing"));
    // A name belongs to one type at a time: two bits together give an empty text, while zero has a
    // name of its own.
    EXPECT_TRUE(AnalysisTypes::typeName(0x03).isEmpty());
    EXPECT_EQ(AnalysisTypes::typeName(0x08), QStringLiteral("Praat: LPC"));
}

TEST(AnalysisViewDataXml, WritesEveryFieldAndReadsItBackLeavingMissingOnesAlone)
{
    AnalysisViewData data;
    // The mask is written in decimal: 0x31 is 3 * 16 + 1 = 49.
    data.activeTypes = 0x31;
    data.maxNumPeaks = 25;
    data.minIntensity = -72.5;
    data.sortByFrequency = false;
    data.maxNumHarmonics = 20;
    data.showVibratoCycles = true;
    std::wstring text;
    data.saveToString(text, false);
    EXPECT_NE(text.find(L"activeTypes=\"49\""), std::wstring::npos);
    AnalysisViewData back;
    ASSERT_TRUE(back.loadFromString(text.c_str()));
    EXPECT_EQ(back.activeTypes, 0x31u);
    EXPECT_EQ(back.maxNumPeaks, 25);
    EXPECT_DOUBLE_EQ(back.minIntensity, -72.5);
    EXPECT_FALSE(back.sortByFrequency);
    EXPECT_EQ(back.maxNumHarmonics, 20);
    EXPECT_TRUE(back.showVibratoCycles);

    AnalysisViewData partial;
    // A value set beforehand shows whether loading touches the field; the attribute that does
    // carry a number is still read.
    partial.maxNumPeaks = 33;
    ASSERT_TRUE(partial.loadFromString(L"<AnalysisViewData activeTypes=\"2\" maxNumPeaks=\"\"/>"));
    EXPECT_EQ(partial.activeTypes, 2u);
    EXPECT_EQ(partial.maxNumPeaks, 33) << "an empty attribute leaves the field";
}

} // namespace ReadoutDocumentTestDetail
