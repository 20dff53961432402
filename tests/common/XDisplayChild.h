#pragma once
// GUI test binaries run offscreen. A case that needs the X display's GLX runs itself again in a
// child process on the display:
//   if (!XDisplayChild::onXDisplay()) {
//       if (!XDisplayChild::displayAvailable())
//           GTEST_SKIP() << "needs an X display";
//       XDisplayChild::expectCasePassesOnXDisplay(60000);
//       return;
//   }

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <gtest/gtest.h>

namespace XDisplayChild {

inline bool onXDisplay()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

inline bool displayAvailable()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY");
}

// Runs the current test case alone in a child of this binary on the xcb platform and expects it
// to pass there.
inline void expectCasePassesOnXDisplay(int timeoutMs)
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    ASSERT_NE(info, nullptr);
    const QString filter = QStringLiteral("--gtest_filter=%1.%2")
                               .arg(QString::fromLatin1(info->test_suite_name()), QString::fromLatin1(info->name()));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {filter});
    ASSERT_TRUE(child.waitForFinished(timeoutMs));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

} // namespace XDisplayChild
