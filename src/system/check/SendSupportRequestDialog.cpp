#include "system/check/SendSupportRequestDialog.h"

#include "foundation/StoredSettings.h"
#include "machine/SystemInfoLog.h"
#include "widgets/CursorManager.h"
#include "widgets/Prompter.h"
#include "widgets/TextViewer.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

SupportRequestSender* g_sender = nullptr;
SendSupportRequestDialog::SystemCheckRunner g_systemCheck = nullptr;

const char* const kProduct = "Quorindel";
const char* const kSupportAddress = "support@kelmar-software.example";

// The settings store under the program's own name, whatever the application is called now.
class ProgramSettings
{
public:
    ProgramSettings() : saved(QCoreApplication::applicationName())
    {
        QCoreApplication::setApplicationName(QString::fromLatin1(kProduct));
        settings = std::make_unique<QSettings>();
    }
    ~ProgramSettings()
    {
        settings.reset();
        QCoreApplication::setApplicationName(saved);
    }
    QSettings& operator*() { return *settings; }

private:
    QString saved;
    std::unique_ptr<QSettings> settings;
};

} // namespace

void SendSupportRequestDialog::setSender(SupportRequestSender* sender)
{
    g_sender = sender;
}

void SendSupportRequestDialog::setSystemCheckRunner(SystemCheckRunner runner)
{
    g_systemCheck = runner;
}

SendSupportRequestDialog::SendSupportRequestDialog(QWidget* parent, bool crashReportMode,
                                                   const QString& crashReportFile, const QString& logFile,
                                                   const QString& settingsFile)
    : QDialog(parent), m_crashReportMode(crashReportMode), m_settingsFile(settingsFile), m_logFile(logFile),
      m_crashReportFile(crashReportFile)
{
    setObjectName(QStringLiteral("SendSupportRequestDialog"));
    resize(491, 416);
    setSizeGripEnabled(false);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    textLabel = new QLabel(this);
    textLabel->setObjectName(QStringLiteral("textLabel"));
    textLabel->setWordWrap(false);
    layout->addWidget(textLabel);
    layout->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Fixed));
    auto* grid = new QGridLayout;
    grid->setObjectName(QStringLiteral("gridLayout"));
    auto* nameLabel = new QLabel(tr("Name:"), this);
    nameLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(nameLabel, 0, 0);
    nameEdit = new QLineEdit(this);
    nameEdit->setObjectName(QStringLiteral("nameEdit"));
    nameEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    nameEdit->setMinimumWidth(200);
    grid->addWidget(nameEdit, 0, 1);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Preferred, QSizePolicy::Minimum), 0, 2);
    grid->addWidget(new QLabel(tr("Email:"), this), 1, 0);
    emailEdit = new QLineEdit(this);
    emailEdit->setObjectName(QStringLiteral("emailEdit"));
    grid->addWidget(emailEdit, 1, 1);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Preferred, QSizePolicy::Minimum), 1, 2);
    layout->addLayout(grid);
    layout->addItem(new QSpacerItem(20, 15, QSizePolicy::Minimum, QSizePolicy::Fixed));
    m_msgLabel = new QLabel(tr("Your message (Optional):"), this);
    m_msgLabel->setObjectName(QStringLiteral("m_msgLabel"));
    m_msgLabel->setTextFormat(Qt::PlainText);
    layout->addWidget(m_msgLabel);
    messageEdit = new QPlainTextEdit(this);
    messageEdit->setObjectName(QStringLiteral("messageEdit"));
    messageEdit->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Expanding);
    messageEdit->setMinimumSize(420, 100);
    messageEdit->setTabChangesFocus(true);
    layout->addWidget(messageEdit);
    auto* row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setSpacing(12);
    m_restartAppAfterCrash = new QCheckBox(tr("Restart app"), this);
    m_restartAppAfterCrash->setObjectName(QStringLiteral("m_restartAppAfterCrash"));
    m_restartAppAfterCrash->setToolTip(tr("If checked, the app will be automatically restarted<br/>when this window is closed."));
    m_restartInSafeMode = new QCheckBox(tr("start in safe mode (reset settings)"), this);
    m_restartInSafeMode->setObjectName(QStringLiteral("m_restartInSafeMode"));
    m_restartInSafeMode->setToolTip(tr("Check this option if the app doesn't start anymore.<br/>") + QStringLiteral("<br/>")
                                    + tr("When starting in safe mode, the app will reset most settings to the default "
                                         "values, and it won't try to reload files from the last session."));
    row->addWidget(m_restartAppAfterCrash);
    row->addWidget(m_restartInSafeMode);
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addLayout(row);
    layout->addItem(new QSpacerItem(20, 15, QSizePolicy::Minimum, QSizePolicy::Fixed));
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttonBox);
    setTabOrder(nameEdit, emailEdit);
    setTabOrder(emailEdit, messageEdit);

    setWindowTitle(tr("Send Support Request"));
    textLabel->setText(
        tr("<p>Send a message to <b>Kelmar Software</b> along with your current <a href=\"#settings\">settings</a><br/> "
           "and <a href=\"#logfile\">log file</a> of %1 to provide diagnostic information.<br/>Optionally, you can "
           "first run a <a href=\"#systemCheck\">system check</a> to measure performance.</p><p>Please enter your name "
           "and contact email address, and a description<br/>of your problem, suggestion, or question.</p>"));
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    buttonBox->button(QDialogButtonBox::Ok)->setText(tr("Send"));
    if (m_crashReportMode) {
        setWindowTitle(tr("Send crash report"));
        textLabel->setText(tr("<h3>%1 quit unexpectedly</h3><p>Please send a report to <b>Kelmar Software</b> to "
                              "help us fix this problem.</p>"));
        m_msgLabel->setText(tr("Description:"));
        messageEdit->setPlaceholderText(tr("What were you doing in the app when the crash happened?") + QLatin1Char('\n')
                                        + tr("This is optional, but might help us find the problem faster.")
                                        + QLatin1Char('\n') + tr("Thank you"));
        m_restartAppAfterCrash->setChecked(true);
        buttonBox->button(QDialogButtonBox::Cancel)->hide();
    } else {
        m_restartAppAfterCrash->hide();
        m_restartAppAfterCrash->setChecked(false);
        m_restartInSafeMode->hide();
        m_restartInSafeMode->setChecked(false);
    }
    textLabel->setText(textLabel->text().arg(QString::fromLatin1(kProduct)));
    textLabel->setOpenExternalLinks(false);
    textLabel->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    messageEdit->setFixedHeight(4 * nameEdit->sizeHint().height());
    connect(buttonBox, &QDialogButtonBox::accepted, this, &SendSupportRequestDialog::sendEmail);
    connect(textLabel, &QLabel::linkActivated, this, &SendSupportRequestDialog::onClickTextLink);
    readSettings();
    if (nameEdit->text().isEmpty())
        nameEdit->setFocus();
    else if (emailEdit->text().isEmpty())
        emailEdit->setFocus();
    else
        messageEdit->setFocus();
    adjustSize();
}

SendSupportRequestDialog::~SendSupportRequestDialog() = default;

void SendSupportRequestDialog::sendEmail()
{
    const QString product = QString::fromLatin1(kProduct);
    if (m_logFile.isEmpty() || !QFile::exists(m_logFile)) {
        prompter().warning(this, tr("Error"),
                           tr("The %1 log file could not be found. Please run %2 again and try to reproduce the problem "
                              "that you want to report to support. Then run this tool again.")
                               .arg(product, product));
        return;
    }
    const QString name = nameEdit->text().trimmed();
    const QString email = emailEdit->text().trimmed();
    const QString empty = tr("The %1 field is empty. Please enter your %2.");
    if (name.isEmpty()) {
        prompter().warning(this, tr("Invalid Input"), empty.arg(tr("name"), tr("name")));
        return;
    }
    if (email.isEmpty()) {
        prompter().warning(this, tr("Invalid Input"), empty.arg(tr("email"), tr("email address")));
        return;
    }
    static const QRegularExpression pattern(QStringLiteral("^[A-Z0-9._%+-]+@[A-Z0-9.-]+\\.[A-Z]{2,}$"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (!pattern.match(email).hasMatch()) {
        prompter().warning(this, tr("Invalid Input"),
                           tr("The email address you entered is invalid. Please enter a valid email address."));
        return;
    }
    writeSettings();
    setEnabled(false);
    m_waitCursor.reset();
    m_waitCursor = std::make_unique<WaitCursorGuard>();
    sendRequest(name, email, messageEdit->toPlainText());
}

void SendSupportRequestDialog::sendRequest(const QString& name, const QString& email, const QString& message)
{
    if (!g_sender) {
        // Nothing was sent: the connection is not to blame, only the mail address can help.
        sendError(tr("No support service is configured."), false);
        return;
    }
    const QString failure = g_sender->send(
        {name, email, message, m_settingsFile, m_logFile, m_crashReportFile, m_crashReportMode});
    if (failure.isEmpty())
        sendFinished();
    else
        sendError(failure);
}

void SendSupportRequestDialog::sendFinished()
{
    m_waitCursor.reset();
    prompter().information(this, tr("Success"), tr("Your support request was successfully sent, thank you."));
    accept();
}

void SendSupportRequestDialog::sendError(const QString& errorMsg, bool connectionFault)
{
    setEnabled(true);
    m_waitCursor.reset();
    const QString address = QString::fromLatin1(kSupportAddress);
    const QString advice = connectionFault
                               ? tr("There was an error sending the support request. Please check that you are "
                                    "connected to the internet and try again. If this error persists please email ")
                               : tr("The support request cannot be sent from this program. Please email ");
    prompter().warning(this, tr("Send Error"),
                       advice + QStringLiteral("<a href=\"mailto:%1\">%1</a>").arg(address)
                           + tr(".<br/><br/><i>Error msg (%1).</i>").arg(errorMsg.toHtmlEscaped()));
}

void SendSupportRequestDialog::readSettings()
{
    ProgramSettings settings;
    QString name = StoredSettings::SupportRequestName.read(*settings);
    const QString email = StoredSettings::SupportRequestEmail.read(*settings);
    if (name.isEmpty())
        name = currentUserName();
    nameEdit->setText(name);
    emailEdit->setText(email);
}

void SendSupportRequestDialog::writeSettings()
{
    ProgramSettings settings;
    StoredSettings::SupportRequestName.write(*settings, nameEdit->text().trimmed());
    StoredSettings::SupportRequestEmail.write(*settings, emailEdit->text().trimmed());
}

void SendSupportRequestDialog::onClickTextLink(const QString& link)
{
    if (link == QLatin1String("#settings") || link == QLatin1String("#logfile")) {
        TextViewer viewer(this);
        viewer.loadFile(link == QLatin1String("#settings") ? m_settingsFile : m_logFile);
        prompter().runDialog(viewer);
    } else if (link == QLatin1String("#systemCheck")) {
        const int runs = g_systemCheck ? g_systemCheck(this) : 0;
        if (runs > 0 && !m_systemCheckNoted) {
            if (!messageEdit->toPlainText().isEmpty())
                messageEdit->insertPlainText(QStringLiteral("\n"));
            messageEdit->insertPlainText(tr("system check") + QLatin1Char('\n'));
            m_systemCheckNoted = true;
        }
    }
}

void SendSupportRequestDialog::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    m_painted = true;
}

void SendSupportRequestDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (!m_painted)
        return;
    messageEdit->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    messageEdit->setMinimumSize(0, 0);
}
