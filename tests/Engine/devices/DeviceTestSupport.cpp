#include "DeviceTestSupport.h"

#include "JackDummyServer.h"

#include "foundation/StringTable.h"

#include <memory>

namespace DeviceTestSupport {

void ensureStringTable()
{
    static std::unique_ptr<StringTableQt> table;
    if (!StringTable::instance())
        table = std::make_unique<StringTableQt>();
}

void JackDeviceTest::SetUpTestSuite()
{
    ensureStringTable();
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
