// Shared pieces of the device tests: the UI string table, a warning-box counter and the fixture
// that runs the JACK dummy server.
#pragma once

#include "foundation/AppUiHooks.h"

#include <QString>
#include <QStringList>

#include <functional>

#include <gtest/gtest.h>

namespace DeviceTestSupport {

// The UI string table the device names come from (created once per process).
void ensureStringTable();

// Runs the event loop until done() holds or timeoutMs have passed; false on time-out. Device
// callbacks reach the GUI thread through queued events, so waiting must keep the loop running.
bool waitFor(const std::function<bool()>& done, int timeoutMs);

// Counts the warning boxes shown while it is installed.
class WarningCounter : public AppUiHooks
{
public:
    WarningCounter() { setAppUiHooks(this); }
    ~WarningCounter() override { setAppUiHooks(nullptr); }
    void showWarningBox(QWidget*, const QString&, const QString& text) override { texts.append(text); }
    QStringList texts;
};

// Tests that need a real back end with a virtual device.
class JackDeviceTest : public ::testing::Test
{
public:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

protected:
    void SetUp() override;
};

} // namespace DeviceTestSupport
