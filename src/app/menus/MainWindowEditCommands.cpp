// The editing commands the main window carries out itself without an update rule of its own:
// normalise, and combining two mono recordings into one stereo recording. (Paste, delete and the
// stereo split are window commands with a rule: app/window/WindowCommands.cpp.)
#include "app/core/MainWindow.h"
#include "app/menus/EditFrames.h"

#include "engine/store/audio/AudioFormat.h"
#include "engine/control/commands/AudioFileCommands.h"
#include "engine/control/commands/SessionEditor.h"
#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/signal/dsp/FrameRange.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/control/facade/FileSessionManagerBase.h"
#include "engine/control/session/FileSession.h"
#include "engine/store/storage/FileManager.h"
#include "engine/store/storage/SoundClipboard.h"
#include "engine/control/viewmodel/FreqViewModelInput.h"
#include "dialogs/files/CombineMonoToStereoDialog.h"
#include "dialogs/files/NormalizeDialog.h"
#include "engine/control/facade/UpdateLevels.h"
#include "foundation/Log.h"
#include "widgets/CursorManager.h"
#include "widgets/Prompter.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <vector>

namespace MainWindowEditDetail {

AppEngine* runningEngine()
{
    AppEngine* engine = AppEngine::global();
    return engine && engine->hasImplementation() ? engine : nullptr;
}

FileSession* activeSession()
{
    AppEngine* engine = runningEngine();
    if (!engine || !engine->hasActiveFileSession())
        return nullptr;
    return engine->currentFileSession();
}

// Frames read and written per step by the commands that copy whole recordings.
constexpr int BlockFrames = 44100;

struct Peaks
{
    float first = 0.0f;
    float second = 0.0f;
    float all = 0.0f;
};

// The largest absolute sample of each of the first two channels and of all channels over a
// frame range, read from the recording itself.
Peaks peaksOf(FileManager& files, const FrameRange& range)
{
    Peaks peaks;
    const int channels = std::max(1, files.channelCount());
    std::vector<float> buffer(static_cast<size_t>(BlockFrames) * static_cast<size_t>(channels));
    for (int position = range.start; position < range.end;) {
        const int count = std::min(BlockFrames, range.end - position);
        files.readFrames(buffer.data(), position, count, false, false);
        for (int frame = 0; frame < count; ++frame) {
            for (int channel = 0; channel < channels; ++channel) {
                const float value = std::fabs(buffer[static_cast<size_t>(frame * channels + channel)]);
                if (channel == 0)
                    peaks.first = std::max(peaks.first, value);
                else if (channel == 1)
                    peaks.second = std::max(peaks.second, value);
                peaks.all = std::max(peaks.all, value);
            }
        }
        position += count;
    }
    return peaks;
}

// Sets the device options' input channel format for a scope and puts the old one back.
class InputChannelFormatScope
{
public:
    InputChannelFormatScope(DeviceOptionsManager& options, ChannelFormat format)
        : options(options), saved(options.inputChannelFormat())
    {
        options.setInputChannelFormat(format);
    }
    ~InputChannelFormatScope() { options.setInputChannelFormat(saved); }
    InputChannelFormatScope(const InputChannelFormatScope&) = delete;
    InputChannelFormatScope& operator=(const InputChannelFormatScope&) = delete;

private:
    DeviceOptionsManager& options;
    ChannelFormat saved;
};

} // namespace MainWindowEditDetail

QStringList MainWindow::splitStereoNames(const QString& name)
{
    const QFileInfo info(name);
    const QString folder = info.path();
    QString prefix;
    if (!folder.isEmpty() && folder != QStringLiteral(".") && name.contains(QLatin1Char('/')))
        prefix = folder + QLatin1Char('/');
    prefix += info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QStringLiteral(".") + info.suffix();
    return {prefix + QStringLiteral("_L") + suffix, prefix + QStringLiteral("_R") + suffix};
}

void MainWindow::rememberCopySource()
{
    // The document copied through the engine, which keeps the copy source; a copy made while
    // the document was not the engine's current one is remembered here.
    AppEngine* engine = MainWindowEditDetail::runningEngine();
    FileSession* session = MainWindowEditDetail::activeSession();
    if (engine && session && dynamic_cast<const FileManagerCommands::AudioFileCopyCommand*>(session->copyCommand()))
        engine->setCopySourceSession(session);
}

void MainWindow::OnEditNormalizevolume()
{
    FileSession* session = MainWindowEditDetail::activeSession();
    if (!session || !session->fileManager())
        return;
    NormalizeDialog dialog(session, this);
    const FrameRange range = dialog.range();
    if (!(range.start < range.end))
        return;
    if (prompter().runDialog(dialog) != QDialog::Accepted)
        return;
    WaitCursorGuard wait;
    const MainWindowEditDetail::Peaks peaks = MainWindowEditDetail::peaksOf(*session->fileManager(), range);
    FileManagerCommands::SessionEditor(session->editingSession())
        .normalizeSelection(dialog.targetDb(), dialog.separateChannels(), peaks.first, peaks.second, peaks.all);
    updateActions();
}

void MainWindow::OnEditCombineMonoToStereo()
{
    AppEngine* engine = MainWindowEditDetail::runningEngine();
    if (!engine)
        return;
    CombineMonoToStereoDialog dialog(this, engine);
    if (prompter().runDialog(dialog) != QDialog::Accepted)
        return;
    FileSessionManagerBase* sessions = engine->fileSessionManager();
    FileSession* left = sessions->fileSessionByNumber(dialog.leftSession);
    FileSession* right = sessions->fileSessionByNumber(dialog.rightSession);
    if (!left || !right || !left->fileManager() || !right->fileManager())
        return;
    logPrintf(LogMessage, L"combining to stereo file: '%s' and '%s'", left->displayName().c_str(),
              right->displayName().c_str());

    DocumentView view;
    {
        MainWindowEditDetail::InputChannelFormatScope stereo(engine->deviceOptions(), ChannelFormat::Stereo);
        view = openDocumentView(true, QString(), nullptr);
    }
    if (!view)
        return;

    WaitCursorGuard wait;
    engine->stopAll(true);
    FileManager& leftFiles = *left->fileManager();
    FileManager& rightFiles = *right->fileManager();
    FileManager& target = *view.session->fileManager();
    AudioFormat format = leftFiles.audioFormat();
    format.makeStereo();
    target.adoptAudioFormat(format);
    if (!target.ensureRecordFile())
        return;

    using MainWindowEditDetail::BlockFrames;
    std::vector<float> stereo(static_cast<size_t>(BlockFrames) * 2, 0.0f);
    std::vector<float> first(static_cast<size_t>(BlockFrames), 0.0f);
    std::vector<float> second(static_cast<size_t>(BlockFrames), 0.0f);
    const int total = std::max(leftFiles.frameCount(), rightFiles.frameCount());
    for (int position = 0; position < total;) {
        const int count = std::min(total - position, BlockFrames);
        // A read beyond the end of the shorter recording gives silence.
        leftFiles.readFrames(first.data(), position, count, true, false);
        rightFiles.readFrames(second.data(), position, count, true, false);
        for (int i = 0; i < count; ++i) {
            stereo[static_cast<size_t>(2 * i)] = first[static_cast<size_t>(i)];
            stereo[static_cast<size_t>(2 * i + 1)] = second[static_cast<size_t>(i)];
        }
        const int written = target.writeFrames(stereo.data(), count, false);
        if (written > 0) {
            // The caches take the analysed signal, one value per frame, as the file defines it.
            target.readFrames(first.data(), position, written, true, false);
            view.session->addRecordedSamples(first.data(), written, target.frameCount());
        }
        if (written != count)
            break;
        position += count;
    }
    view.session->editingSession().onModifyDataThroughCommand(nullptr, true);
    EditFrames::showFrames(*view.session, EditFrames::visibleFrames(*left));
    refreshDocumentsLater();
    logPrintf(LogMessage, "Finished OnEditCombineMonoToStereo");
}

