#pragma once
// A text a test builds compared line by line with the recorded file beside the test. After a
// deliberate change, the named environment variable set to 1 writes the file instead and skips.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>

namespace TestSupport {

inline void expectRecordedText(const QString& actual, const QString& recordedPath, const char* writeVariable)
{
    if (qEnvironmentVariableIntValue(writeVariable) == 1) {
        QFile out(recordedPath);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate)) << recordedPath.toStdString();
        out.write(actual.toUtf8());
        GTEST_SKIP() << "written " << recordedPath.toStdString();
    }
    QFile recorded(recordedPath);
    ASSERT_TRUE(recorded.open(QIODevice::ReadOnly)) << recordedPath.toStdString();
    const QStringList expected = QString::fromUtf8(recorded.readAll()).split(QLatin1Char('\n'));
    const QStringList got = actual.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < std::min(expected.size(), got.size()); ++i)
        ASSERT_EQ(got[i].toStdString(), expected[i].toStdString()) << "line " << i + 1;
    EXPECT_EQ(got.size(), expected.size());
}

} // namespace TestSupport
