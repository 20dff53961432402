// Paths a user takes once the first steps work, worked through the real main window: a recording
// that has just stopped is shown over the range the timeline shows, without a click.
#include "ProgramTest.h"

#include "../core/AppTestSupport.h"

#include "app/core/MainWindow.h"
#include "Engine/engine/AppEngine.h"
#include "Engine/engine/AppEngineImplementation.h"
#include "Engine/engine/AppEngineStates.h"
#include "Engine/session/FileSession.h"
#include "Engine/storage/FileManager.h"
#include "Engine/viewmodel/FreqViewModelInput.h"
#include "Engine/viewmodel/WaveViewModelOutput.h"
#include "views/FrequencyView.h"
#include "views/RangedViewBase.h"
#include "views/ScaleWindow.h"
#include "views/document/BrisantoGraphView.h"

#include <QAction>

#include <cmath>
#include <sstream>

namespace ProgramSecondLookDetail {

int framesOf(FileSession* session)
{
    return session && session->fileManager() ? int(session->fileManager()->frameCount()) : -1;
}

} // namespace ProgramSecondLookDetail

using ProgramSecondLookDetail::framesOf;

class ProgramSecondLook : public ProgramTest
{
protected:
    bool recording() const
    {
        AppEngineImplementation* impl = engine().implementation();
        return impl && engine().currentState() == impl->recordingState();
    }

    // The frames the spectrogram shows as drawn last (its time scale follows them).
    FrameRange spectrogramPainted() const
    {
        BrisantoGraphView* view = activeDocument();
        FrequencyView* spectrogram = view ? view->primaryFrequencyView() : nullptr;
        return spectrogram ? spectrogram->shownFrameRange : FrameRange(-1, -1);
    }

    // The seconds the spectrogram's time scale ends at, as last drawn.
    double spectrogramScaleEnd() const
    {
        BrisantoGraphView* view = activeDocument();
        auto* scale = view ? dynamic_cast<ScaleWindow*>(view->pane(PaneIds::FreqViewTimeScale)) : nullptr;
        return scale ? scale->valueMax : -1.0;
    }

    // The last frame the time ruler shows (it shows the whole recording).
    double timeRulerEnd() const
    {
        BrisantoGraphView* view = activeDocument();
        auto* ruler = view ? qobject_cast<RangedViewBase*>(view->pane(PaneIds::TimeRuler)) : nullptr;
        const WaveViewModelOutput* overview = ruler && ruler->session ? ruler->session->timeRulerWaveModel() : nullptr;
        return overview ? overview->visible.end * overview->framesPerColumn : -1.0;
    }
};

// While a new recording grows, the spectrogram shows a range that runs ahead of it; once the user
// stops, the spectrogram, its time scale and the timeline end where the recording ends, without a
// click into the window.
TEST_F(ProgramSecondLook, AStoppedRecordingIsShownToItsEndWithoutAClick)
{
    if (!insideProgram()) {
        runInsideProgram();
        return;
    }
    ASSERT_TRUE(chooseMenuEntry(QStringLiteral("File"), QStringLiteral("New")));
    FileSession* session = activeSession();
    ASSERT_NE(session, nullptr);
    ASSERT_EQ(framesOf(session), 0);

    pressKey(Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([this]() { return recording(); }, 10000)) << "no recording started";
    const int rate = session->fileManager()->sampleRate();
    ASSERT_GT(rate, 0);
    // Two seconds: well inside the range the views show while they wait for more.
    ASSERT_TRUE(waitFor([session, rate]() { return framesOf(session) >= 2 * rate; }, 60000))
        << "the recording does not grow: " << framesOf(session) << " frames";
    EXPECT_TRUE(waitFor([this, session]() { return spectrogramPainted().end > framesOf(session) + 0.5 * session->fileManager()->sampleRate(); }, 5000))
        << "while recording the spectrogram runs ahead: " << spectrogramPainted().end << " of " << framesOf(session);
    pressKey(Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([this]() { return !recording(); }, 10000)) << "the recording did not stop";

    const int length = framesOf(session);
    const FreqViewModelInput& input = session->freqViewModelInput();
    const double seconds = double(length) / rate;
    // Within a column of the recording's end: nothing drawn past it, nothing of it cut off.
    auto endsWithRecording = [&]() {
        const int hop = std::max(1, input.hopSize);
        const FrameRange painted = spectrogramPainted();
        return painted.start == 0 && std::abs(painted.end - length) < hop
               && std::abs(spectrogramScaleEnd() - seconds) < double(hop) / rate
               && std::abs(timeRulerEnd() - length) < 2.0 * hop;
    };
    const bool ended = waitFor(endsWithRecording, 5000);
    std::ostringstream what;
    what << "recording " << length << " frames (" << seconds << " s); spectrogram drew " << spectrogramPainted().start
         << "-" << spectrogramPainted().end << ", its scale ends at " << spectrogramScaleEnd()
         << " s, the timeline at frame " << timeRulerEnd() << ", hop " << input.hopSize;
    EXPECT_TRUE(ended) << what.str();
}

