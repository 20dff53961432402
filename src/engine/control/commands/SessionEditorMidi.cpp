// The session's MIDI operations: the sliders written as a Standard MIDI File, and a file's notes
// read back as temporal sliders in one undoable step.
#include "engine/control/commands/FileSessionCommandTarget.h"
#include "engine/control/commands/SessionEditor.h"

#include "engine/control/commands/CommandHistory.h"
#include "engine/control/commands/SliderCommands.h"
#include "engine/audio-io/midi/SliderMidiFile.h"
#include "engine/control/session/FileSessionImplementation.h"
#include "engine/store/storage/FileManager.h"
#include "foundation/Log.h"
#include "options-gui/BrisantoGraphOptions.h"
#include "options/SliderData.h"

#include <cstdio>
#include <limits>

namespace FileManagerCommands {

// The file is read into a snapshot of its own first, so a file that cannot be read returns before
// the session's sliders, sound or history are touched.
bool SessionEditor::importSlidersFromMidi(const std::wstring& path, std::wstring* error)
{
    SliderSnapshot snapshot;
    if (!SliderMidi::importMidiToSliders(snapshot, path, error))
        return false;

    // The sound is extended to the notes' end: check that it can be before anything changes.
    const double duration = SliderMidi::snapshotDuration(snapshot);
    const double secondsPerFrame = m_session.frameDuration();
    // Both tests are negated so that a NaN fails them too. Frame positions are 32-bit: at 44100
    // frames a second the limit is 2147483647 / 44100, about 48695 s.
    if (!(secondsPerFrame > 0.0) || !(duration / secondsPerFrame < double(std::numeric_limits<std::int32_t>::max()))) {
        if (error) {
            wchar_t text[128];
            std::swprintf(text, 128, L"The notes of the MIDI file last %.1f s, longer than a recording can be",
                          duration);
            *error = text;
        }
        return false;
    }
    const std::int32_t length = framesOf(duration);

    // Takes the undo base while the old sliders are still in place; after restoreSnapshot it would
    // hold the imported ones.
    beginSliderChange();
    SliderData& sliders = m_session.sliderData();
    sliders.setTimeRange(0.0, duration, nullptr, true);
    sliders.restoreSnapshot(snapshot);
    m_session.ensureRecordFile();
    m_session.fileManager().setExtendedEnd(length);
    // The command copies its after state from the sliders as it is built, so it must follow
    // restoreSnapshot; true marks the change as already made.
    execute(std::make_unique<SliderCommand>(m_session, m_session.sliderSnapshot(), SliderChangeKind::ImportMidi), true);
    m_session.markChanged();
    m_session.notifySlidersChanged();
    const FrameRange range(0, length);
    m_session.onModifyDataThroughCommand(&range, true);
    return true;
}

void SessionEditor::exportSlidersToMidi(const std::wstring& path)
{
    SliderMidi::exportSlidersToMidi(m_session.sliderData(), path, !m_session.midiExportRoundToPianoNotes(),
                                    m_session.midiExportMode() == 1);
}

bool FileSessionCommandTarget::midiExportRoundToPianoNotes()
{
    // Without options pitch bends are kept, since the export passes this value on negated.
    return m_impl.options && m_impl.options->midiExportRoundToPianoNotes;
}

std::uint32_t FileSessionCommandTarget::midiExportMode()
{
    // Without options the mode is 1, which exports the selected overtones too.
    return m_impl.options ? m_impl.options->midiExport : 1u;
}

} // namespace FileManagerCommands
