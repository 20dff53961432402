/*
 * Turns timed events into the bytes of a Standard MIDI File, and parses such bytes back into
 * channel events with a time in seconds. For writing, a TrackWriter collects events in any order,
 * body() sorts them and encodes them as deltas, and fileBytes() joins the header and the chunks.
 * For reading, read() loads the file and readBytes() checks the header, then passes each track
 * chunk to readTrack(), which adds to one tempo list and one event count shared by all tracks.
 * Seconds come last, since a tempo change in a later track also applies to the earlier ones. A
 * refusal goes through fail(), which drops the tracks gathered so far.
 */
#include "engine/audio-io/midi/MidiFile.h"

#include "engine/audio-io/midi/MidiStatus.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <cstdio>

namespace Midi {

namespace MidiFileDetail {

// Writes the highest byte first: 480 in two bytes gives 01 E0. Bits above the requested width are
// dropped, so the width must hold the value.
void appendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(std::uint8_t((value >> (8 * i)) & 0xFF));
}

// Does no bounds check: the caller makes sure that the bytes are there. With more than four, the
// first ones would be shifted out.
std::uint32_t readBigEndian(const std::uint8_t* p, int bytes)
{
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | p[i];
    return value;
}

// The mask leaves one byte, so the text has four characters and fits the array with its
// terminator.
std::wstring hexByte(unsigned value)
{
    wchar_t text[8];
    std::swprintf(text, 8, L"0x%02X", value & 0xFFu);
    return text;
}

// Reads a variable-length quantity at pos within [pos, end): false when it runs past end or
// is longer than four bytes.
enum class QuantityResult
{
    Ok,
    PastEnd,
    TooLong,
};

// Each byte adds seven bits, high group first: 81 48 gives 1 * 128 + 72 = 200. On return pos is
// past the bytes consumed, on failure too.
QuantityResult readQuantity(const std::uint8_t* data, std::size_t end, std::size_t& pos, std::uint32_t& value)
{
    value = 0;
    for (int i = 0; i < 4; ++i) {
        if (pos >= end)
            return QuantityResult::PastEnd;
        const std::uint8_t b = data[pos++];
        value = (value << 7) | (b & Midi::VariableLengthBits);
        if (!(b & Midi::VariableLengthMore))
            return QuantityResult::Ok;
    }
    return QuantityResult::TooLong;
}

} // namespace MidiFileDetail

void appendVariableLength(std::vector<std::uint8_t>& out, std::int64_t value)
{
    // The clamp to 28 bits is what makes four groups enough below.
    const std::uint32_t v = std::uint32_t(std::clamp<std::int64_t>(value, 0, MaxDeltaTicks));
    std::uint8_t groups[4];
    int n = 0;
    std::uint32_t rest = v;
    // The body runs at least once, so 0 still yields one byte, 00.
    do {
        groups[n++] = std::uint8_t(rest & Midi::VariableLengthBits);
        rest >>= 7;
    } while (rest != 0);
    // The groups were taken lowest first and go out in reverse, all but the last flagged as
    // continued: 200 splits into 48 and 01 and is written 81 48.
    for (int i = n - 1; i >= 0; --i)
        out.push_back(std::uint8_t(groups[i] | (i > 0 ? Midi::VariableLengthMore : 0)));
}

// ---- Writing ----------------------------------------------------------------------------------

void TrackWriter::addMeta(std::int64_t tick, std::uint8_t type, const std::string& data, int order)
{
    Event e;
    // With all ticks in this range, the distance between two events fits one quantity, so the
    // clamp in appendVariableLength() never shortens a delta in body().
    e.tick = std::clamp<std::int64_t>(tick, 0, MaxDeltaTicks);
    e.order = order;
    e.bytes = {Midi::Meta, std::uint8_t(type & Midi::DataMask)};
    appendVariableLength(e.bytes, std::int64_t(data.size()));
    e.bytes.insert(e.bytes.end(), data.begin(), data.end());
    m_events.push_back(std::move(e));
}

void TrackWriter::addChannel(std::int64_t tick, std::uint8_t status, std::uint8_t data1, std::uint8_t data2, int order)
{
    Event e;
    e.tick = std::clamp<std::int64_t>(tick, 0, MaxDeltaTicks);
    e.order = order;
    // Only channel statuses, and only 7-bit data: anything else would not read back.
    const std::uint8_t s = std::uint8_t(std::clamp<int>(status, Midi::NoteOff, Midi::LastChannelStatus));
    e.bytes = {s, std::uint8_t(data1 & Midi::DataMask)};
    // A reader tells from the status how many data bytes follow; a spare one would be taken for
    // the next delta.
    if (!Midi::hasOneDataByte(s))
        e.bytes.push_back(std::uint8_t(data2 & Midi::DataMask));
    m_events.push_back(std::move(e));
}

std::vector<std::uint8_t> TrackWriter::body() const
{
    // Sorting pointers leaves the events and their byte vectors in place; they stay valid because
    // nothing is added to m_events here.
    std::vector<const Event*> sorted;
    sorted.reserve(m_events.size());
    for (const Event& e : m_events)
        sorted.push_back(&e);
    // The sort must be stable: events equal in both tick and order keep the sequence in which they
    // were added.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Event* a, const Event* b) {
        return a->tick != b->tick ? a->tick < b->tick : a->order < b->order;
    });
    std::vector<std::uint8_t> out;
    std::int64_t now = 0;
    for (const Event* e : sorted) {
        // Ticks 0, 480, 480 become the deltas 0, 480, 0, written 00, 83 60, 00.
        appendVariableLength(out, e->tick - now);
        now = e->tick;
        out.insert(out.end(), e->bytes.begin(), e->bytes.end());
    }
    // The leading 00 is the delta of the end event. A track without events consists of these four
    // bytes alone.
    out.insert(out.end(), {0x00, Midi::Meta, Midi::MetaEndOfTrack, 0x00});
    return out;
}

std::vector<std::uint8_t> fileBytes(std::uint16_t format, std::uint16_t division, const std::vector<TrackWriter>& tracks)
{
    using namespace MidiFileDetail;
    std::vector<std::uint8_t> out = {'M', 'T', 'h', 'd'};
    // Six is the size of the three two-byte fields that follow.
    appendBigEndian(out, 6, 4);
    appendBigEndian(out, format, 2);
    appendBigEndian(out, std::uint32_t(tracks.size()), 2);
    appendBigEndian(out, division, 2);
    for (const TrackWriter& track : tracks) {
        // Built before the chunk header, which states its length.
        const std::vector<std::uint8_t> body = track.body();
        out.insert(out.end(), {'M', 'T', 'r', 'k'});
        appendBigEndian(out, std::uint32_t(body.size()), 4);
        out.insert(out.end(), body.begin(), body.end());
    }
    return out;
}

// ---- Reading ----------------------------------------------------------------------------------

bool MidiFile::fail(const std::wstring& message)
{
    // Returns false so that a caller can report and leave in one statement. The format and
    // division are not reset here.
    m_error = message;
    m_tracks.clear();
    m_tempos.clear();
    return false;
}

bool MidiFile::read(const std::wstring& path)
{
    QFile file(QString::fromStdWString(path));
    if (!file.open(QIODevice::ReadOnly))
        return fail(L"Cannot open the MIDI file " + path + L": " + file.errorString().toStdWString());
    // The size is checked before reading, so a huge file is never loaded.
    if (file.size() > MaxFileBytes)
        return fail(L"The MIDI file " + path + L" is larger than " + std::to_wstring(MaxFileBytes >> 20) + L" MiB");
    // Asking for one byte more than the limit reveals a file that grew after its size was checked.
    const QByteArray bytes = file.read(MaxFileBytes + 1);
    if (bytes.size() > MaxFileBytes)
        return fail(L"The MIDI file " + path + L" is larger than " + std::to_wstring(MaxFileBytes >> 20) + L" MiB");
    // Without this, a failed read that returned nothing would be reported as a file that is not
    // MIDI.
    if (file.error() != QFileDevice::NoError)
        return fail(L"Cannot read the MIDI file " + path + L": " + file.errorString().toStdWString());
    return readBytes(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()));
}

bool MidiFile::readBytes(const std::uint8_t* data, std::size_t size)
{
    using namespace MidiFileDetail;
    m_error.clear();
    m_tracks.clear();
    m_tempos.clear();
    m_eventCount = 0;
    m_format = 0;
    m_division = 0;

    // Repeated here because readBytes() can be called without read().
    if (std::int64_t(size) > MaxFileBytes)
        return fail(L"The MIDI file is larger than " + std::to_wstring(MaxFileBytes >> 20) + L" MiB");
    // The size is tested first, so the tag and the length after it are read only when all eight
    // bytes exist.
    if (size < 8 || std::string(reinterpret_cast<const char*>(data), 4) != "MThd")
        return fail(L"The file is not a Standard MIDI File (it does not begin with \"MThd\")");
    const std::uint32_t headerLength = readBigEndian(data + 4, 4);
    if (headerLength < 6)
        return fail(L"The MIDI file header is too short");
    // Comparing with size - 8, which cannot wrap after the check above, avoids adding to a length
    // taken from the file. Past both length checks, the fields at offsets 8 to 13 lie inside the
    // data; a longer header is accepted and its extra bytes skipped.
    if (headerLength > size - 8)
        return fail(L"The MIDI file header runs past the end of the file");
    m_format = int(readBigEndian(data + 8, 2));
    const int declaredTracks = int(readBigEndian(data + 10, 2));
    const std::uint16_t division = std::uint16_t(readBigEndian(data + 12, 2));
    if (m_format > 2)
        return fail(L"The MIDI file format " + std::to_wstring(m_format) + L" is not supported");
    if (division == 0)
        return fail(L"The MIDI file has a time division of 0");
    if (division & 0x8000) {
        // The high byte is the frame rate as a negative two's complement number: E7 28 means 25
        // frames per second and 40 ticks per frame.
        const int frames = -int(std::int8_t(division >> 8));
        const int ticksPerFrame = division & 0xFF;
        if ((frames != 24 && frames != 25 && frames != 29 && frames != 30) || ticksPerFrame == 0)
            return fail(L"The MIDI file has an invalid SMPTE time division " + hexByte(division >> 8)
                        + hexByte(division).substr(2));
        // Packed as a positive number and then negated, so the sign alone tells computeSeconds()
        // which kind it has: 25 and 40 give -(25 * 256 + 40) = -6440.
        m_division = -int(((frames & 0xFF) << 8) | ticksPerFrame);
    } else {
        m_division = division;
    }

    // Tracks are taken as they come, never reserved by the declared count: a file that declares
    // more tracks than it holds is refused when its bytes run out.
    std::size_t pos = 8 + std::size_t(headerLength);
    int tracksRead = 0;
    while (tracksRead < declaredTracks) {
        // pos never passes size, since the header and each chunk are checked before pos moves over
        // them; the subtraction cannot wrap.
        if (size - pos < 8)
            return fail(L"The MIDI file declares " + std::to_wstring(declaredTracks) + L" tracks but holds "
                        + std::to_wstring(tracksRead));
        const std::string id(reinterpret_cast<const char*>(data + pos), 4);
        const std::uint32_t length = readBigEndian(data + pos + 4, 4);
        pos += 8;
        if (length > size - pos)
            return fail(L"A chunk of the MIDI file (\"" + QString::fromLatin1(id.data(), 4).toStdWString()
                        + L"\", " + std::to_wstring(length) + L" bytes) runs past the end of the file");
        if (id == "MTrk") {
            if (!readTrack(data + pos, length, tracksRead + 1))
                return false;
            // Only track chunks count towards the declared number. Bytes after the last declared
            // track are not looked at.
            ++tracksRead;
        }
        // Chunks of other kinds are skipped, as the format asks of readers.
        pos += length;
    }
    computeSeconds();
    return true;
}

// Each turn of the loop reads a delta, a status and the data that belongs to it. The events are
// gathered locally and join m_tracks only when the whole track was accepted. A chunk that ends
// exactly after an event is accepted without an end-of-track event.
bool MidiFile::readTrack(const std::uint8_t* data, std::size_t size, int trackNumber)
{
    using namespace MidiFileDetail;
    const std::wstring where = L"Track " + std::to_wstring(trackNumber) + L" of the MIDI file: ";
    std::vector<ChannelEvent> events;
    std::size_t pos = 0;
    std::int64_t tick = 0;
    std::uint8_t runningStatus = 0;
    auto quantity = [&](std::uint32_t& value) {
        switch (readQuantity(data, size, pos, value)) {
        case QuantityResult::Ok:
            return true;
        case QuantityResult::PastEnd:
            return fail(where + L"an event runs past the end of the track");
        case QuantityResult::TooLong:
            return fail(where + L"a variable-length quantity is longer than 4 bytes");
        }
        return false;
    };
    // Counts what is stored, channel events and tempo changes, over all tracks together.
    auto countEvent = [&]() {
        if (++m_eventCount > MaxEvents)
            return fail(L"The MIDI file holds more than " + std::to_wstring(MaxEvents) + L" events");
        return true;
    };

    while (pos < size) {
        std::uint32_t delta = 0;
        if (!quantity(delta))
            return false;
        // Ticks add up in 64 bits: deltas of 28 bits in a file of at most 16 MiB stay below 2^52,
        // which a double also holds exactly.
        tick += delta;
        if (pos >= size)
            return fail(where + L"an event runs past the end of the track");
        std::uint8_t status = data[pos];
        // A byte without the high bit is already data, so pos stays on it and the last channel
        // status applies again. After 00 90 3C 40, the bytes 60 3C 00 are a second 90 event, 96
        // ticks later. Meta and system exclusive events leave runningStatus as it was.
        if (status < Midi::StatusBit) {
            if (runningStatus == 0)
                return fail(where + L"running status without a previous status byte");
            status = runningStatus;
        } else {
            ++pos;
        }

        if (status < Midi::SystemExclusive) {
            runningStatus = status;
            const std::size_t dataBytes = Midi::hasOneDataByte(status) ? 1 : 2;
            if (size - pos < dataBytes)
                return fail(where + L"an event runs past the end of the track");
            ChannelEvent e;
            e.tick = tick;
            e.status = status;
            e.data1 = data[pos];
            e.data2 = dataBytes == 2 ? data[pos + 1] : 0;
            if (e.data1 >= Midi::StatusBit || e.data2 >= Midi::StatusBit)
                return fail(where + L"a data byte has its high bit set");
            pos += dataBytes;
            if (!countEvent())
                return false;
            events.push_back(e);
        } else if (status == Midi::Meta) {
            if (pos >= size)
                return fail(where + L"an event runs past the end of the track");
            const std::uint8_t type = data[pos++];
            std::uint32_t length = 0;
            if (!quantity(length))
                return false;
            if (length > size - pos)
                return fail(where + L"an event runs past the end of the track");
            // The break leaves the loop and the track is still stored. readBytes() advances by the
            // chunk's length, so unread bytes do not shift the next chunk.
            if (type == Midi::MetaEndOfTrack)
                break;  // end of track: whatever follows inside the chunk is not part of it
            if (type == Midi::MetaTempo) {
                // Three bytes are needed for the value; the length check above covers only what
                // the event declares. Further bytes are skipped with the rest of the event.
                if (length < 3)
                    return fail(where + L"a tempo event holds fewer than 3 bytes");
                if (!countEvent())
                    return false;
                m_tempos.push_back({tick, readBigEndian(data + pos, 3)});
            }
            pos += length;
        } else if (status == Midi::SystemExclusive || status == Midi::SystemExclusiveEnd) {
            std::uint32_t length = 0;
            if (!quantity(length))
                return false;
            if (length > size - pos)
                return fail(where + L"an event runs past the end of the track");
            pos += length;
        } else {
            // The other system statuses carry no length in a file, so there is no telling where
            // the next event would begin.
            return fail(where + L"unexpected status byte " + hexByte(status));
        }
    }
    m_tracks.push_back(std::move(events));
    return true;
}

void MidiFile::computeSeconds()
{
    if (m_division < 0) {
        // Undoes the packing of readBytes(): 6440 gives 25 and 40, thus 1000 ticks per second, and
        // tick 500 falls at 0.5 s. Tempo changes play no part here.
        const int frames = (-m_division) >> 8;
        const int ticksPerFrame = (-m_division) & 0xFF;
        // The rate written as 29 stands for 29.97 frames per second.
        const double framesPerSecond = frames == 29 ? 29.97 : double(frames);
        for (auto& track : m_tracks)
            for (ChannelEvent& e : track)
                e.seconds = double(e.tick) / (framesPerSecond * ticksPerFrame);
        return;
    }
    // One tempo map for all tracks, as format 1 files keep it in their first track.
    std::stable_sort(m_tempos.begin(), m_tempos.end(),
                     [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
    const double ticksPerQuarter = m_division;
    for (auto& track : m_tracks) {
        // Each track walks the tempo map from its start; one pass is enough because ticks never
        // decrease within a track.
        std::size_t next = 0;
        std::int64_t segmentTick = 0;
        double segmentSeconds = 0.0;
        // Until the first tempo change a quarter note lasts 500000 microseconds, the default of
        // the format.
        double secondsPerTick = 500000.0 / 1e6 / ticksPerQuarter;
        for (ChannelEvent& e : track) {
            // Closes a segment at each change up to the event. With division 480 and a change to
            // 250000 at tick 960, an event at tick 1440 gets 960 ticks at the default tempo, 1.0
            // s, plus 480 at the new one, 0.25 s: 1.25 s. Of several changes at one tick the last
            // in the list holds, as the segments between them are empty.
            while (next < m_tempos.size() && m_tempos[next].tick <= e.tick) {
                segmentSeconds += double(m_tempos[next].tick - segmentTick) * secondsPerTick;
                segmentTick = m_tempos[next].tick;
                secondsPerTick = double(m_tempos[next].microsecondsPerQuarter) / 1e6 / ticksPerQuarter;
                ++next;
            }
            e.seconds = segmentSeconds + double(e.tick - segmentTick) * secondsPerTick;
        }
    }
}

} // namespace Midi
