// Standard MIDI Files, reduced to what the overtone sliders need: a writer of timed events into
// tracks and a file, and a reader that checks a file strictly, keeps its channel events and
// computes the time in seconds of each from the tempo map. The reader is written for files from
// anywhere: every length and count it meets is checked against the bytes that are really there,
// and a malformed file is refused with a message instead of being read as far as it goes.
// Any thread; the objects are not shared.
#pragma once

#include "engine/audio-io/midi/MidiStatus.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Midi {

// Variable-length quantities hold at most 28 bits (four bytes of seven).
constexpr std::int64_t MaxDeltaTicks = 0x0FFFFFFF;

// One track of a file being written: events at absolute ticks, written in tick order.
class TrackWriter
{
public:
    // A meta event (type, data) at tick.
    void addMeta(std::int64_t tick, std::uint8_t type, const std::string& data, int order = 1);
    // A channel event: status (0x80 to 0xEF) and its one or two data bytes (7-bit each; a
    // program change or channel pressure ignores data2).
    void addChannel(std::int64_t tick, std::uint8_t status, std::uint8_t data1, std::uint8_t data2, int order = 1);
    // The chunk body: events by tick, at equal ticks by order and then as added, each status
    // written out in full, and the end-of-track event at the last event's tick.
    std::vector<std::uint8_t> body() const;

private:
    struct Event
    {
        std::int64_t tick = 0;
        int order = 1;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Event> m_events;
};

// The bytes of a whole file: header "MThd" (format, track count, division) and one "MTrk"
// chunk per track.
std::vector<std::uint8_t> fileBytes(std::uint16_t format, std::uint16_t division, const std::vector<TrackWriter>& tracks);

// Appends a variable-length quantity (value clamped to 0 .. MaxDeltaTicks).
void appendVariableLength(std::vector<std::uint8_t>& out, std::int64_t value);

struct ChannelEvent
{
    std::int64_t tick = 0;
    double seconds = 0.0;
    std::uint8_t status = 0;  // 0x80 to 0xEF
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;

    bool isNoteOn() const { return (status & Midi::MessageMask) == Midi::NoteOn && data2 > 0; }
    bool isNoteOff() const
    {
        return (status & Midi::MessageMask) == Midi::NoteOff ||
               ((status & Midi::MessageMask) == Midi::NoteOn && data2 == 0);
    }
};

class MidiFile
{
public:
    // Files and event counts beyond these are refused before anything grows with them.
    static constexpr std::int64_t MaxFileBytes = 16 << 20;
    static constexpr std::size_t MaxEvents = std::size_t(1) << 20;

    // Reads and checks the file (path as UTF-8 on disk). False with error() on any fault; the
    // object then holds no tracks.
    bool read(const std::wstring& path);
    bool readBytes(const std::uint8_t* data, std::size_t size);

    const std::wstring& error() const { return m_error; }
    int format() const { return m_format; }
    // Ticks per quarter note; negative: SMPTE frames per second in the high byte.
    int division() const { return m_division; }
    // The channel events of each track in file order, with their times in seconds.
    const std::vector<std::vector<ChannelEvent>>& tracks() const { return m_tracks; }

private:
    struct TempoChange
    {
        std::int64_t tick = 0;
        std::uint32_t microsecondsPerQuarter = 500000;
    };

    bool fail(const std::wstring& message);
    bool readTrack(const std::uint8_t* data, std::size_t size, int trackNumber);
    void computeSeconds();

    std::wstring m_error;
    int m_format = 0;
    int m_division = 0;
    std::size_t m_eventCount = 0;
    std::vector<std::vector<ChannelEvent>> m_tracks;
    std::vector<TempoChange> m_tempos;
};

} // namespace Midi
