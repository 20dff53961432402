// The sound clipboard of the tests that link it reaches the desktop's (offscreen) clipboard, as
// the program's does from its start-up on.
#include <gtest/gtest.h>

#include "engine/control/facade/DesktopClipboard.h"

namespace {
class DesktopClipboardInstallation : public ::testing::Environment {
public:
    void SetUp() override { setSystemClipboard(&desktopClipboard()); }
    void TearDown() override { setSystemClipboard(nullptr); }
};

[[maybe_unused]] ::testing::Environment* const g_installation =
    ::testing::AddGlobalTestEnvironment(new DesktopClipboardInstallation);
} // namespace
