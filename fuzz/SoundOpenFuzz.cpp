// Arbitrary bytes as a ".wav" file through the sound-file check, the file manager's open and
// reads of the opened sound. Nothing may crash, hang or read outside a buffer.
#include "engine/store/storage/FileManager.h"
#include "foundation/AppUiHooks.h"

#include <QCoreApplication>
#include <QDir>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class SilentHooks : public AppUiHooks {
public:
    void showWarningBox(QWidget*, const QString&, const QString&) override {}
};

const std::wstring& inputPath()
{
    static const std::wstring path =
        (QDir::tempPath() + QStringLiteral("/sound_open_fuzz_%1.wav").arg(static_cast<qint64>(getpid()))).toStdWString();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "sound_open_fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static SilentHooks hooks;
    setAppUiHooks(&hooks);

    const std::string path = QString::fromStdWString(inputPath()).toStdString();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    double duration = 0.0;
    bool writable = false;
    checkSoundFile(inputPath(), &duration, &writable);

    FileManager fm(nullptr);
    if (fm.openForReading(inputPath(), true, nullptr, nullptr, nullptr)) {
        const int frames = std::min(fm.frameCount(), 1 << 15);
        const int channels = std::max(1, fm.channelCount());
        std::vector<float> buffer(static_cast<size_t>(frames + 64) * channels);
        fm.readFrames(buffer.data(), -32, frames + 64, false, false);
        fm.readFrames(buffer.data(), 0, frames, true, false);
        fm.readFrames(buffer.data(), 0, frames, true, true);
        fm.setChannelFormat(ChannelFormat::Stereo);
        fm.preparePlayback();
        int position = 0;
        fm.readForPlayback(buffer.data(), std::min(static_cast<int>(buffer.size()), 4096), position);
    }
    std::remove(path.c_str());
    return 0;
}
