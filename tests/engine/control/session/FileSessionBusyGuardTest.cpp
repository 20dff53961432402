// A session held by a running file operation is neither closed nor offered for closing; the hold
// nests and ends with its last guard.
#include "engine/control/facade/fakes/EngineFixture.h"

#include "engine/control/session/FileSessionBusyGuard.h"

#include <gtest/gtest.h>

#include <optional>

namespace FileSessionBusyGuardTesting {

using BusySessions = EngineFakes::EngineFixture;

TEST_F(BusySessions, AHeldSessionIsNotClosedUntilItsLastGuardEnds)
{
    FileSession* held = engine->createFileSession(true, nullptr, nullptr);
    FileSession* other = engine->createFileSession(true, nullptr, nullptr);
    std::optional<FileSessionBusyGuard> outer(held);
    {
        const FileSessionBusyGuard inner(held);
        engine->closeFileSession(held);
        EXPECT_EQ(engine->fileSessionCount(), 2);
        EXPECT_FALSE(engine->queryCloseFileSessions(true)) << "quitting waits for the operation";
    }
    EXPECT_TRUE(FileSessionBusyGuard::isBusy(held)) << "the outer guard still holds it";
    engine->closeFileSession(held);
    EXPECT_EQ(engine->fileSessionCount(), 2);
    outer.reset();
    EXPECT_FALSE(FileSessionBusyGuard::isBusy(held));
    EXPECT_TRUE(engine->queryCloseFileSessions(true));
    engine->closeFileSession(held);
    EXPECT_EQ(engine->fileSessionCount(), 1);
    EXPECT_EQ(engine->currentFileSession(), other);
}

} // namespace FileSessionBusyGuardTesting
