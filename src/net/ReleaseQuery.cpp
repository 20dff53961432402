#include "net/ReleaseQuery.h"

#include "foundation/StoredSettings.h"
#include "net/Downloader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <QVersionNumber>

const ToolDescriptor& ytDlpTool()
{
    static const ToolDescriptor tool{QStringLiteral("yt-dlp"),
                                     QStringLiteral("yt-dlp"),
                                     QStringLiteral("YTDLP"),
                                     QRegularExpression(QStringLiteral("yt-dlp\\.exe$")),
                                     QRegularExpression(QStringLiteral("yt-dlp_macos$")),
                                     QStringLiteral("yt-dlp.exe"),
                                     QStringLiteral("yt-dlp_macos")};
    return tool;
}

ReleaseServices ReleaseServices::fromSettings()
{
    return {StoredSettings::ReleaseServiceAddress.read(), StoredSettings::ToolInfoServiceAddress.read(),
            StoredSettings::ToolInfoToken.read()};
}

bool ReleaseQuery::queryLatest(const ToolDescriptor& tool, ReleaseInfo& info, const QString& installedVersion,
                               const ReleaseServices& services)
{
    if (queryReleaseService(tool, info, installedVersion, services))
        return true;
    return queryToolInfoService(tool, info, installedVersion, services);
}

bool ReleaseQuery::queryReleaseService(const ToolDescriptor& tool, ReleaseInfo& info, const QString& installedVersion,
                                       const ReleaseServices& services)
{
    if (services.releaseApiBase.isEmpty())
        return false;
    QString base = services.releaseApiBase;
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    const QUrl url(base + QStringLiteral("repos/%1/%2/releases/latest").arg(tool.owner, tool.repository),
                   QUrl::TolerantMode);
    QByteArray body;
    if (!Downloader::getSync(url, body))
        return false;
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return false;
    const QJsonObject release = document.object();
    info.version = release.value(QStringLiteral("tag_name")).toString();
    info.name = release.value(QStringLiteral("name")).toString();
    if (!installedVersion.isEmpty())
        info.isNewer = isNewer(info, installedVersion);
    return findAssetUrls(release, info.windowsUrl, info.macUrl, tool);
}

bool ReleaseQuery::findAssetUrls(const QJsonObject& release, QString& windowsUrl, QString& macUrl,
                                 const ToolDescriptor& tool)
{
    if (!release.contains(QStringLiteral("assets")))
        return false;
    bool windows = false, mac = false;
    for (const QJsonValue& element : release.value(QStringLiteral("assets")).toArray()) {
        const QJsonObject asset = element.toObject();
        const QString name = asset.value(QStringLiteral("name")).toString();
        const QString url = asset.value(QStringLiteral("browser_download_url")).toString();
        if (tool.windowsAssetPattern.match(name).hasMatch()) {
            windowsUrl = url;
            windows = true;
        } else if (tool.macAssetPattern.match(name).hasMatch()) {
            macUrl = url;
            mac = true;
        }
    }
    return windows && mac;
}

bool ReleaseQuery::queryToolInfoService(const ToolDescriptor& tool, ReleaseInfo& info, const QString& installedVersion,
                                        const ReleaseServices& services)
{
    if (services.toolInfoBase.isEmpty())
        return false;
    QString base = services.toolInfoBase;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const FormFields fields{{QStringLiteral("token"), services.toolInfoToken}, {QStringLiteral("project"), tool.projectKey}};
    QJsonObject reply;
    if (!Downloader::postForm(base + QStringLiteral("/tools/github-info-api.php"), fields, reply, nullptr,
                              Downloader::QtThenCurl))
        return false;
    if (reply.value(QStringLiteral("status")).toString() != QLatin1String("success"))
        return false;
    const QJsonObject data = reply.value(QStringLiteral("data")).toObject();
    if (data.isEmpty())
        return false;
    info.name = data.value(QStringLiteral("name")).toString();
    info.version = data.value(QStringLiteral("version")).toString();
    const QJsonObject downloads = data.value(QStringLiteral("downloads")).toObject();
    info.windowsUrl = downloads.value(QStringLiteral("windows")).toString();
    info.macUrl = downloads.value(QStringLiteral("mac")).toString();
    if (!installedVersion.isEmpty())
        info.isNewer = isNewer(info, installedVersion);
    return !info.windowsUrl.isEmpty() && !info.macUrl.isEmpty();
}

bool ReleaseQuery::isNewer(const ReleaseInfo& info, const QString& installedVersion)
{
    static const QRegularExpression pattern(QStringLiteral("(?:v)?(\\d+(?:\\.\\d+)*)"));
    const QRegularExpressionMatch latest = pattern.match(info.version);
    const QRegularExpressionMatch installed = pattern.match(installedVersion);
    if (!latest.hasMatch() || !installed.hasMatch())
        return false;
    return QVersionNumber::compare(QVersionNumber::fromString(latest.captured(1)),
                                   QVersionNumber::fromString(installed.captured(1))) > 0;
}
