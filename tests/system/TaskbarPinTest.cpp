// The pin request: the flag is consumed once and answered in the log.
#include "foundation/Log.h"
#include "machine/TaskbarPin.h"

#include <QSettings>

#include <gtest/gtest.h>

TEST(TaskbarPin, TheFlagIsConsumedOnceAndNotSupportedIsLoggedOnce)
{
    Logger& log = Logger::instance();
    const int savedLevel = log.level();
    log.setLevel(LogMessage);
    const QString key = QStringLiteral("RequestTaskbarPin");
    QSettings().setValue(key, true);

    logMessage("before the first start");
    requestTaskbarPin();
    const std::wstring answer = log.lastText();
    EXPECT_NE(answer.find(L"not supported"), std::wstring::npos);
    // Removed from the stored settings, not just from this process's view of them.
    QSettings stored(QSettings().fileName(), QSettings::NativeFormat);
    EXPECT_FALSE(stored.contains(key));

    logMessage("before the second start");
    requestTaskbarPin();
    EXPECT_EQ(log.lastText(), L"before the second start");

    // A flag that is false asks for nothing and stays as it is.
    QSettings().setValue(key, false);
    requestTaskbarPin();
    EXPECT_EQ(log.lastText(), L"before the second start");
    QSettings().remove(key);
    log.setLevel(savedLevel);
}
