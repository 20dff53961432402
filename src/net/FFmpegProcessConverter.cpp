#include "net/FFmpegProcessConverter.h"

#include "engine/store/audio/WaveViewModelDataSource.h"
#include "foundation/ChildProcess.h"
#include "foundation/FrameNumberFormatter.h"
#include "foundation/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <cmath>
#include <cstdio>

QString FFmpegProcessConverter::toolFolder;

namespace ffmpeg_converter_detail {

constexpr int kProbeTimeoutMs = 30000;
constexpr int kWaitSliceMs = 50;

// ffmpeg and ffprobe read "proto:" names and playlists that open further files or network
// resources; the media we hand them are local files only.
QString localInput(const QString& path)
{
    return QStringLiteral("file:") + QFileInfo(path).absoluteFilePath();
}

bool nonEmptyFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.size() > 0;
}

QString formatSeconds(const FrameNumberFormatter& formatter, double seconds, int decimals)
{
    return QString::fromStdWString(formatter.format(seconds, decimals, true));
}

} // namespace ffmpeg_converter_detail

FFmpegProcessConverter::FFmpegProcessConverter(WaveViewLoadListener* listener_, double durationSeconds)
    : process(new QProcess(this)), listener(listener_), duration(durationSeconds)
{
    ChildProcess::confine(*process);
    connect(process, &QProcess::readyReadStandardOutput, this, &FFmpegProcessConverter::onStandardOutput);
}

QString FFmpegProcessConverter::executablePath(bool probe)
{
    const QString name = probe ? QStringLiteral("ffprobe") : QStringLiteral("ffmpeg");
    QDir dir = QDir::current();
    if (!toolFolder.isEmpty())
        dir.cd(toolFolder);
    const QString local = dir.absolutePath() + QLatin1Char('/') + name;
    if (QFileInfo(local).isExecutable() && QFileInfo(local).isFile())
        return local;
    return QStandardPaths::findExecutable(name);
}

bool FFmpegProcessConverter::convertFile(const QString& source, const QString& target, double durationSeconds,
                                         WaveViewLoadListener* listener, const QStringList& extraArguments)
{
    using namespace ffmpeg_converter_detail;
    const QString program = executablePath(false);
    if (program.isEmpty())
        return false;
    QFile::remove(target);
    if (QFileInfo::exists(target))
        return false;
    if (durationSeconds <= 0.0)
        durationSeconds = 1.0;

    QStringList arguments{QStringLiteral("-nostdin"), QStringLiteral("-protocol_whitelist"), QStringLiteral("file"),
                          QStringLiteral("-i"), localInput(source)};
    arguments << extraArguments;
    arguments << QStringLiteral("-hide_banner") << QStringLiteral("-progress") << QStringLiteral("-")
              << QStringLiteral("-nostats") << QStringLiteral("-map_metadata") << QStringLiteral("-1")
              << QStringLiteral("-fflags") << QStringLiteral("+bitexact") << localInput(target);

    const FrameNumberFormatter formatter(durationSeconds, false, true);
    logMessage(QStringLiteral("Decoding file '%1' of length %2.").arg(source, formatSeconds(formatter, durationSeconds, 0)));
    QElapsedTimer timer;
    timer.start();
    if (listener)
        listener->start(QCoreApplication::translate("QObject", "Converting audio file"), true);

    FFmpegProcessConverter converter(listener, durationSeconds);
    QProcess& process = *converter.process;
    process.start(program, arguments, QIODevice::ReadWrite);
    const bool started = process.waitForStarted(kProbeTimeoutMs);
    while (started && process.state() != QProcess::NotRunning) {
        QCoreApplication::processEvents();
        if (listener && listener->isCancelled()) {
            process.kill();
            process.waitForFinished(kProbeTimeoutMs);
            QFile::remove(target);
            logPrintf(LogError, "Audio file conversion cancelled by user after %.2f seconds.",
                      double(timer.nsecsElapsed()) * 1e-9);
            return false;
        }
        // Waits for output or the end instead of spinning; the output arrives as a signal.
        process.waitForReadyRead(kWaitSliceMs);
    }
    const double elapsed = double(timer.nsecsElapsed()) * 1e-9;
    if (started && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 && nonEmptyFile(target)) {
        logMessage(QStringLiteral("Audio file conversion completed after %1 seconds (%2).")
                       .arg(elapsed, 0, 'f', 2)
                       .arg(formatSeconds(formatter, elapsed, 2)));
        Logger::instance().flush();
        return true;
    }
    const int error = int(process.error());
    QFile::remove(target);
    logPrintf(LogError, "Audio file conversion returned error %i (%s) after %.2f seconds.", error,
              process.errorString().toUtf8().constData(), elapsed);
    const QByteArray details = process.readAllStandardError().trimmed();
    if (!details.isEmpty())
        logError(QString::fromUtf8(details.right(1000)));
    return false;
}

void FFmpegProcessConverter::onStandardOutput()
{
    handleProgressText(QString::fromUtf8(process->readAllStandardOutput()));
}

void FFmpegProcessConverter::handleProgressText(const QString& text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        if (!line.startsWith(QLatin1String("out_time_ms")))
            continue;
        const QStringList parts = line.split(QLatin1Char('='));
        if (parts.size() != 2 || duration == 0.0)
            continue;
        bool ok = false;
        double value = parts[1].trimmed().toDouble(&ok);
        if (!ok)
            value = 0.0;
        const double percent = value / 1000000.0 / duration * 100.0;
        const int whole = static_cast<int>(std::round(percent));
        if (whole > lastPercent) {
            if (listener)
                listener->progress(percent);
            lastPercent = whole;
        }
    }
}

bool FFmpegProcessConverter::probeFile(const QString& path, double* durationSeconds, bool* hasVideo, int* width,
                                       int* height)
{
    using namespace ffmpeg_converter_detail;
    if (durationSeconds)
        *durationSeconds = 0.0;
    if (hasVideo)
        *hasVideo = false;
    const QString program = executablePath(true);
    if (program.isEmpty() || !QFileInfo(path).isFile())
        return false;
    QProcess process;
    ChildProcess::confine(process);
    process.start(program,
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-protocol_whitelist"),
                   QStringLiteral("file"), QStringLiteral("-select_streams"), QStringLiteral("v:0"),
                   QStringLiteral("-show_entries"), QStringLiteral("format=duration"), QStringLiteral("-show_entries"),
                   QStringLiteral("stream=codec_type,width,height"), QStringLiteral("-of"), QStringLiteral("json"),
                   localInput(path)},
                  QIODevice::ReadWrite);
    process.closeWriteChannel();
    if (!process.waitForFinished(kProbeTimeoutMs) || process.exitStatus() != QProcess::NormalExit)
        return false;
    const QJsonDocument document = QJsonDocument::fromJson(process.readAllStandardOutput());
    if (document.isNull() || !document.isObject())
        return false;
    const QJsonObject root = document.object();
    const QJsonValue format = root.value(QStringLiteral("format"));
    if (format.isObject()) {
        const QJsonValue value = format.toObject().value(QStringLiteral("duration"));
        if (value.isString() && durationSeconds) {
            bool ok = false;
            const double seconds = value.toString().toDouble(&ok);
            *durationSeconds = ok ? seconds : 0.0;
        }
    }
    const QJsonValue streams = root.value(QStringLiteral("streams"));
    if (streams.isArray()) {
        for (const QJsonValue& element : streams.toArray()) {
            if (!element.isObject())
                continue;
            const QJsonObject stream = element.toObject();
            if (stream.value(QStringLiteral("codec_type")).toString() != QLatin1String("video"))
                continue;
            if (hasVideo)
                *hasVideo = true;
            if (stream.value(QStringLiteral("width")).isDouble() && width)
                *width = stream.value(QStringLiteral("width")).toInt();
            if (stream.value(QStringLiteral("height")).isDouble() && height)
                *height = stream.value(QStringLiteral("height")).toInt();
            break;
        }
    }
    return true;
}

void FFmpegProcessConverter::addSupportedExtensions(std::set<QString>& extensions)
{
    static const std::set<QString> list = [] {
        std::set<QString> names;
        for (const char* e :
             {"302",  "3g2",  "3gp",  "aa3",  "aac",  "ac3",  "ace",  "aea",  "aif",   "aiff", "ape",  "apl",  "ast",  "au",
              "avi",  "avif", "avr",  "avs",  "binka", "boa", "caf",  "daud", "f4v",   "fap",  "flac", "heic", "heif", "iamf",
              "ism",  "isma", "ismv", "laf",  "loas", "m2a",  "m4a",  "m4b",  "m4v",   "mac",  "mca",  "mj2",  "mk3d", "mka",
              "mks",  "mkv",  "mov",  "mp2",  "mp3",  "mp4",  "mpa",  "mxf",  "nut",   "ogg",  "oma",  "omg",  "paf",  "psp",
              "rka",  "rsd",  "rso",  "s16be", "tta", "voc",  "w64",  "wav",  "webm",  "wsaud", "wve"})
            names.insert(QString::fromLatin1(e));
        return names;
    }();
    extensions.insert(list.begin(), list.end());
}

QString FFmpegProcessConverter::versionText()
{
    using namespace ffmpeg_converter_detail;
    const QString program = executablePath(false);
    if (program.isEmpty())
        return QStringLiteral("ERROR: could not find ffmpeg exe");
    QString text;
    text += QLatin1Char('"') + program + QStringLiteral("\"\n");
    QProcess process;
    ChildProcess::confine(process);
    // "-version" rather than no arguments: the banner alone ends with an error code.
    process.start(program, {QStringLiteral("-version")}, QIODevice::ReadWrite);
    process.closeWriteChannel();
    process.waitForFinished(kProbeTimeoutMs);
    const QString output =
        QString::fromUtf8(process.readAllStandardOutput()).trimmed() + QString::fromUtf8(process.readAllStandardError()).trimmed();
    if (!output.isEmpty())
        text += output + QLatin1Char('\n');
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        text += QStringLiteral("Process returned %1\n").arg(int(process.error()));
    return text;
}

bool FFmpegMediaConverter::probeMediaFile(const QString& path, ProbeResult& result)
{
    return FFmpegProcessConverter::probeFile(path, &result.duration, &result.hasVideo, &result.width, &result.height);
}

bool FFmpegMediaConverter::convertFile(const QString& source, const QString& target, double duration,
                                       WaveViewLoadListener* progress, const QStringList& extraArguments)
{
    return FFmpegProcessConverter::convertFile(source, target, duration, progress, extraArguments);
}
