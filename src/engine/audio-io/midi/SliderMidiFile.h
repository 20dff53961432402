// Overtone sliders as Standard MIDI Files: each slider becomes a note over its time span (with a
// pitch bend for its deviation from the tempered note), on a fundamental track and, when asked,
// an overtone track for each slider's selected overtone; and the notes of a file become temporal
// sliders. GUI thread (the sliders belong to it).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class SliderData;
struct SliderSnapshot;

namespace SliderMidi {

// Imports keep at most this many notes: each becomes a slider with its lines and labels.
constexpr std::size_t MaxImportedNotes = 65536;

// The file's bytes: format 1, 100 ticks per quarter note at 60 beats per minute (a tick is
// 10 ms), a control track, then the overtone track (with overtones) and the fundamental track.
std::vector<std::uint8_t> sliderMidiBytes(const SliderData& sliders, bool pitchBend, bool overtones);

// Writes sliderMidiBytes to path (replacing the file only once it is complete). Throws
// IOException when the file cannot be written.
void exportSlidersToMidi(const SliderData& sliders, const std::wstring& path, bool pitchBend, bool overtones);

// Reads the file's complete notes into snapshot as temporal sliders sorted by start. False (with
// the reason in error when given) for an unreadable or malformed file, a file without complete
// notes, or one whose notes all end at 0; snapshot is then left as it was.
bool importMidiToSliders(SliderSnapshot& snapshot, const std::wstring& path, std::wstring* error = nullptr);
// The same on the bytes of a file.
bool importMidiBytesToSliders(SliderSnapshot& snapshot, const std::uint8_t* data, std::size_t size,
                              std::wstring* error = nullptr);

// The latest end time of the snapshot's sliders (0 without any).
double snapshotDuration(const SliderSnapshot& snapshot);

} // namespace SliderMidi
