// Every test of this binary reads and writes the settings store in a temporary folder of its own,
// never the user's. A child process started by a test uses the folder named in
// QD_TEST_SETTINGS_DIR; tests run inside the program use the program's.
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
        // A test run inside the program keeps the program's own settings store.
        if (qEnvironmentVariableIsSet("QD_TEST_INSIDE_PROGRAM"))
            return;
        // A child process shares the folder its parent test gives it.
        QString folder = qEnvironmentVariable("QD_TEST_SETTINGS_DIR");
        if (folder.isEmpty()) {
            home = std::make_unique<QTemporaryDir>();
            ASSERT_TRUE(home->isValid());
            folder = home->path();
        }
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
    }
    void TearDown() override { home.reset(); }

private:
    std::unique_ptr<QTemporaryDir> home;
};

[[maybe_unused]] ::testing::Environment* const settingsHome = ::testing::AddGlobalTestEnvironment(new SettingsHome);

} // namespace TestSettingsHomeDetail
