// An engine with its own marker database in a temporary folder, a fake application and counting
// update hubs; no device is opened until a test applies the options.
#pragma once

#include "EngineFakes.h"

#include "engine/store/database/MarkerDB.h"
#include "engine/audio-io/devices/DeviceOptionsManager.h"
#include "engine/control/facade/AppEngine.h"
#include "engine/control/facade/AppEngineImplementation.h"
#include "engine/control/facade/EngineInternals.h"

#include <sndfile.h>

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace EngineFakes {

// Writes a mono 16-bit WAV of a sine tone (amplitude in sample units), with an optional comment
// tag; false when the file cannot be written in full.
inline bool writeSineWav(const QString& path, int rate, int frames, double frequency, double amplitude,
                         const std::string& comment = std::string())
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.toUtf8().constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    if (!comment.empty())
        sf_set_string(file, SF_STR_COMMENT, comment.c_str());
    std::vector<short> samples(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        samples[static_cast<size_t>(i)] = static_cast<short>(amplitude * std::sin(2.0 * M_PI * frequency * i / rate));
    const sf_count_t written = sf_writef_short(file, samples.data(), frames);
    sf_close(file);
    return written == frames;
}

class EngineFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        installCountingHubs();
        db = std::make_unique<MarkerDB>();
        ASSERT_TRUE(db->openOrCreateFileMarkerDB(dir.filePath(QStringLiteral("hxMetaData.db")).toStdWString()));
        engine = std::make_unique<AppEngine>(false, true);
        engine->createImplementation(false, db.get());
        app = std::make_unique<FakeMainApp>(engine.get());
        engine->setMainApp(app.get());
        engine->deviceOptions().setRecordingTempFolder(dir.filePath(QStringLiteral("temp/")).toStdWString());
    }

    void TearDown() override
    {
        engine.reset();
        app.reset();
        db.reset();
    }

    AppEngineImplementation& impl() { return *EngineInternals::implementationOf(*engine); }

    QTemporaryDir dir;
    std::unique_ptr<MarkerDB> db;
    std::unique_ptr<AppEngine> engine;
    std::unique_ptr<FakeMainApp> app;
};

} // namespace EngineFakes
