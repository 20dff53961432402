// The machine's description in the tests that link it reaches the desktop's (offscreen) display,
// as the program's does from its start-up on.
#include <gtest/gtest.h>

#include "machine/display/DesktopDisplayProbe.h"

namespace {
class DisplayProbeInstallation : public ::testing::Environment {
public:
    void SetUp() override { setDisplayProbe(&desktopDisplayProbe()); }
    void TearDown() override { setDisplayProbe(nullptr); }
};

[[maybe_unused]] ::testing::Environment* const g_installation =
    ::testing::AddGlobalTestEnvironment(new DisplayProbeInstallation);
} // namespace
