// Arbitrary bytes as a Standard MIDI File through the reader and the import of its notes as
// sliders. Nothing may crash, hang or read outside the input; a refusal must say why and leave
// the snapshot alone, and an accepted file must give finite, sorted, bounded sliders.
#include "engine/audio-io/midi/MidiFile.h"
#include "engine/audio-io/midi/SliderMidiFile.h"
#include "options/SliderData.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
[[noreturn]] void failInvariant(const char* what)
{
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Midi::MidiFile file;
    const bool read = file.readBytes(data, size);
    if (!read && (file.error().empty() || !file.tracks().empty()))
        failInvariant("a refusal without a reason or with tracks");

    SliderSnapshot snapshot;
    snapshot.reset(false);
    std::wstring error;
    const bool imported = SliderMidi::importMidiBytesToSliders(snapshot, data, size, &error);
    if (!imported) {
        if (error.empty() || !snapshot.entries.empty() || snapshot.temporal)
            failInvariant("a refused import changed the snapshot or gave no reason");
        return 0;
    }
    if (!read)
        failInvariant("an import of a file the reader refused");
    if (!snapshot.temporal || snapshot.entries.empty() || snapshot.entries.size() > SliderMidi::MaxImportedNotes
        || snapshot.numSliders != snapshot.entries.size())
        failInvariant("imported sliders out of bounds");
    for (size_t i = 0; i < snapshot.entries.size(); ++i) {
        const auto& e = snapshot.entries[i];
        if (!std::isfinite(e.start) || !std::isfinite(e.end) || e.start < 0.0f || e.end < e.start
            || !(e.fundamental > 0.0f))
            failInvariant("an imported slider with a bad span or pitch");
        if (i > 0 && snapshot.entries[i - 1].start > e.start)
            failInvariant("imported sliders not sorted by start");
    }
    if (!(snapshot.lastEndTime() > 0.0f))
        failInvariant("an import whose last slider ends at 0");
    return 0;
}
