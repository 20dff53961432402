// An engine with its own marker database in a temporary folder, a fake application and counting
// update hubs; no device is opened until a test applies the options.
#pragma once

#include "EngineFakes.h"

#include "Engine/database/MarkerDB.h"
#include "Engine/devices/DeviceOptionsManager.h"
#include "Engine/engine/AppEngine.h"
#include "Engine/engine/AppEngineImplementation.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace EngineFakes {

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

    AppEngineImplementation& impl() { return *engine->implementation(); }

    QTemporaryDir dir;
    std::unique_ptr<MarkerDB> db;
    std::unique_ptr<AppEngine> engine;
    std::unique_ptr<FakeMainApp> app;
};

} // namespace EngineFakes
