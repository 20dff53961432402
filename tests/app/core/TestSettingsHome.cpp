// Every test of this binary reads and writes the settings store in a temporary folder of its own,
// never the user's. Child processes started by the tests choose their own folder through the
// environment and keep it.
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace TestSettingsHomeDetail {

class SettingsHome : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (qEnvironmentVariableIsSet("QD_TEST_REAL_SETTINGS"))
            return;
        home = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(home->isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home->path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home->path());
    }
    void TearDown() override { home.reset(); }

private:
    std::unique_ptr<QTemporaryDir> home;
};

[[maybe_unused]] ::testing::Environment* const settingsHome = ::testing::AddGlobalTestEnvironment(new SettingsHome);

} // namespace TestSettingsHomeDetail
