#include "engine/audio-io/midi/SliderMidiFile.h"

#include "engine/audio-io/midi/MidiFile.h"
#include "engine/audio-io/midi/MidiStatus.h"
#include "foundation/Log.h"
#include "foundation/NMException.h"
#include "options/SliderData.h"

#include <QSaveFile>
#include <QString>

#include <algorithm>
#include <cmath>

namespace SliderMidi {

namespace SliderMidiFileDetail {

constexpr std::uint16_t kTicksPerQuarter = 100;
constexpr std::uint32_t kMicrosecondsPerQuarter = 1000000;

// A time in seconds as a tick (10 ms), rounded half away from zero; never before 0 and never
// beyond what a delta time can hold.
std::int64_t tickOf(double seconds)
{
    if (!std::isfinite(seconds * 100.0))
        return seconds > 0.0 ? Midi::MaxDeltaTicks : 0;
    const double ticks = std::round(seconds * 100.0);
    return std::int64_t(std::clamp(ticks, 0.0, double(Midi::MaxDeltaTicks)));
}

// A deviation in cents as a pitch-bend value for a bend range of +-2 semitones.
int bendOf(float cents)
{
    const double c = std::isfinite(cents) ? double(cents) : 0.0;
    return std::clamp(8192 + int(std::lround(c / 200.0 * 8191.0)), 0, 16383);
}

// The three events of one line of a slider. A note outside the MIDI range (note index + 12
// above 127: lines beyond about 12.5 kHz) is left out, as its number cannot be written.
void addNote(Midi::TrackWriter& track, const Line& line, std::int64_t startTick, std::int64_t endTick, bool pitchBend,
             int& skipped)
{
    const int note = line.noteIndex + 12;
    if (note < 0 || note > 127) {
        ++skipped;
        return;
    }
    if (pitchBend) {
        const int bend = bendOf(line.cents);
        track.addChannel(startTick, Midi::PitchBend, std::uint8_t(bend & Midi::DataMask),
                         std::uint8_t((bend >> 7) & Midi::DataMask));
    }
    track.addChannel(startTick, Midi::NoteOn, std::uint8_t(note), 127);
    // A note that ends where another begins is let go first, or the next note-on of the same
    // number would be cut at once; a note without length keeps its off after its on.
    track.addChannel(endTick, Midi::NoteOff, std::uint8_t(note), 64, endTick > startTick ? 0 : 1);
}

} // namespace SliderMidiFileDetail

std::vector<std::uint8_t> sliderMidiBytes(const SliderData& sliders, bool pitchBend, bool overtones)
{
    using namespace SliderMidiFileDetail;
    Midi::TrackWriter control;
    control.addMeta(0, Midi::MetaInstrumentName, std::string("control track"));
    control.addMeta(0, Midi::MetaCopyright, std::string("Harmexa"));
    // 4/4, 18 MIDI clocks per metronome click, 8 thirty-second notes per quarter.
    control.addMeta(0, Midi::MetaTimeSignature, std::string{4, 2, 18, 8});
    control.addMeta(0, Midi::MetaTempo,
                    std::string{char((kMicrosecondsPerQuarter >> 16) & 0xFF), char((kMicrosecondsPerQuarter >> 8) & 0xFF),
                                char(kMicrosecondsPerQuarter & 0xFF)});

    Midi::TrackWriter overtoneTrack;
    Midi::TrackWriter fundamentalTrack;
    if (overtones)
        overtoneTrack.addMeta(0, Midi::MetaInstrumentName, std::string("overtones"));
    fundamentalTrack.addMeta(0, Midi::MetaInstrumentName, std::string("fundamental"));

    int skipped = 0;
    const size_t count = std::min(size_t(std::max(sliders.numSliders, 0)), sliders.activeSliders.size());
    for (size_t i = 0; i < count; ++i) {
        OvertoneSlider s = sliders.activeSliders[i];
        if (!s.findLine(0))
            sliders.refreshSliderLines(s);
        const Line* fundamental = s.findLine(0);
        if (!fundamental)
            continue;
        const std::int64_t startTick = tickOf(s.start);
        const std::int64_t endTick = std::max(startTick, tickOf(s.end));
        addNote(fundamentalTrack, *fundamental, startTick, endTick, pitchBend, skipped);
        if (!overtones)
            continue;
        // The slider's selected overtone: its lowest selected line above the fundamental.
        for (int number : s.selectedLines) {
            if (number > 0) {
                if (const Line* line = s.findLine(number))
                    addNote(overtoneTrack, *line, startTick, endTick, pitchBend, skipped);
                break;
            }
        }
    }
    if (skipped > 0)
        logPrintf(LogWarning, "MIDI export left out %d notes above the MIDI note range", skipped);

    std::vector<Midi::TrackWriter> tracks;
    tracks.push_back(std::move(control));
    if (overtones)
        tracks.push_back(std::move(overtoneTrack));
    tracks.push_back(std::move(fundamentalTrack));
    return Midi::fileBytes(1, kTicksPerQuarter, tracks);
}

void exportSlidersToMidi(const SliderData& sliders, const std::wstring& path, bool pitchBend, bool overtones)
{
    const std::vector<std::uint8_t> bytes = sliderMidiBytes(sliders, pitchBend, overtones);
    // Written beside the target and renamed over it, so a failed export leaves any old file whole.
    QSaveFile file(QString::fromStdWString(path));
    if (!file.open(QIODevice::WriteOnly))
        throw IOException(L"Cannot create the MIDI file " + path + L": " + file.errorString().toStdWString());
    const qint64 written = file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    if (written != qint64(bytes.size()) || !file.commit())
        throw IOException(L"Cannot write the MIDI file " + path + L": " + file.errorString().toStdWString());
}

namespace SliderMidiFileDetail {

bool slidersFromFile(const Midi::MidiFile& file, SliderSnapshot& snapshot, std::wstring* error)
{
    auto refuse = [error](const std::wstring& message) {
        if (error)
            *error = message;
        return false;
    };
    SliderSnapshot result;
    result.reset(true);
    for (const auto& track : file.tracks()) {
        // Notes are matched by number alone: channels are not told apart.
        double startOf[128] = {};
        bool open[128] = {};
        for (const Midi::ChannelEvent& e : track) {
            const int note = e.data1 & Midi::DataMask;
            if (e.isNoteOn()) {
                open[note] = true;
                startOf[note] = e.seconds;
            } else if (e.isNoteOff() && open[note]) {
                if (result.entries.size() >= MaxImportedNotes)
                    return refuse(L"The MIDI file holds more than " + std::to_wstring(MaxImportedNotes) + L" notes");
                SliderSnapshot::Entry entry;
                entry.fundamental = float(440.0 * std::pow(2.0, (note - 69) / 12.0));
                entry.start = float(startOf[note]);
                entry.end = float(e.seconds);
                result.addSlider(entry);
                open[note] = false;
            }
        }
    }
    result.sortByStart();
    if (result.entries.empty())
        return refuse(L"The MIDI file holds no complete notes");
    if (!(result.lastEndTime() > 0.0f))
        return refuse(L"The notes of the MIDI file have no duration");
    snapshot = std::move(result);
    return true;
}

} // namespace SliderMidiFileDetail

bool importMidiToSliders(SliderSnapshot& snapshot, const std::wstring& path, std::wstring* error)
{
    Midi::MidiFile file;
    if (!file.read(path)) {
        if (error)
            *error = file.error();
        return false;
    }
    return SliderMidiFileDetail::slidersFromFile(file, snapshot, error);
}

bool importMidiBytesToSliders(SliderSnapshot& snapshot, const std::uint8_t* data, std::size_t size,
                              std::wstring* error)
{
    Midi::MidiFile file;
    if (!file.readBytes(data, size)) {
        if (error)
            *error = file.error();
        return false;
    }
    return SliderMidiFileDetail::slidersFromFile(file, snapshot, error);
}

double snapshotDuration(const SliderSnapshot& snapshot)
{
    double end = 0.0;
    for (const SliderSnapshot::Entry& entry : snapshot.entries)
        end = std::max(end, double(entry.end));
    return end;
}

} // namespace SliderMidi
