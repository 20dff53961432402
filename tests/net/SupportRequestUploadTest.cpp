// The support request upload against a local HTTPS server that records the parts it received.

#include "NetTestSupport.h"
#include "foundation/Log.h"
#include "net/SupportRequestUpload.h"

#include <QDir>
#include <QFile>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using nettest::LocalServer;

namespace {

struct Part {
    QString name, filename, disposition, type, body;
};

class SupportUpload : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { nettest::trustTestCa(); }
    void SetUp() override
    {
        ASSERT_TRUE(nettest::testCertificates().valid);
        ASSERT_TRUE(files.isValid() && root.isValid());
        server = std::make_unique<LocalServer>(LocalServer::Trusted, root.path());
        ASSERT_TRUE(server->isRunning());
        write(QStringLiteral("Quorindel.log"), "log line 1\nlog line 2\n");
        write(QStringLiteral("UserSettings.hx"), "<settings/>");
        write(QStringLiteral("crash.dmp.7z"), QByteArray("7z\xbc\xaf\x27\x1c", 6));
    }

    void write(const QString& name, const QByteArray& data)
    {
        QFile file(files.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }
    SupportRequestSender::Request request(bool crash) const
    {
        return {QStringLiteral("  Ann Lee "), QStringLiteral(" ann@example.org "), QStringLiteral("  It hums.\nAfter \"Play\".  "),
                files.filePath(QStringLiteral("UserSettings.hx")), files.filePath(QStringLiteral("Quorindel.log")),
                files.filePath(QStringLiteral("crash.dmp.7z")), crash};
    }
    SupportRequestUpload upload(const QString& base = QString()) const
    {
        return SupportRequestUpload({base.isEmpty() ? server->url(QString()) : base, QStringLiteral("configured-secret")},
                                    QStringLiteral("5.10.0.8802"));
    }
    // What the server last received, in order; empty when it received nothing.
    std::vector<Part> received(QString* contentType = nullptr) const
    {
        QFile file(root.filePath(QStringLiteral("received.json")));
        std::vector<Part> parts;
        if (!file.open(QIODevice::ReadOnly))
            return parts;
        const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
        if (contentType)
            *contentType = object.value(QStringLiteral("type")).toString();
        for (const QJsonValue& value : object.value(QStringLiteral("parts")).toArray()) {
            const QJsonObject p = value.toObject();
            parts.push_back({p.value(QStringLiteral("name")).toString(), p.value(QStringLiteral("filename")).toString(),
                             p.value(QStringLiteral("disposition")).toString(), p.value(QStringLiteral("type")).toString(),
                             p.value(QStringLiteral("body")).toString()});
        }
        return parts;
    }
    static QStringList names(const std::vector<Part>& parts)
    {
        QStringList list;
        for (const Part& p : parts)
            list << p.name;
        return list;
    }

    QTemporaryDir files, root;
    std::unique_ptr<LocalServer> server;
};

TEST_F(SupportUpload, FilesComeFirstThenTheTextFieldsInNameOrder)
{
    ASSERT_EQ(upload().send(request(true)), QString());
    QString contentType;
    const std::vector<Part> parts = received(&contentType);
    EXPECT_TRUE(contentType.startsWith(QStringLiteral("multipart/form-data; boundary="))) << contentType.toStdString();
    ASSERT_EQ(names(parts), QStringList({"crashreport", "logfile", "usersettings", "message", "name", "password",
                                         "product", "sender", "type", "version"}));

    struct FilePart {
        const char* filename;
        QByteArray contents;
    };
    const FilePart expectedFiles[] = {
        {"crash.dmp.7z", QByteArray("7z\xbc\xaf\x27\x1c", 6)}, {"Quorindel.log", "log line 1\nlog line 2\n"}, {"UserSettings.hx", "<settings/>"}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(parts[i].name.toStdString());
        EXPECT_EQ(parts[i].type, QStringLiteral("application/octet-stream"));
        EXPECT_EQ(parts[i].disposition,
                  QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"").arg(parts[i].name, expectedFiles[i].filename));
        if (i > 0) { // the server hands text back; the archive's bytes are not text
            EXPECT_EQ(parts[i].body, QString::fromUtf8(expectedFiles[i].contents));
        }
    }
    const char* const expectedTexts[][2] = {
        {"message", "  It hums.\nAfter \"Play\".  "}, // as typed
        {"name", "Ann Lee"},
        {"password", "configured-secret"},
        {"product", "Quorindel [Linux]"},
        {"sender", "ann@example.org"},
        {"type", "crash"},
        {"version", "5.10.0.8802"},
    };
    for (int i = 0; i < 7; ++i) {
        const Part& p = parts[3 + i];
        SCOPED_TRACE(p.name.toStdString());
        EXPECT_EQ(p.disposition, QStringLiteral("form-data; name=\"%1\"").arg(p.name));
        EXPECT_TRUE(p.type.isEmpty());
        EXPECT_EQ(p.body, QString::fromUtf8(expectedTexts[i][1]));
    }
}

TEST_F(SupportUpload, MissingOrUnreadableAttachmentsAreLeftOut)
{
    struct Case {
        const char* what;
        bool crash;
        QString crashFile, settingsFile;
        QStringList fileParts;
    };
    const QString settings = files.filePath(QStringLiteral("UserSettings.hx"));
    const QString dump = files.filePath(QStringLiteral("crash.dmp.7z"));
    const Case cases[] = {
        {"support mode sends no crash report", false, dump, settings, {"logfile", "usersettings"}},
        {"no settings file yet", true, dump, files.filePath(QStringLiteral("none.hx")), {"crashreport", "logfile"}},
        // The crash run hands over the dumps folder itself when it found no dump and packed nothing.
        {"a folder is no attachment", true, files.path(), QString(), {"logfile"}},
    };
    const QStringList texts{"message", "name", "password", "product", "sender", "type", "version"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(root.filePath(QStringLiteral("received.json")));
        SupportRequestSender::Request r = request(c.crash);
        r.crashReportFile = c.crashFile;
        r.settingsFile = c.settingsFile;
        r.message.clear();
        ASSERT_EQ(upload().send(r), QString());
        const std::vector<Part> parts = received();
        EXPECT_EQ(names(parts), c.fileParts + texts);
        if (parts.size() == size_t(c.fileParts.size() + texts.size())) {
            EXPECT_TRUE(parts[c.fileParts.size()].body.isEmpty()); // an empty message is still a part
            EXPECT_EQ(parts[c.fileParts.size() + 5].body, QString::fromLatin1(c.crash ? "crash" : "feedback"));
        }
    }

    // The folder is named in the log; a missing file is not worth a line.
    QObject owner;
    const int previousLevel = Logger::instance().level();
    Logger::instance().setLevel(LogError);
    logError("before");
    buildSupportRequestForm(&owner, {}, {{QStringLiteral("logfile"), files.filePath(QStringLiteral("gone.log"))}});
    EXPECT_EQ(Logger::instance().lastText(), L"before");
    QHttpMultiPart* body = buildSupportRequestForm(&owner, {}, {{QStringLiteral("crashreport"), files.path()}});
    EXPECT_EQ(body->parent(), &owner);
    EXPECT_EQ(QString::fromStdWString(Logger::instance().lastText()),
              QStringLiteral("The attachment '%1' could not be opened and is left out: it is a folder").arg(files.path()));
    Logger::instance().setLevel(previousLevel);
}

TEST_F(SupportUpload, FailuresAnswerTheNetworkLayersText)
{
    // An HTTP error status.
    const QString serverError = upload(server->url(QStringLiteral("/status/500"))).send(request(false));
    EXPECT_TRUE(serverError.contains(QStringLiteral("Internal Server Error"))) << serverError.toStdString();
    QJsonObject result{{QStringLiteral("stale"), 1}};
    auto* body = buildSupportRequestForm(nullptr, {{QStringLiteral("name"), QStringLiteral("x")}}, {});
    EXPECT_FALSE(postMultipartAndWait(server->url(QStringLiteral("/status/500")), body, &result, nullptr));
    delete body;
    EXPECT_TRUE(result.value(QStringLiteral("errMsg")).toString().contains(QStringLiteral("Internal Server Error")));

    // A certificate nobody vouches for: nothing is sent.
    QTemporaryDir strangerRoot;
    LocalServer stranger(LocalServer::Stranger, strangerRoot.path());
    ASSERT_TRUE(stranger.isRunning());
    const QString untrusted = upload(stranger.url(QString())).send(request(false));
    EXPECT_FALSE(untrusted.isEmpty());
    EXPECT_FALSE(QFile::exists(strangerRoot.filePath(QStringLiteral("received.json"))));

    // Plain HTTP would carry the log in the clear.
    LocalServer plain(LocalServer::Plain, root.path());
    ASSERT_TRUE(plain.isRunning());
    EXPECT_EQ(upload(plain.url(QString())).send(request(false)),
              QStringLiteral("The support service address is not an HTTPS address."));
    EXPECT_TRUE(received().empty());
}

TEST_F(SupportUpload, AnyFinishedReplyIsSuccessAndItsObjectIsHandedBack)
{
    struct Case {
        const char* path;
        bool isObject;
    };
    for (const Case& c : {Case{"/empty", false}, Case{"/sendsupportrequest.php", true}}) {
        SCOPED_TRACE(c.path);
        QObject owner;
        QJsonObject result{{QStringLiteral("stale"), 1}};
        QByteArray raw;
        auto* body = buildSupportRequestForm(&owner, {{QStringLiteral("name"), QStringLiteral("x")}}, {});
        ASSERT_TRUE(postMultipartAndWait(server->url(QString::fromLatin1(c.path)), body, &result, &raw));
        EXPECT_FALSE(result.contains(QStringLiteral("stale")));
        EXPECT_FALSE(result.contains(QStringLiteral("errMsg")));
        EXPECT_EQ(result.contains(QStringLiteral("parts")), c.isObject);
        EXPECT_EQ(raw.isEmpty(), !c.isObject);
    }
}

TEST(SupportServiceAddress, ThePathFollowsTheBaseAddress)
{
    for (const char* base : {"https://support.example.org", "https://support.example.org/", " https://support.example.org// "})
        EXPECT_EQ((SupportService{QString::fromLatin1(base), {}}.requestUrl()),
                  QStringLiteral("https://support.example.org/sendsupportrequest.php"));
    EXPECT_FALSE((SupportService{QStringLiteral("  "), {}}.isConfigured()));
}

} // namespace
