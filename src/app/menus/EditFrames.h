#pragma once
// The frame ranges the commands that make new recordings from open ones carry over: what a
// window shows, and showing a range in the new one.

#include "engine/control/session/FileSession.h"
#include "engine/control/viewmodel/FreqViewModelInput.h"

namespace EditFrames {

// The range a window shows, in frames.
inline FrameRange visibleFrames(FileSession& session)
{
    const FreqViewModelInput& input = session.freqViewModelInput();
    const int hop = input.shownHopSize > 0 ? input.shownHopSize : input.hopSize;
    return FrameRange(input.shownColumns.start * hop, input.shownColumns.end * hop);
}

inline void showFrames(FileSession& session, const FrameRange& range)
{
    if (!range.isEmpty())
        session.freqViewModelInput().setVisibleRange(range);
}

} // namespace EditFrames
