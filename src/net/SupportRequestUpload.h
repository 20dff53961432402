// The upload of a support request or crash report to the maker's support service: an HTTPS POST
// of a multipart form with the attached files first and the text fields after them, each group
// in ascending name order. Certificates are verified and a stalled transfer ends with an error.
#pragma once

#include "net/Downloader.h"
#include "net/SupportRequestSender.h"

class QHttpMultiPart;
class QJsonObject;
class QObject;

// Where the support service lives and the password it expects. Neither is built in: both come
// from the settings, and an empty address means there is no service.
struct SupportService
{
    QString baseAddress; // scheme and host (and port), e.g. "https://support.example.org"
    QString password;    // sent with every request, never logged; may be empty

    // From the settings keys "SupportServiceAddress" and "SupportServicePassword".
    static SupportService fromSettings();
    bool isConfigured() const { return !baseAddress.trimmed().isEmpty(); }
    // The base address with the path "/sendsupportrequest.php".
    QString requestUrl() const;
};

// A new form-data body owned by owner: one part per file field whose file exists and can be read
// (a missing one is left out silently, an unreadable one with a log line), then one part per
// text field. The files are read now, so a log that grows meanwhile still matches its length.
QHttpMultiPart* buildSupportRequestForm(QObject* owner, const FormFields& textFields, const FormFields& fileFields);

// Posts body and waits in a local event loop until the reply has finished. True when it finished
// without a network error (an HTTP error status is one); result then holds the reply's JSON
// object (empty when the reply is none), else "errMsg" with the error text. rawReply may be null.
bool postMultipartAndWait(const QString& url, QHttpMultiPart* body, QJsonObject* result, QByteArray* rawReply);

class SupportRequestUpload : public SupportRequestSender
{
public:
    static constexpr const char* product = "Quorindel [Linux]";

    // version: the program's full version, four numbers.
    SupportRequestUpload(SupportService service, QString version);

    QString send(const Request& request) override;

    FormFields textFields(const Request& request) const;
    static FormFields fileFields(const Request& request);

private:
    SupportService service;
    QString version;
};
