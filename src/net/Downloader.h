// Blocking HTTP requests for the GUI thread: a GET of a document and a form POST answered with a
// JSON object, through Qt's network layer (a local event loop keeps the interface running) or
// the curl program. Certificates are always verified; a request that stays idle for the
// transfer time-out ends with an error.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <map>

class QNetworkAccessManager;
class QNetworkReply;
class QUrl;

// Form fields, sent in ascending order of their names.
using FormFields = std::map<QString, QString>;

class Downloader
{
public:
    enum RequestMode : int
    {
        QtThenCurl = 0,
        QtOnly = 1,
        CurlOnly = 2,
    };

    // The process-wide manager (GUI thread), created on first use; never null.
    static QNetworkAccessManager* networkAccessManager();
    static void releaseNetworkAccessManager();

    // An answer that is read whole into memory is held to this size.
    static constexpr qint64 kMaxReplyBytes = 1024 * 1024;
    // How much a reply may buffer before the transfer waits for it to be read.
    static constexpr qint64 kReadBufferBytes = 64 * 1024;

    // True when an HTTPS reply finished without a network error within kMaxReplyBytes; body then
    // holds it. On false body is left as it was; plain http is refused.
    static bool getSync(const QUrl& url, QByteArray& body);
    // Takes what the reply has into body without letting body grow past maxBytes: a longer
    // answer aborts the reply, empties body, sets tooLong and answers false (also on every later
    // call).
    static bool readCapped(QNetworkReply* reply, QByteArray& body, bool& tooLong, qint64 maxBytes = kMaxReplyBytes);
    // Bounds the reply's own buffer and reads it with readCapped as it arrives; body and tooLong
    // must outlive the reply. After the reply finished, one more readCapped takes the rest.
    static void readCappedWhileRunning(QNetworkReply* reply, QByteArray& body, bool& tooLong,
                                       qint64 maxBytes = kMaxReplyBytes);
    // Whether url is an https address; logs the refusal of any other under what.
    static bool isHttps(const QUrl& url, const QString& what);
    // A form POST through the path(s) the mode selects (any other mode value is QtThenCurl).
    static bool postForm(const QString& url, const FormFields& fields, QJsonObject& result, QByteArray* rawReply,
                         int mode);
    static bool postFormQt(const QString& url, const FormFields& fields, QJsonObject& result, QByteArray* rawReply);
    // Waits in a local event loop until the reply has finished, logging network and certificate
    // errors (a certificate error ends the request). True once it has finished.
    static bool waitForReply(QNetworkReply* reply);
    // curl reads the body from its standard input, so that no field value (an access token)
    // appears on a command line. True when curl ran to a normal end with code 0, wrote nothing to
    // its error output and something to its standard output.
    static bool postFormCurl(const QString& url, const FormFields& fields, QJsonObject& result, QByteArray* rawReply,
                             bool post, const QString& header);

    // The bodies of the two paths: Qt ends every pair with "&", curl puts "&" between pairs.
    static QByteArray formBody(const FormFields& fields, bool curlForm);
    // curl in the program's folder, else on PATH; empty when there is none.
    static QString curlPath();
    // A URL fit for the log: no user, password, query or fragment.
    static QString loggableUrl(const QString& url);

    // How long a request may stay without progress (milliseconds); also bounds curl's run.
    static int transferTimeoutMs();
    static void setTransferTimeoutMs(int msecs);
};
