#include "NetTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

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

ScopedEnvironment::ScopedEnvironment(const char* name_, const QByteArray& value)
    : name(name_), saved(qgetenv(name_)), wasSet(qEnvironmentVariableIsSet(name_))
{
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value);
}

ScopedEnvironment::~ScopedEnvironment()
{
    if (wasSet)
        qputenv(name, saved);
    else
        qunsetenv(name);
}

InsecureCurlrc::InsecureCurlrc() : curlHome("CURL_HOME", QFile::encodeName(home.path()))
{
    QFile rc(home.filePath(QStringLiteral(".curlrc")));
    if (rc.open(QIODevice::WriteOnly))
        rc.write("insecure\n");
}

const TestCertificates& testCertificates()
{
    static std::unique_ptr<QTemporaryDir> folder;
    static TestCertificates certificates = [] {
        TestCertificates c;
        folder = std::make_unique<QTemporaryDir>();
        if (!folder->isValid())
            return c;
        const QString d = folder->path() + QLatin1Char('/');
        const QString openssl = QStringLiteral("openssl");
        c.caCert = d + QStringLiteral("ca.pem");
        c.serverCert = d + QStringLiteral("server.pem");
        c.serverKey = d + QStringLiteral("server.key");
        c.strangerCert = d + QStringLiteral("stranger.pem");
        c.strangerKey = d + QStringLiteral("stranger.key");
        const QString ext = d + QStringLiteral("ext.cnf");
        QFile extFile(ext);
        if (!extFile.open(QIODevice::WriteOnly))
            return c;
        extFile.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n");
        extFile.close();
        const QString days = QStringLiteral("2");
        c.valid =
            runTool(openssl, {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", d + "ca.key", "-out", c.caCert,
                              "-days", days, "-subj", "/CN=Quorindel test CA"})
            && runTool(openssl, {"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", c.serverKey, "-out", d + "server.csr",
                                 "-subj", "/CN=127.0.0.1"})
            && runTool(openssl, {"x509", "-req", "-in", d + "server.csr", "-CA", c.caCert, "-CAkey", d + "ca.key",
                                 "-CAcreateserial", "-out", c.serverCert, "-days", days, "-extfile", ext})
            && runTool(openssl, {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", c.strangerKey, "-out",
                                 c.strangerCert, "-days", days, "-subj", "/CN=127.0.0.1", "-addext",
                                 "subjectAltName=IP:127.0.0.1"});
        return c;
    }();
    return certificates;
}

void trustTestCa()
{
    const TestCertificates& c = testCertificates();
    if (!c.valid)
        return;
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.addCaCertificates(QSslCertificate::fromPath(c.caCert));
    QSslConfiguration::setDefaultConfiguration(config);
    qputenv("CURL_CA_BUNDLE", QFile::encodeName(c.caCert));
}

QString outwardAddress()
{
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        if (!(interface.flags() & QNetworkInterface::IsUp) || (interface.flags() & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            const QHostAddress address = entry.ip();
            if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
                return address.toString();
        }
    }
    return QString();
}

QStringList processesMentioning(const QString& text)
{
    QStringList found;
    const QByteArray needle = text.toUtf8();
    const QString self = QString::number(QCoreApplication::applicationPid());
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        pid.toLongLong(&number);
        if (!number || pid == self)
            continue;
        QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QByteArray line = file.readAll();
        line.replace('\0', ' ');
        if (line.contains(needle))
            found << pid + QStringLiteral(": ") + QString::fromUtf8(line);
    }
    return found;
}

QStringList sandboxChildren()
{
    QStringList found;
    const qint64 self = QCoreApplication::applicationPid();
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold spaces and parentheses.
        const QByteArray stat = file.readAll();
        const int open = stat.indexOf('(');
        const int close = stat.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        const QByteArray name = stat.mid(open + 1, close - open - 1);
        const QList<QByteArray> rest = stat.mid(close + 2).split(' ');
        if (rest.size() > 1 && rest[1].toLongLong() == self && (name == "bwrap" || name == "slirp4netns"))
            found << pid + QStringLiteral(": ") + QString::fromUtf8(name);
    }
    return found;
}

QStringList sandboxLeftovers(const QString& text, int msecs)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        const QStringList left = processesMentioning(text) + sandboxChildren();
        if (left.isEmpty() || timer.elapsed() > msecs)
            return left;
        QThread::msleep(50);
    }
}

LocalServer::LocalServer(Kind kind_, const QString& root, const QString& host_)
    : process(new QProcess), kind(kind_), host(host_.isEmpty() ? QStringLiteral("127.0.0.1") : host_)
{
    QStringList args{QStringLiteral(QD_TEST_DATA_DIR "/net/local_server.py"), QStringLiteral("--root"),
                     root.isEmpty() ? QDir::tempPath() : root, QStringLiteral("--host"), host};
    const TestCertificates& c = testCertificates();
    if (kind == Trusted)
        args << QStringLiteral("--cert") << c.serverCert << QStringLiteral("--key") << c.serverKey;
    else if (kind == Stranger)
        args << QStringLiteral("--cert") << c.strangerCert << QStringLiteral("--key") << c.strangerKey;
    process->start(QStringLiteral("python3"), args);
    if (process->waitForStarted(30000) && process->waitForReadyRead(30000)) {
        bool ok = false;
        const int p = process->readLine().trimmed().toInt(&ok);
        port = ok ? p : 0;
    }
}

LocalServer::~LocalServer()
{
    process->kill();
    process->waitForFinished(5000);
    delete process;
}

QString LocalServer::url(const QString& path) const
{
    return QStringLiteral("%1://%2:%3%4").arg(kind == Plain ? "http" : "https", host).arg(port).arg(path);
}

} // namespace nettest
