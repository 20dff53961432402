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

    // True when the reply finished without a network error; body then holds it. On false body
    // is left as it was.
    static bool getSync(const QUrl& url, QByteArray& body);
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
