/*
 * Fills a dialog from the update service's reply and closes it with the user's answer. The
 * constructor stacks a heading, the offer, a notice about this machine and two buttons; offerText,
 * a static function, turns the reply into the offer without needing a dialog. Both button handlers
 * end the dialog, and only the install handler leaves a mark in m_installChosen for the caller to
 * read afterwards.
 */
#include "net/ui/SoftwareUpdateDialog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QSysInfo>
#include <QVBoxLayout>

#include <map>

SoftwareUpdateDialog::SoftwareUpdateDialog(QWidget* parent, const QVariantMap& reply, const QString& runningVersion,
                                           const QDate& runningBuildDate)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("SoftwareUpdateDialog"));
    setWindowTitle(tr("Software Update"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setMinimumWidth(460);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("<h2>%1</h2>").arg(tr("New Version available").toHtmlEscaped()), this);
    title->setObjectName(QStringLiteral("m_pageTitle"));
    layout->addWidget(title);
    m_text = new QLabel(offerText(QStringLiteral("Quorindel"), reply, runningVersion, runningBuildDate), this);
    m_text->setObjectName(QStringLiteral("m_text"));
    m_text->setWordWrap(true);
    // The format is set outright rather than left to the label's detection, because the offer
    // contains bold and line-break tags. This relies on offerText having escaped each inserted
    // value.
    m_text->setTextFormat(Qt::RichText);
    layout->addWidget(m_text);
    // The releases are built and installed for another system; there is no installer to run here.
    m_requirement = new QLabel(tr("No installer of the new version is available for '%1'.<br/>An automatic update is "
                                  "therefore not available on this machine.")
                                   .arg(QSysInfo::prettyProductName().toHtmlEscaped()),
                               this);
    m_requirement->setObjectName(QStringLiteral("m_requirement"));
    m_requirement->setTextFormat(Qt::RichText);
    m_requirement->setWordWrap(true);
    layout->addWidget(m_requirement);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    m_install = new QPushButton(tr("Install update"), this);
    m_install->setObjectName(QStringLiteral("m_installButton"));
    m_install->setEnabled(false);
    m_remind = new QPushButton(tr("Remind me later"), this);
    m_remind->setObjectName(QStringLiteral("m_remindButton"));
    // Return picks the button that rejects, so closing the dialog by keyboard never counts as a
    // choice to install.
    m_remind->setDefault(true);
    buttons->addWidget(m_install);
    buttons->addWidget(m_remind);
    layout->addLayout(buttons);
    // The flag is set before accept(), so it is already true for code that runs on the accepted
    // signal or after exec() returns.
    connect(m_install, &QPushButton::clicked, this, [this] {
        m_installChosen = true;
        accept();
    });
    connect(m_remind, &QPushButton::clicked, this, &QDialog::reject);
}

// A reply without "latestVersion" gives an empty map rather than an error: the version is then
// blank and the build time 0.
QString SoftwareUpdateDialog::offerText(const QString& productName, const QVariantMap& reply,
                                        const QString& runningVersion, const QDate& runningBuildDate)
{
    const QVariantMap latest = reply.value(QStringLiteral("latestVersion")).toMap();
    const QLocale locale = QLocale::system();
    // The seconds are converted to local time before the date is taken, so the day shown depends
    // on the time zone. For example, 86400 is 2 January 1970 in UTC but still 1 January five hours
    // west of it.
    const QDate newDate =
        QDateTime::fromSecsSinceEpoch(latest.value(QStringLiteral("buildTime")).toLongLong()).date();
    QString text = tr("<b>APP_NAME_NEW</b> (from NEW_BUILD_DATE) is now available for download.<br/>You are running "
                      "Version VERSION_OLD (from CURRENT_BUILD_DATE).");
    // One pass, so that a value (the version comes from the network) is never read as a
    // place-holder; values are shown as text, never as markup.
    const std::map<QString, QString> values{
        {QStringLiteral("APP_NAME_NEW"),
         QStringLiteral("%1 %2").arg(productName, latest.value(QStringLiteral("version")).toString())},
        {QStringLiteral("NEW_BUILD_DATE"), locale.toString(newDate, QLocale::ShortFormat)},
        {QStringLiteral("CURRENT_BUILD_DATE"), locale.toString(runningBuildDate, QLocale::ShortFormat)},
        {QStringLiteral("VERSION_OLD"), runningVersion}};
    // The alternatives must match the keys of the map above exactly, since values.at() throws for
    // a key it lacks. A translation may reorder, repeat or omit the place-holders.
    static const QRegularExpression placeHolder(QStringLiteral("APP_NAME_NEW|NEW_BUILD_DATE|CURRENT_BUILD_DATE|VERSION_OLD"));
    QString filled;
    qsizetype done = 0;
    // Each round copies the text since the last match, then the escaped value. In the English text
    // the first match spans positions 3 to 15, so the opening bold tag is copied, the name
    // follows, and done becomes 15.
    for (auto it = placeHolder.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        filled += text.mid(done, match.capturedStart() - done);
        filled += values.at(match.captured()).toHtmlEscaped();
        done = match.capturedEnd();
    }
    // Adds the text behind the last match; without any match done is still 0 and the whole text is
    // taken.
    filled += text.mid(done);
    text = filled;
    return text;
}
