/*
 * Gives device tests a string table, a wait that keeps events flowing, and a JACK server held for
 * a whole suite.
 */
#include "DeviceTestSupport.h"

#include "JackDummyServer.h"

#include "foundation/StringTable.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <chrono>
#include <memory>
#include <thread>

namespace DeviceTestSupport {

void ensureStringTable()
{
    static std::unique_ptr<StringTableQt> table;
    if (!StringTable::instance())
        table = std::make_unique<StringTableQt>();
}

bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        // Checked only after done() fails, so a condition that already holds succeeds even with a
        // timeout of 0.
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void JackDeviceTest::SetUpTestSuite()
{
    ensureStringTable();
    // The result is dropped here; SetUp asks again before each test and fails it with the message.
    JackTestEnvironment::ensureServer(nullptr);
}

void JackDeviceTest::TearDownTestSuite()
{
    JackTestEnvironment::shutdown();
}

void JackDeviceTest::SetUp()
{
    QString message;
    ASSERT_TRUE(JackTestEnvironment::ensureServer(&message)) << message.toStdString();
}

} // namespace DeviceTestSupport
