#include "net/ui/NewVersionDialog.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

void Ui::NewVersionDialog::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("NewVersionDialog"));
    dialog->resize(334, 136);
    auto* verticalLayout = new QVBoxLayout(dialog);
    auto* grid = new QGridLayout();
    grid->setVerticalSpacing(15);
    m_status = new QLabel(dialog);
    m_status->setObjectName(QStringLiteral("m_status"));
    m_status->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_status->setWordWrap(true);
    grid->addWidget(m_status, 0, 0);
    m_downloadLink = new QLabel(dialog);
    m_downloadLink->setObjectName(QStringLiteral("m_downloadLink"));
    m_downloadLink->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_downloadLink->setWordWrap(false);
    m_downloadLink->setOpenExternalLinks(true);
    grid->addWidget(m_downloadLink, 1, 0);
    auto* horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->addItem(new QSpacerItem(88, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    cancelButton = new QPushButton(dialog);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    horizontalLayout->addWidget(cancelButton);
    horizontalLayout->addItem(new QSpacerItem(108, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    grid->addLayout(horizontalLayout, 2, 0);
    verticalLayout->addLayout(grid);
    retranslateUi(dialog);
    QMetaObject::connectSlotsByName(dialog);
}

void Ui::NewVersionDialog::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QCoreApplication::translate("NewVersionDialog", "Check for new version"));
    m_status->setText(
        QCoreApplication::translate("NewVersionDialog", "Checking if a new version is available,<br/>please wait..."));
    m_downloadLink->setText(
        QCoreApplication::translate("NewVersionDialog", "Visit %1 to download the new version.")
            .arg(::NewVersionDialog::makerSiteLink()));
    cancelButton->setText(QCoreApplication::translate("NewVersionDialog", "Cancel"));
}

NewVersionDialog::NewVersionDialog(QWidget* parent, const QString& fullVersion)
    : QDialog(parent), m_fullVersion(fullVersion)
{
    setupUi(this);
    m_downloadLink->hide();
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

QString NewVersionDialog::makerSiteAddress()
{
    return QStringLiteral("https://") + makerSiteName();
}

QString NewVersionDialog::makerSiteName()
{
    const QString domain = QCoreApplication::organizationDomain();
    return domain.isEmpty() ? QStringLiteral("kelmarsoftware.com") : domain;
}

QString NewVersionDialog::makerSiteLink()
{
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(makerSiteAddress().toHtmlEscaped(), makerSiteName().toHtmlEscaped());
}

void NewVersionDialog::showCheckResult(int result)
{
    if (!isVisible())
        return;
    switch (result) {
    case UpToDate:
        m_status->setText(tr("You already have the latest version (%1).").arg(m_fullVersion));
        cancelButton->setText(tr("Ok"));
        break;
    case CheckFailed:
        m_downloadLink->setText(tr("Visit %1 to check for new version manually.").arg(makerSiteLink()));
        m_downloadLink->show();
        m_status->setText(
            tr("There was a problem while checking for a new version.\nCheck your internet connection and try again."));
        break;
    case NotConfigured:
        // Only the update service's address is missing: nothing to retry from here.
        m_status->setText(tr("No update service is configured, so the program cannot check for a new version."));
        m_downloadLink->setText(tr("Visit %1 to check for new version manually.").arg(makerSiteLink()));
        m_downloadLink->show();
        cancelButton->setText(tr("Ok"));
        break;
    default:
        break;
    }
}

void NewVersionDialog::on_cancelButton_clicked()
{
    reject();
}
