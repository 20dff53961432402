#pragma once
// GUI test binaries run offscreen. A case that needs the X display's GLX starts with
//   RUN_CASE_ON_X_DISPLAY(60000);
// which, outside the display, runs the case again in a child process there (waiting at most the
// given milliseconds) and ends the case with the child's verdict, or skips it without a display.

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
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

// A virtual display of the child's own, so that windows of tests running beside it on the shared
// display cannot cover the pixels it reads back from the screen. Empty when no X server program
// is installed; the child then uses the shared display.
class PrivateDisplay
{
public:
    PrivateDisplay()
    {
        const QString server = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (server.isEmpty())
            return;
        // The server picks a free display number itself and writes it to the given descriptor.
        process.start(server, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                               QStringLiteral("0"), QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"),
                               QStringLiteral("tcp")});
        if (!process.waitForStarted(10000))
            return;
        QByteArray number;
        while (!number.endsWith('\n') && process.waitForReadyRead(10000))
            number += process.readAllStandardOutput();
        bool ok = false;
        const int display = number.trimmed().toInt(&ok);
        if (ok)
            name = QStringLiteral(":%1").arg(display);
    }
    ~PrivateDisplay()
    {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(5000))
                process.kill();
            process.waitForFinished(5000);
        }
    }
    QString name;

private:
    QProcess process;
};

// Runs the current test case alone in a child of this binary on the xcb platform, on a display
// of its own where one can be started, and expects it to pass there.
inline void expectCasePassesOnXDisplay(int timeoutMs)
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    ASSERT_NE(info, nullptr);
    const QString filter = QStringLiteral("--gtest_filter=%1.%2")
                               .arg(QString::fromLatin1(info->test_suite_name()), QString::fromLatin1(info->name()));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    PrivateDisplay display;
    if (!display.name.isEmpty())
        environment.insert(QStringLiteral("DISPLAY"), display.name);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {filter});
    ASSERT_TRUE(child.waitForFinished(timeoutMs));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

} // namespace XDisplayChild

#define RUN_CASE_ON_X_DISPLAY(timeoutMs)                                                            \
    if (!XDisplayChild::onXDisplay()) {                                                            \
        if (!XDisplayChild::displayAvailable())                                                    \
            GTEST_SKIP() << "needs an X display";                                                  \
        XDisplayChild::expectCasePassesOnXDisplay(timeoutMs);                                      \
        return;                                                                                    \
    }
