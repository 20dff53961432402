// An engine with its own marker database and a window on a generated sound file: a sung 220 Hz
// tone with a 5.5 Hz vibrato of +/-50 cents, analysed by the window's real pitch track. Header
// only, so that the panel's tests can use it too.
#pragma once

#include "engine/store/database/MarkerDB.h"
#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/signal/ltas/LTASManager.h"
#include "engine/signal/pitch/PitchCache.h"
#include "engine/control/session/FileSession.h"
#include "options-gui/BrisantoGraphOptions.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <sndfile.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace ReadoutFakes {

struct VibratoToneSession
{
    static constexpr int kRate = 44100;
    static constexpr double kSeconds = 4.0;

    static double vibratoHz(double t)
    {
        return 220.0 * std::pow(2.0, 50.0 / 1200.0 * std::sin(2.0 * std::numbers::pi * 5.5 * t));
    }

    static bool waitUntil(const std::function<bool()>& done, int timeoutMs = 60000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > timeoutMs)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(1);
        }
        return true;
    }

    // A tone with a few harmonics whose fundamental follows vibratoHz, as 16-bit mono.
    bool writeWav(const QString& path) const
    {
        SF_INFO info{};
        info.samplerate = kRate;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open(path.toUtf8().constData(), SFM_WRITE, &info);
        if (!file)
            return false;
        const int frames = static_cast<int>(kSeconds * kRate);
        std::vector<short> samples(static_cast<std::size_t>(frames));
        double phase = 0.0;
        for (int i = 0; i < frames; ++i) {
            phase += 2.0 * std::numbers::pi * vibratoHz(static_cast<double>(i) / kRate) / kRate;
            const double v = 0.4 * std::sin(phase) + 0.25 * std::sin(2 * phase) + 0.12 * std::sin(3 * phase) +
                             0.06 * std::sin(4 * phase);
            samples[static_cast<std::size_t>(i)] = static_cast<short>(std::lround(20000.0 * v));
        }
        const sf_count_t written = sf_writef_short(file, samples.data(), frames);
        sf_close(file);
        return written == frames;
    }

    // An empty text when the window is open and its pitch track is complete.
    std::string start()
    {
        if (!dir.isValid())
            return "no temporary folder";
        db = std::make_unique<MarkerDB>();
        if (!db->openOrCreateFileMarkerDB(dir.filePath(QStringLiteral("hxMetaData.db")).toStdWString()))
            return "no marker database";
        engine = std::make_unique<AppEngine>(false, true);
        engine->createImplementation(false, db.get());
        engine->deviceOptions().setRecordingTempFolder(dir.filePath(QStringLiteral("temp/")).toStdWString());
        // A pitch window of about 12 ms (2.5 periods of the tone): the window's averaging flattens
        // a 5.5 Hz vibrato by less than half a cent.
        engine->options().analyzerData.pitchUpdatesPerSecond = 100.0;
        const QString path = dir.filePath(QStringLiteral("vibrato.wav"));
        if (!writeWav(path))
            return "cannot write the sound file";
        session = engine->createFileSession(true, nullptr, nullptr);
        if (!session || !session->openFile(path.toStdWString(), nullptr))
            return "cannot open the sound file";
        PitchCache* cache = session->pitchCache();
        if (!waitUntil([&] { return cache->pendingJobCount() == 0 && !cache->isUpdateRunning() && cache->sliceCount() > 0; }))
            return "the pitch track was not completed";
        return {};
    }

    // Averages frames [start, end) as the checked marker with the id and name, and waits for
    // the worker; the result list then holds it as entry 1.
    bool averageMarker(FrameRange range, std::int64_t markerId, const std::wstring& name)
    {
        LTASManager& ltas = engine->ltasManager();
        LTASRequest request;
        request.fileId = session->fileId();
        request.markerId = markerId;
        request.windowSerial = session->windowSerialNumber();
        request.paramSource = session;
        request.range = &range;
        request.name = name;
        ltas.addJob(request);
        ltas.startIfEnabled();
        if (!waitUntil([&] { return ltas.doneJobCount() > 0 && !ltas.isRunning(); }))
            return false;
        ltas.collectReady(nullptr);
        return ltas.readyJobCount() > 1;
    }

    ~VibratoToneSession()
    {
        if (engine)
            engine->ltasManager().stopAndWait(true);
        engine.reset();
        db.reset();
    }

    QTemporaryDir dir;
    std::unique_ptr<MarkerDB> db;
    std::unique_ptr<AppEngine> engine;
    FileSession* session = nullptr;
};

} // namespace ReadoutFakes
