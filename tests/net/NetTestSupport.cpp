#include "NetTestSupport.h"

#include <QProcess>

namespace nettest {

bool runTool(const QString& program, const QStringList& arguments, QByteArray* output, int timeoutMs)
{
    QProcess process;
    process.start(program, arguments);
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs))
        return false;
    if (output)
        *output = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool makeMedia(const QString& path, double seconds, int sampleRate, int videoWidth, int videoHeight)
{
    QStringList args{QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                     QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("sine=frequency=440:sample_rate=%1:duration=%2").arg(sampleRate).arg(seconds)};
    if (videoWidth > 0)
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("testsrc=size=%1x%2:rate=10:duration=%3").arg(videoWidth).arg(videoHeight).arg(seconds);
    // Matroska audio as FLAC: lossless and without encoder padding, so its length is exact.
    if (path.endsWith(QLatin1String(".mka")))
        args << QStringLiteral("-c:a") << QStringLiteral("flac");
    args << path;
    return runTool(QStringLiteral("ffmpeg"), args);
}

ScopedPath::ScopedPath(const QByteArray& value) : saved(qgetenv("PATH")) { qputenv("PATH", value); }

ScopedPath::~ScopedPath() { qputenv("PATH", saved); }

} // namespace nettest
