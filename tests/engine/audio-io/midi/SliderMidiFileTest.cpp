// Overtone sliders to and from Standard MIDI Files: the exact bytes of small exports, the round
// trip of a known slider set, the reader's time analysis, and hostile files refused with the
// snapshot untouched.
#include "engine/audio-io/midi/MidiFile.h"
#include "engine/audio-io/midi/MidiStatus.h"
#include "engine/audio-io/midi/SliderMidiFile.h"
#include "foundation/NMException.h"
#include "options/SliderData.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace SliderMidiFileTestDetail {

using Bytes = std::vector<std::uint8_t>;

struct Note
{
    float fundamental;
    float start;
    float end;
    int numOvertones = 0;
    std::vector<std::int8_t> selectedLines = {};
};

// Temporal sliders holding the notes, in the given order.
SliderData slidersOf(const std::vector<Note>& notes)
{
    // The time range is set before the sliders are restored, and 0 to 10 s covers the times used
    // in the tests.
    SliderData data;
    SliderSnapshot snapshot;
    snapshot.reset(true);
    for (const Note& n : notes) {
        SliderSnapshot::Entry e;
        e.fundamental = n.fundamental;
        e.start = n.start;
        e.end = n.end;
        e.numOvertones = std::int16_t(n.numOvertones);
        e.selectedLines = n.selectedLines;
        snapshot.addSlider(e);
    }
    data.setTimeRange(0.0, 10.0, nullptr, true);
    data.restoreSnapshot(snapshot);
    return data;
}

// Adds the characters without a length or a terminating zero; the caller writes a length byte
// itself, such as 0x0D before the 13 characters of "control track".
void append(Bytes& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
}

// Keeps the low 8 bits of each value, so larger numbers must be split into bytes by the caller,
// highest byte first.
void append(Bytes& out, std::initializer_list<int> bytes)
{
    for (int b : bytes)
        out.push_back(std::uint8_t(b));
}

// The chunk length is fixed at 6, for three 16-bit numbers with the high byte first: division 96
// becomes 00 60. The track count is written as given, so a test can declare more tracks than it
// appends.
Bytes header(int format, int tracks, int division)
{
    Bytes b;
    append(b, "MThd");
    append(b, {0, 0, 0, 6, format >> 8, format & 0xFF, tracks >> 8, tracks & 0xFF, division >> 8, division & 0xFF});
    return b;
}

// The length is taken from the body, so it fits by construction; a test that needs a false length
// writes its chunk by hand.
void appendTrack(Bytes& out, const Bytes& body)
{
    append(out, "MTrk");
    const std::size_t n = body.size();
    append(out, {int(n >> 24) & 0xFF, int(n >> 16) & 0xFF, int(n >> 8) & 0xFF, int(n) & 0xFF});
    out.insert(out.end(), body.begin(), body.end());
}

// A format 1 file of the given track bodies.
Bytes smf(const std::vector<Bytes>& bodies, int division = 96, int format = 1)
{
    // The header declares exactly the tracks that follow. No end-of-track event is added to a
    // body, so a test can cut one off at any byte.
    Bytes out = header(format, int(bodies.size()), division);
    for (const Bytes& body : bodies)
        appendTrack(out, body);
    return out;
}

// The control track every export begins with.
Bytes controlTrack()
{
    Bytes b;
    append(b, {0x4D, 0x54, 0x72, 0x6B, 0x00, 0x00, 0x00, 0x2F});
    append(b, {0x00, Midi::Meta, Midi::MetaInstrumentName, 0x0D});
    append(b, "control track");
    append(b, {0x00, Midi::Meta, Midi::MetaCopyright, 0x07});
    append(b, "Harmexa");
    append(b, {0x00, Midi::Meta, Midi::MetaTimeSignature, 0x04, 0x04, 0x02, 0x12, 0x08});
    append(b, {0x00, Midi::Meta, Midi::MetaTempo, 0x03, 0x0F, 0x42, 0x40});
    append(b, {0x00, Midi::Meta, Midi::MetaEndOfTrack, 0x00});
    return b;
}

struct Imported
{
    bool ok;
    SliderSnapshot snapshot;
    std::wstring error;
};

Imported importBytes(const Bytes& bytes)
{
    // Starts from an empty snapshot, so the entries found afterwards come from the bytes alone.
    Imported r{false, SliderSnapshot(), L""};
    r.ok = SliderMidi::importMidiBytesToSliders(r.snapshot, bytes.data(), bytes.size(), &r.error);
    return r;
}

} // namespace SliderMidiFileTestDetail

using namespace SliderMidiFileTestDetail;

TEST(SliderMidiExport, OneSliderWithPitchBendGivesTheHandComputedBytes)
{
    // 1.234 s to 2.5 s at 440 Hz: note 69 on at tick 123 and off at tick 250, bend centred.
    const SliderData sliders = slidersOf({{440.0f, 1.234f, 2.5f}});
    // Format 1, two tracks, division 0x64 = 100. At one second a quarter, 1.234 s is 123.4 ticks
    // and goes to tick 123.
    Bytes expected = {0x4D, 0x54, 0x68, 0x64, 0x00, 0x00, 0x00, 0x06, 0x00, 0x01, 0x00, 0x02, 0x00, 0x64};
    const Bytes control = controlTrack();
    expected.insert(expected.end(), control.begin(), control.end());
    // The length is 31 bytes: 15 for the name event and 4 each for bend, note-on, note-off and
    // end. Event times are deltas, so the off at tick 250 is written as 250 - 123 = 127, 0x7F.
    append(expected, {0x4D, 0x54, 0x72, 0x6B, 0x00, 0x00, 0x00, 0x1F});
    append(expected, {0x00, Midi::Meta, Midi::MetaInstrumentName, 0x0B});
    append(expected, "fundamental");
    append(expected, {0x7B, Midi::PitchBend, 0x00, 0x40});  // tick 123: bend 8192
    append(expected, {0x00, Midi::NoteOn, 0x45, 0x7F});  // note-on 69, velocity 127
    append(expected, {0x7F, Midi::NoteOff, 0x45, 0x40});  // tick 250: note-off 69, velocity 64
    append(expected, {0x00, Midi::Meta, Midi::MetaEndOfTrack, 0x00});
    EXPECT_EQ(SliderMidi::sliderMidiBytes(sliders, true, false), expected);
}

TEST(SliderMidiExport, OvertoneTrackAndLongDeltasGiveTheHandComputedBytes)
{
    // Without bends. Slider 1: 220 Hz (note 57) from 0 to 3 s with its second overtone
    // (660 Hz, note 76) selected; slider 2: 440 Hz from 3 to 3.5 s without a selected overtone.
    // At tick 300 the first note is let go before the second begins.
    const SliderData sliders = slidersOf({{220.0f, 0.0f, 3.0f, 3, {2}}, {440.0f, 3.0f, 3.5f}});
    // Three tracks now: the overtones are written between the control track and the fundamentals.
    Bytes expected = {0x4D, 0x54, 0x68, 0x64, 0x00, 0x00, 0x00, 0x06, 0x00, 0x01, 0x00, 0x03, 0x00, 0x64};
    const Bytes control = controlTrack();
    expected.insert(expected.end(), control.begin(), control.end());
    append(expected, {0x4D, 0x54, 0x72, 0x6B, 0x00, 0x00, 0x00, 0x1A});
    append(expected, {0x00, Midi::Meta, Midi::MetaInstrumentName, 0x09});
    append(expected, "overtones");
    append(expected, {0x00, Midi::NoteOn, 0x4C, 0x7F});
    // 300 = 2 * 128 + 44: the first byte is 2 with the continuation bit set, 0x82, and the second
    // is 44, 0x2C.
    append(expected, {0x82, 0x2C, Midi::NoteOff, 0x4C, 0x40});  // delta 300 in two bytes
    append(expected, {0x00, Midi::Meta, Midi::MetaEndOfTrack, 0x00});
    append(expected, {0x4D, 0x54, 0x72, 0x6B, 0x00, 0x00, 0x00, 0x24});
    append(expected, {0x00, Midi::Meta, Midi::MetaInstrumentName, 0x0B});
    append(expected, "fundamental");
    append(expected, {0x00, Midi::NoteOn, 0x39, 0x7F});
    append(expected, {0x82, 0x2C, Midi::NoteOff, 0x39, 0x40});
    // Off and on both fall on tick 300, so their order in the file decides. If two sliders shared
    // a key, a note-on written first would be ended at once by the older note's off.
    append(expected, {0x00, Midi::NoteOn, 0x45, 0x7F});
    append(expected, {0x32, Midi::NoteOff, 0x45, 0x40});
    append(expected, {0x00, Midi::Meta, Midi::MetaEndOfTrack, 0x00});
    EXPECT_EQ(SliderMidi::sliderMidiBytes(sliders, false, true), expected);
}

TEST(SliderMidiExport, PitchBendCarriesTheDeviationInCents)
{
    // The bend is a 14-bit number sent as two 7-bit halves, low half first: 8993 = 70 * 128 + 33
    // gives 0x21 and 0x46, and 6562 = 51 * 128 + 34 gives 0x22 and 0x33. A full bend stands for
    // 200 cents.
    struct Case
    {
        float fundamental;
        int expectedNote;
        int lsb;
        int msb;
    };
    // 445 Hz is 19.56 cents above A4: 8192 + round(19.56 / 200 * 8191) = 8993;
    // 430 Hz is 39.80 cents below: 6562.
    const Case cases[] = {{445.0f, 69, 0x21, 0x46}, {430.0f, 69, 0x22, 0x33}, {440.0f, 69, 0x00, 0x40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fundamental);
        Midi::MidiFile file;
        const Bytes bytes = SliderMidi::sliderMidiBytes(slidersOf({{c.fundamental, 0.5f, 1.0f}}), true, false);
        ASSERT_TRUE(file.readBytes(bytes.data(), bytes.size())) << QString::fromStdWString(file.error()).toStdString();
        ASSERT_EQ(file.tracks().size(), 2u);
        const auto& events = file.tracks()[1];
        // Bend, note-on and note-off; the name and end-of-track events of the same track are not
        // in the list the reader returns.
        ASSERT_EQ(events.size(), 3u);
        EXPECT_EQ(events[0].status, Midi::PitchBend);
        EXPECT_EQ(events[0].data1, c.lsb);
        EXPECT_EQ(events[0].data2, c.msb);
        EXPECT_EQ(events[1].data1, c.expectedNote);
        EXPECT_EQ(events[0].tick, 50);
        EXPECT_EQ(events[2].tick, 100);
    }
}

TEST(SliderMidiExport, NotesAboveTheMidiRangeAreLeftOutAndOthersKept)
{
    // 14 kHz lies above note 127 (12.5 kHz); the file must still read back.
    const Bytes bytes = SliderMidi::sliderMidiBytes(slidersOf({{14000.0f, 0.0f, 1.0f}, {440.0f, 1.0f, 2.0f}}), true, false);
    Midi::MidiFile file;
    ASSERT_TRUE(file.readBytes(bytes.data(), bytes.size()));
    ASSERT_EQ(file.tracks().size(), 2u);
    // 14 kHz would be note 129, 0x81, whose high bit the reader refuses in a data byte. With that
    // slider left out, the bend, on and off of the 440 Hz slider remain.
    ASSERT_EQ(file.tracks()[1].size(), 3u);
    EXPECT_EQ(file.tracks()[1][1].data1, 69);
}

TEST(SliderMidiRoundTrip, ExportedSlidersComeBackAsTheirTemperedNotesAtTheirTicks)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The name holds a letter outside ASCII, so writing and reading must both carry the wide path
    // through to the same file.
    const std::wstring path = dir.filePath(QStringLiteral("notes ä.mid")).toStdWString();
    // Deliberately out of order and overlapping; 261 Hz is a few cents below C4; the middle
    // slider has its first overtone (880 Hz) selected.
    const SliderData sliders =
        slidersOf({{261.0f, 2.004f, 2.996f}, {440.0f, 0.0f, 1.5f, 2, {1}}, {196.0f, 1.2f, 2.0f}});
    for (bool overtones : {false, true}) {
        SCOPED_TRACE(overtones);
        // Bends are written, but the import goes by the note numbers: 261 Hz comes back as
        // 261.6256 Hz, the pitch of note 60.
        SliderMidi::exportSlidersToMidi(sliders, path, true, overtones);
        SliderSnapshot snapshot;
        std::wstring error;
        ASSERT_TRUE(SliderMidi::importMidiToSliders(snapshot, path, &error)) << QString::fromStdWString(error).toStdString();
        EXPECT_TRUE(snapshot.temporal);
        struct Expected
        {
            double frequency;
            float start;
            float end;
        };
        // Sorted by start, not in the order the sliders were given. Times come back on the 10 ms
        // grid: 2.004 s goes to tick 200 and 2.996 s to tick 300, which read as 2.0 and 3.0.
        std::vector<Expected> expected = {
            {440.0, 0.0f, 1.5f}, {195.9977, 1.2f, 2.0f}, {261.6256, 2.0f, 3.0f}};
        // The overtone track comes first in the file, so its note leads among equal starts.
        if (overtones)
            expected.insert(expected.begin(), Expected{880.0, 0.0f, 1.5f});
        ASSERT_EQ(snapshot.entries.size(), expected.size());
        EXPECT_EQ(snapshot.numSliders, expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(snapshot.entries[i].fundamental, expected[i].frequency, 1e-3);
            EXPECT_FLOAT_EQ(snapshot.entries[i].start, expected[i].start);
            EXPECT_FLOAT_EQ(snapshot.entries[i].end, expected[i].end);
        }
        EXPECT_DOUBLE_EQ(SliderMidi::snapshotDuration(snapshot), 3.0);
    }
}

TEST(SliderMidiExport, AFileThatCannotBeCreatedThrowsAndLeavesNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("missing/folder/out.mid"));
    // Missing folders are not created, so the target cannot be opened. The export reports this by
    // an exception, while the import returns false with a message.
    EXPECT_THROW(SliderMidi::exportSlidersToMidi(slidersOf({{440.0f, 0.0f, 1.0f}}), path.toStdWString(), true, false),
                 IOException);
    EXPECT_FALSE(QFile::exists(path));
}

TEST(SliderMidiImport, TimesFollowTheTempoMapOfTheFirstTrack)
{
    // Division 96: the first quarter at the default 120 bpm (0.5 s), then 60 bpm (1 s a quarter).
    const Bytes tempoTrack = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,  // 500000 at tick 0
                              0x60, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40,  // 1000000 at tick 96
                              0x00, 0xFF, 0x2F, 0x00};
    // Note 60 from tick 48 to tick 192, note 62 from 192 to 240 in running status with a
    // velocity-0 note-on as its end.
    const Bytes notes = {0x30, 0x90, 0x3C, 0x64, 0x81, 0x10, 0x80, 0x3C, 0x40, 0x00, 0x90, 0x3E, 0x64, 0x30, 0x3E, 0x00,
                         0x00, 0xFF, 0x2F, 0x00};
    // The tempo events stand in the first track but time the notes of the second. Tick 48 is 48 /
    // 96 * 0.5 = 0.25 s; tick 192 is 0.5 s for the first quarter plus 1 s for the next, 1.5 s;
    // tick 240 adds half a quarter, 2.0 s.
    const Imported r = importBytes(smf({tempoTrack, notes}));
    ASSERT_TRUE(r.ok) << QString::fromStdWString(r.error).toStdString();
    ASSERT_EQ(r.snapshot.entries.size(), 2u);
    EXPECT_FLOAT_EQ(r.snapshot.entries[0].start, 0.25f);
    EXPECT_FLOAT_EQ(r.snapshot.entries[0].end, 1.5f);
    EXPECT_FLOAT_EQ(r.snapshot.entries[1].start, 1.5f);
    EXPECT_FLOAT_EQ(r.snapshot.entries[1].end, 2.0f);
    EXPECT_NEAR(r.snapshot.entries[0].fundamental, 261.6256, 1e-3);
}

TEST(SliderMidiImport, SmpteDivisionCountsTicksAsFractionsOfFrames)
{
    // 25 frames per second of 40 ticks: 1000 ticks a second, whatever the tempo says.
    const Bytes notes = {0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40, 0x87, 0x68, 0x90, 0x45, 0x40,
                         0x83, 0x74, 0x80, 0x45, 0x00, 0x00, 0xFF, 0x2F, 0x00};
    // The high byte 0xE7 is -25 as a signed byte, for 25 frames a second, and 0x28 is 40 ticks a
    // frame. The delta 87 68 is 7 * 128 + 104 = 1000 ticks, 1 s, and 83 74 is 500 more, 1.5 s.
    const Imported r = importBytes(smf({notes}, 0xE728, 0));
    ASSERT_TRUE(r.ok) << QString::fromStdWString(r.error).toStdString();
    ASSERT_EQ(r.snapshot.entries.size(), 1u);
    EXPECT_FLOAT_EQ(r.snapshot.entries[0].start, 1.0f);
    EXPECT_FLOAT_EQ(r.snapshot.entries[0].end, 1.5f);
}

TEST(SliderMidiImport, NotesOfOverlappingTracksAreMergedAndSortedByStart)
{
    // Division 100 at the default tempo: a tick is 5 ms.
    const Bytes first = {0x81, 0x48, 0x90, 0x40, 0x50, 0x81, 0x48, 0x80, 0x40, 0x00, 0x00, 0xFF, 0x2F, 0x00};  // 1 s - 2 s
    const Bytes second = {0x64, 0x99, 0x45, 0x50, 0x81, 0x48, 0x89, 0x45, 0x00, 0x00, 0xFF, 0x2F, 0x00};  // 0.5 s - 1.5 s, channel 10
    const Imported r = importBytes(smf({first, second}, 100));
    ASSERT_TRUE(r.ok) << QString::fromStdWString(r.error).toStdString();
    // Each track counts its ticks from 0, and channel 10 is not dropped as percussion. The delta
    // 81 48 is 200 ticks, 1 s; 0x64 is 100 ticks, 0.5 s, so the second track's note comes first.
    ASSERT_EQ(r.snapshot.entries.size(), 2u);
    EXPECT_FLOAT_EQ(r.snapshot.entries[0].start, 0.5f);
    EXPECT_EQ(r.snapshot.entries[0].fundamental, 440.0f);  // note 69 exactly, whatever the reference pitch
    EXPECT_FLOAT_EQ(r.snapshot.entries[1].start, 1.0f);
    EXPECT_FLOAT_EQ(r.snapshot.entries[1].end, 2.0f);
}

TEST(SliderMidiImport, ASecondNoteOnMovesTheStartAndOpenNotesAreDropped)
{
    // Division 100 at 120 bpm. Note 69 on at 0 and again at 100 ticks (0.5 s), off at 200 (1 s);
    // note 72 is never let go; a note-off of a note not sounding is ignored; alien chunks and
    // events after the end of the track are skipped.
    const Bytes notes = {0x00, 0x90, 0x45, 0x40, 0x64, 0x90, 0x45, 0x40, 0x00, 0x90, 0x48, 0x40,
                         0x64, 0x80, 0x45, 0x40, 0x00, 0x80, 0x47, 0x40, 0x00, 0xFF, 0x2F, 0x00,
                         0x00, 0x80, 0x48, 0x40};
    Bytes file = header(1, 1, 100);
    // The header counts one track although two chunks follow: the unknown one is stepped over by
    // its length of 3 and not counted.
    append(file, {'X', 'F', 'I', 'H', 0, 0, 0, 3, 1, 2, 3});
    appendTrack(file, notes);
    const Imported r = importBytes(file);
    ASSERT_TRUE(r.ok) << QString::fromStdWString(r.error).toStdString();
    // If the reader went on past the end-of-track event, the note-off behind it would complete
    // note 72 and give a second entry.
    ASSERT_EQ(r.snapshot.entries.size(), 1u);
    EXPECT_FLOAT_EQ(r.snapshot.entries[0].start, 0.5f);
    EXPECT_FLOAT_EQ(r.snapshot.entries[0].end, 1.0f);
}

TEST(SliderMidiImport, HostileAndIncompleteFilesAreRefusedAndTheSnapshotStays)
{
    // A complete note of 96 ticks. Cases built on it would import but for the one thing they
    // change, so the refusal can be pinned to that change.
    const Bytes okNote = {0x00, 0x90, 0x45, 0x40, 0x60, 0x80, 0x45, 0x40, 0x00, 0xFF, 0x2F, 0x00};
    auto withBody = [](const Bytes& body) { return smf({body}); };
    Bytes declaresMore = header(1, 2, 96);
    appendTrack(declaresMore, okNote);
    Bytes absurdCount = header(1, 65535, 96);
    appendTrack(absurdCount, okNote);
    // The length 0xFFFFFFF0 is so close to 2^32 that adding it to a position in 32 bits could wrap
    // round to a small number; compared with the bytes left, it is plainly too long.
    Bytes chunkPastEnd = header(1, 1, 96);
    append(chunkPastEnd, {'M', 'T', 'r', 'k', 0xFF, 0xFF, 0xFF, 0xF0, 0x00, Midi::NoteOn, 0x45, 0x40});
    // Chunks of an unknown type are skipped, but their length is held to the end of the file too.
    Bytes alienPastEnd = header(1, 1, 96);
    append(alienPastEnd, {'J', 'U', 'N', 'K', 0x7F, 0xFF, 0xFF, 0xFF, 0x00});
    // The header claims 0x1000 = 4096 bytes and has 6.
    Bytes headerPastEnd = {'M', 'T', 'h', 'd', 0x00, 0x00, 0x10, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x60};

    struct Case
    {
        const char* name;
        Bytes bytes;
        // A part of the expected error text, so a file refused for some other reason fails its
        // case.
        const wchar_t* message;
    };
    // Some values worked out: 0xE928 means 23 frames a second, which is no SMPTE rate, and 0xE700
    // means 25 frames of 0 ticks, which gives a tick no length. The sysex length 8F 7F is 15 * 128
    // + 127 = 2047 with one byte behind it. In "notes at 0" on and off share tick 0, so the note
    // is complete but the whole set lasts no time.
    const Case cases[] = {
        {"empty", {}, L"not a Standard MIDI File"},
        {"riff", {'R', 'I', 'F', 'F', 0, 0, 0, 4, 'W', 'A', 'V', 'E'}, L"not a Standard MIDI File"},
        {"short header", {'M', 'T', 'h', 'd', 0, 0, 0, 5, 0, 1, 0, 1, 0}, L"header is too short"},
        {"header past end", headerPastEnd, L"header runs past the end"},
        {"format 3", smf({okNote}, 96, 3), L"format 3 is not supported"},
        {"division 0", smf({okNote}, 0), L"time division of 0"},
        {"smpte 23 fps", smf({okNote}, 0xE928), L"invalid SMPTE"},
        {"smpte 0 ticks", smf({okNote}, 0xE700), L"invalid SMPTE"},
        {"declares more tracks", declaresMore, L"declares 2 tracks but holds 1"},
        {"absurd track count", absurdCount, L"declares 65535 tracks but holds 1"},
        {"chunk past end", chunkPastEnd, L"runs past the end of the file"},
        {"alien chunk past end", alienPastEnd, L"runs past the end of the file"},
        {"running status first", withBody({0x00, 0x45, 0x40, 0x00, 0xFF, 0x2F, 0x00}), L"running status without"},
        {"five-byte delta", withBody({0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 0x45, 0x40}), L"longer than 4 bytes"},
        {"five-byte meta length", withBody({0x00, 0xFF, 0x01, 0x81, 0x80, 0x80, 0x80, 0x00}), L"longer than 4 bytes"},
        {"delta at end", withBody({0x00, 0x90, 0x45, 0x40, 0x60}), L"past the end of the track"},
        {"cut delta", withBody({0x00, 0x90, 0x45, 0x40, 0x81}), L"past the end of the track"},
        {"cut note", withBody({0x00, 0x90, 0x45}), L"past the end of the track"},
        {"cut meta type", withBody({0x00, 0xFF}), L"past the end of the track"},
        {"meta past end", withBody({0x00, 0xFF, 0x01, 0x7F, 'a'}), L"past the end of the track"},
        {"sysex past end", withBody({0x00, 0xF0, 0x8F, 0x7F, 0x01}), L"past the end of the track"},
        {"data byte high", withBody({0x00, 0x90, 0xC5, 0x40}), L"high bit"},
        {"realtime status", withBody({0x00, 0xF8, 0x00, 0xFF, 0x2F, 0x00}), L"unexpected status byte 0xF8"},
        {"short tempo", withBody({0x00, 0xFF, 0x51, 0x02, 0x0F, 0x42}), L"tempo event"},
        {"no notes", withBody({0x00, 0xFF, 0x2F, 0x00}), L"no complete notes"},
        {"no tracks", smf({}), L"no complete notes"},
        {"only note-on", withBody({0x00, 0x90, 0x45, 0x40, 0x00, 0xFF, 0x2F, 0x00}), L"no complete notes"},
        {"notes at 0", withBody({0x00, 0x90, 0x45, 0x40, 0x00, 0x80, 0x45, 0x40}), L"no duration"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SliderSnapshot snapshot;
        // The snapshot begins non-temporal and with a slider of its own, unlike the result of an
        // import, so a reader that reset or filled it before finding the error would fail the
        // comparison.
        snapshot.reset(false);
        SliderSnapshot::Entry kept;
        kept.fundamental = 123.0f;
        kept.start = 1.0f;
        kept.end = 2.0f;
        snapshot.addSlider(kept);
        const SliderSnapshot before = snapshot;
        std::wstring error;
        EXPECT_FALSE(SliderMidi::importMidiBytesToSliders(snapshot, c.bytes.data(), c.bytes.size(), &error));
        EXPECT_NE(error.find(c.message), std::wstring::npos) << QString::fromStdWString(error).toStdString();
        EXPECT_EQ(snapshot, before);
    }
}

TEST(SliderMidiImport, EventAndNoteCountsAreBounded)
{
    // More note pairs than an import keeps: refused, not grown without end.
    Bytes body;
    // One pair over the limit. The two events per pair come to 131074, well below the 1048576 the
    // reader allows, so it is the note limit that stops this file.
    const std::size_t pairs = SliderMidi::MaxImportedNotes + 1;
    body.reserve(pairs * 8 + 4);
    for (std::size_t i = 0; i < pairs; ++i)
        append(body, {0x00, Midi::NoteOn, 0x45, 0x40, 0x01, Midi::NoteOff, 0x45, 0x40});
    append(body, {0x00, Midi::Meta, Midi::MetaEndOfTrack, 0x00});
    const Imported notes = importBytes(smf({body}));
    EXPECT_FALSE(notes.ok);
    EXPECT_NE(notes.error.find(L"more than 65536 notes"), std::wstring::npos);

    // More events than the reader keeps, in running status (three bytes each).
    Bytes many;
    many.reserve(Midi::MidiFile::MaxEvents * 3 + 16);
    append(many, {0x00, 0xB0, 0x07, 0x40});
    // The message before the loop carries the status byte and is itself an event, so the track
    // ends up one over the limit. At three bytes an event it is about 3 MiB, below the file size
    // limit.
    for (std::size_t i = 0; i < Midi::MidiFile::MaxEvents; ++i)
        append(many, {0x00, 0x07, 0x40});
    Midi::MidiFile file;
    const Bytes bytes = smf({many});
    EXPECT_FALSE(file.readBytes(bytes.data(), bytes.size()));
    EXPECT_NE(file.error().find(L"more than 1048576 events"), std::wstring::npos);
    // A failed read leaves no half-read tracks behind.
    EXPECT_TRUE(file.tracks().empty());
}

TEST(SliderMidiImport, UnreadableAndOversizedFilesAreRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SliderSnapshot snapshot;
    std::wstring error;
    EXPECT_FALSE(SliderMidi::importMidiToSliders(snapshot, dir.filePath(QStringLiteral("none.mid")).toStdWString(), &error));
    EXPECT_NE(error.find(L"Cannot open"), std::wstring::npos);

    const QString big = dir.filePath(QStringLiteral("big.mid"));
    {
        // The file object lives in its own block so that it is closed before the import opens the
        // same path. One byte over the limit is enough, and resize saves writing out the content.
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(Midi::MidiFile::MaxFileBytes + 1));
    }
    EXPECT_FALSE(SliderMidi::importMidiToSliders(snapshot, big.toStdWString(), &error));
    // No MIDI header was written, so the size has to be judged before the content; otherwise the
    // message would name the wrong cause.
    EXPECT_NE(error.find(L"larger than 16 MiB"), std::wstring::npos);
    EXPECT_TRUE(snapshot.entries.empty());
}
