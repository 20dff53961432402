// The latest release of an external tool: first the public release service's JSON for the
// repository, then the maker's tool-information service. Both are base addresses from the
// settings; an empty one means the service is not configured and is not asked. GUI thread (the
// requests run a local event loop).
#pragma once

#include <QJsonObject>
#include <QRegularExpression>
#include <QString>

struct ToolDescriptor
{
    QString owner;
    QString repository;
    QString projectKey;
    QRegularExpression windowsAssetPattern;
    QRegularExpression macAssetPattern;
    QString windowsFileName_;
    QString macFileName;

    QString windowsFileName() const { return windowsFileName_; }
};

// The web-video tool.
const ToolDescriptor& ytDlpTool();

struct ReleaseInfo
{
    QString version;
    QString name;
    QString windowsUrl;
    QString macUrl;
    bool isNewer = false;
};

// Where the two services live. The token is a configured value, never built in, and is sent only
// in request bodies.
struct ReleaseServices
{
    QString releaseApiBase;   // e.g. "https://api.example.org/"
    QString toolInfoBase;     // scheme and host of the maker's service
    QString toolInfoToken;

    // From the settings keys "ReleaseServiceAddress", "ToolInfoServiceAddress", "ToolInfoToken".
    static ReleaseServices fromSettings();
};

class ReleaseQuery
{
public:
    static bool queryLatest(const ToolDescriptor& tool, ReleaseInfo& info, const QString& installedVersion,
                            const ReleaseServices& services = ReleaseServices::fromSettings());
    static bool queryReleaseService(const ToolDescriptor& tool, ReleaseInfo& info, const QString& installedVersion,
                                    const ReleaseServices& services = ReleaseServices::fromSettings());
    static bool queryToolInfoService(const ToolDescriptor& tool, ReleaseInfo& info, const QString& installedVersion,
                                     const ReleaseServices& services = ReleaseServices::fromSettings());
    static bool findAssetUrls(const QJsonObject& release, QString& windowsUrl, QString& macUrl,
                              const ToolDescriptor& tool);
    static bool isNewer(const ReleaseInfo& info, const QString& installedVersion);
};
