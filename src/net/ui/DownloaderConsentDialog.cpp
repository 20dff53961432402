#include "net/ui/DownloaderConsentDialog.h"

#include "foundation/ScreenScale.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

InstallYTDownloadDialog::InstallYTDownloadDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("InstallYTDownloadDialog"));
    setWindowTitle(tr("Enable video downloader"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(692, 555);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    m_textBrowser = new QTextBrowser(this);
    m_textBrowser->setObjectName(QStringLiteral("m_textBrowser"));
    m_textBrowser->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_textBrowser->setOpenExternalLinks(true);
    m_checkbox = new QCheckBox(tr("I understand and agree to these terms."), this);
    m_checkbox->setObjectName(QStringLiteral("m_checkbox"));
    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(m_textBrowser);
    layout->addWidget(m_checkbox);
    layout->addWidget(m_buttonBox);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    m_textBrowser->setMarkdown(disclaimerText());
    setMinimumSize(ScreenScale::instance().scaleXRounded(600), ScreenScale::instance().scaleYRounded(400));

    QPushButton* ok = m_buttonBox->button(QDialogButtonBox::Ok);
    ok->setEnabled(false);
    connect(m_checkbox, &QCheckBox::clicked, ok, &QWidget::setEnabled);
}

QString InstallYTDownloadDialog::disclaimerText()
{
    const QString project = QStringLiteral("[github.com/yt-dlp/yt-dlp](https://github.com/yt-dlp/yt-dlp#readme)");
    const QString sites = QStringLiteral("(https://github.com/yt-dlp/yt-dlp/blob/master/supportedsites.md)");
    const QString body =
        tr("When you open web links for media content, %3 will run **YT-DLP**, an external "
           "command-line program from %1, installed from your system's packages. This tool enables downloading audio and video files from [supported sites]%2.\n\n"
           "Kelmar Software is not affiliated with the YT-DLP project and makes no claims or guarantees about its "
           "availability, functionality, security or safety.\n\n"
           "**For your protection**, YT-DLP runs in a sandboxed environment with restricted access to your system.\n\n"
           "**By proceeding, you acknowledge and agree that:**\n\n"
           "- You use YT-DLP at your own risk, including risks of damage to your computer, loss of data or security "
           "breaches.\n"
           "- Some video sites may forbid downloading in their terms of service. Checking and complying with such "
           "terms and with the laws that apply to you is your responsibility.\n"
           "- Kelmar Software is not liable for any damages arising from the use of YT-DLP or of downloaded content.\n")
            .arg(project, sites, QStringLiteral("Quorindel"));
    return QStringLiteral("<h1 align=\"center\">%1</h1>\n\n%2").arg(tr("Disclaimer"), body);
}
