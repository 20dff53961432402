// The support request dialog: its checks, what it remembers, the system-check note and the two
// modes.

#include "system/check/SendSupportRequestDialog.h"

#include "../net/NetTestSupport.h"
#include "net/SupportRequestUpload.h"
#include "machine/SystemInfoLog.h"
#include "widgets/Prompter.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

namespace SendSupportRequestDialogTestDetail {

// The kind records which of the prompter's methods was called.
struct Box {
    QString kind, title, text;
};

// Takes the place of the real message boxes, which would wait for a user, and records them in the
// order they were asked for. It registers itself when built, so the dialog's prompts reach it
// without being handed a pointer.
class BoxPrompter : public Prompter
{
public:
    BoxPrompter() { setPrompter(this); }
    // The registration holds a bare pointer to this object, so it has to be cleared before the
    // object goes.
    ~BoxPrompter() override { setPrompter(nullptr); }
    QString getSaveFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    void information(QWidget*, const QString& title, const QString& text) override { boxes.push_back({"information", title, text}); }
    void warning(QWidget*, const QString& title, const QString& text) override { boxes.push_back({"warning", title, text}); }
    void critical(QWidget*, const QString& title, const QString& text) override { boxes.push_back({"critical", title, text}); }
    bool question(QWidget*, const QString&, const QString&) override { return false; }
    QStringList getOpenFileNames(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString getSaveFileNameWithFilter(QWidget*, const QString&, const QString&, const QString&, QString*) override
    {
        return {};
    }
    // The dialog is never run: its object name is noted and the caller is told that it was
    // dismissed, so no event loop blocks the test.
    int runDialog(QDialog& dialog) override
    {
        dialogs << dialog.objectName();
        return QDialog::Rejected;
    }
    std::vector<Box> boxes;
    QStringList dialogs;
};

// Takes requests without any network. The answer is the error text that the dialog gets back, and
// an empty one, the default, means success.
class RecordingSender : public SupportRequestSender
{
public:
    QString send(const Request& request) override
    {
        requests.push_back(request);
        return answer;
    }
    std::vector<Request> requests;
    QString answer;
};

class SupportDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The dialog refuses to send without its log file, so each test starts with one. The file
        // is closed when this function returns, before the dialog can read it.
        QFile log(logFile());
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));
        log.write("log");
        // Nothing remembered from an earlier test: the dialog keeps its values under the
        // program's name.
        const QString name = QCoreApplication::applicationName();
        // A default QSettings takes its location from the application name at the moment it is
        // built. The name is therefore switched before the removal and put back after it.
        QCoreApplication::setApplicationName(QStringLiteral("Quorindel"));
        QSettings().remove(QStringLiteral("SendSupportRequest"));
        QCoreApplication::setApplicationName(name);
    }
    void TearDown() override
    {
        // The sender and the runner are set for the whole class and outlast a test, while the
        // senders are locals of the tests. Clearing them keeps a later test from reaching one that
        // no longer exists.
        SendSupportRequestDialog::setSender(nullptr);
        SendSupportRequestDialog::setSystemCheckRunner(nullptr);
    }
    QString logFile() const { return dir.filePath(QStringLiteral("Quorindel.log")); }
    // The crash report's path is passed only in crash mode. Neither it nor the settings file is
    // created here, so a test that needs the content has to write the file itself.
    std::unique_ptr<SendSupportRequestDialog> make(bool crash = false)
    {
        return std::make_unique<SendSupportRequestDialog>(nullptr, crash, crash ? dir.filePath(QStringLiteral("dump.7z")) : QString(),
                                                          logFile(), dir.filePath(QStringLiteral("UserSettings.hx")));
    }
    // Clicks the real button, so the dialog's own checks run. A click is handled before the call
    // returns, which lets the tests look at the boxes on the next line.
    void send(SendSupportRequestDialog& d) { d.buttonBox->button(QDialogButtonBox::Ok)->click(); }

    QTemporaryDir dir;
    BoxPrompter prompts;
};

TEST_F(SupportDialog, EveryFieldIsCheckedBeforeAnythingIsSent)
{
    struct Case {
        const char* name;
        const char* email;
        const char* expected; // the box's text, or null when the input passes
    };
    // Blanks and tabs alone count as empty. An address needs a single @ and a dotted domain whose
    // last part is longer than one letter: "example" and "example.o" fail, "EXAMPLE.ORG" passes.
    // The last case adds blanks around valid input, which must be accepted.
    const Case cases[] = {
        {"  ", "me@example.org", "The name field is empty. Please enter your name."},
        {"Ann", " \t ", "The email field is empty. Please enter your email address."},
        {"Ann", "me@example", "The email address you entered is invalid. Please enter a valid email address."},
        {"Ann", "me@example.o", "The email address you entered is invalid. Please enter a valid email address."},
        {"Ann", "me@@example.org", "The email address you entered is invalid. Please enter a valid email address."},
        {" Ann ", "  ME@EXAMPLE.ORG ", nullptr},
    };
    RecordingSender sender;
    SendSupportRequestDialog::setSender(&sender);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.email);
        // Cleared for each case, so that the count below proves that one attempt shows exactly one
        // box.
        prompts.boxes.clear();
        auto d = make();
        d->nameEdit->setText(QString::fromLatin1(c.name));
        d->emailEdit->setText(QString::fromLatin1(c.email));
        send(*d);
        ASSERT_EQ(prompts.boxes.size(), 1u);
        if (c.expected) {
            EXPECT_EQ(prompts.boxes[0].title, QStringLiteral("Invalid Input"));
            EXPECT_EQ(prompts.boxes[0].text, QString::fromLatin1(c.expected));
            // After a refusal the dialog has to be usable again, so that the user can correct the
            // field.
            EXPECT_TRUE(d->isEnabled());
            EXPECT_EQ(d->nameEdit->text(), QString::fromLatin1(c.name)); // kept as typed
        } else {
            EXPECT_EQ(prompts.boxes[0].title, QStringLiteral("Success"));
            EXPECT_EQ(d->result(), QDialog::Accepted);
        }
    }
    // One sender serves the whole table, so a single request shows that the five refused cases
    // never reached it.
    ASSERT_EQ(sender.requests.size(), 1u);
    EXPECT_EQ(sender.requests[0].name, QStringLiteral("Ann"));
    // The blanks around the address are removed, but its case is kept.
    EXPECT_EQ(sender.requests[0].email, QStringLiteral("ME@EXAMPLE.ORG"));
    EXPECT_EQ(sender.requests[0].logFile, logFile());
    EXPECT_TRUE(sender.requests[0].crashReportFile.isEmpty());

    // Stored without the blanks; the next dialog starts in the message.
    auto next = make();
    EXPECT_EQ(next->nameEdit->text(), QStringLiteral("Ann"));
    EXPECT_EQ(next->emailEdit->text(), QStringLiteral("ME@EXAMPLE.ORG"));
    // The focus widget is known even though the dialog was never shown. With name and address
    // filled in, only the message is left to write.
    EXPECT_EQ(next->focusWidget(), next->messageEdit);

    // Without its log file nothing is sent, whatever the fields hold.
    QFile::remove(logFile());
    prompts.boxes.clear();
    send(*next);
    ASSERT_EQ(prompts.boxes.size(), 1u);
    EXPECT_EQ(prompts.boxes[0].title, QStringLiteral("Error"));
    EXPECT_TRUE(prompts.boxes[0].text.startsWith(QStringLiteral("The Quorindel log file could not be found. Please run Quorindel again")));
    // Still the one request from the table: the missing log file stopped this attempt before the
    // sender was called.
    EXPECT_EQ(sender.requests.size(), 1u);
}

TEST_F(SupportDialog, AFailedSendKeepsTheFieldsAndWithoutAServiceSaysSo)
{
    auto d = make();
    // With nothing stored, the name is filled in from the system's user and the focus goes to the
    // first field that is still empty, the address.
    EXPECT_EQ(d->nameEdit->text(), currentUserName()); // nothing stored yet
    EXPECT_EQ(d->focusWidget(), d->emailEdit);
    d->emailEdit->setText(QStringLiteral("me@example.org"));
    d->messageEdit->setPlainText(QStringLiteral("It hums."));
    send(*d);
    // No sender is set at this point, so the dialog itself supplies the error text and goes
    // through the same failure box as a real sender's error.
    ASSERT_EQ(prompts.boxes.size(), 1u);
    EXPECT_EQ(prompts.boxes[0].title, QStringLiteral("Send Error"));
    EXPECT_TRUE(prompts.boxes[0].text.contains(QStringLiteral("<i>Error msg (No support service is configured.).</i>")));
    EXPECT_FALSE(prompts.boxes[0].text.contains(QStringLiteral("internet"))) << "no connection was tried";
    EXPECT_TRUE(d->isEnabled());
    EXPECT_EQ(d->messageEdit->toPlainText(), QStringLiteral("It hums."));

    RecordingSender sender;
    // Any answer that is not empty counts as a failure. The angle brackets check that it is
    // escaped: the box shows rich text and would otherwise take "<oops>" for a tag.
    sender.answer = QStringLiteral("HTTP 500 <oops>");
    SendSupportRequestDialog::setSender(&sender);
    send(*d);
    // The boxes are not cleared between the attempts, so the second attempt's box has index 1.
    ASSERT_EQ(prompts.boxes.size(), 2u);
    EXPECT_TRUE(prompts.boxes[1].text.contains(QStringLiteral("Error msg (HTTP 500 &lt;oops&gt;)")));
    EXPECT_TRUE(prompts.boxes[1].text.contains(QStringLiteral("connected to the internet")));
    sender.answer.clear();
    send(*d); // and again, now successfully
    EXPECT_EQ(prompts.boxes.back().title, QStringLiteral("Success"));
    // Three attempts but two requests, since the first was made before this sender was set.
    EXPECT_EQ(sender.requests.size(), 2u);
}

TEST_F(SupportDialog, TheSystemCheckIsNotedOnceAndOnlyAfterARun)
{
    // Being static, the variable can be read by a lambda that captures nothing, and the test can
    // change the runner's result between clicks.
    static int runs = 0;
    SendSupportRequestDialog::setSystemCheckRunner([](QWidget*) { return runs; });
    auto d = make();
    d->messageEdit->setPlainText(QStringLiteral("Dropouts"));
    // Raises the label's signal directly, as a click on the link would, without having to find the
    // link on the screen.
    QMetaObject::invokeMethod(d->textLabel, "linkActivated", Q_ARG(QString, QStringLiteral("#systemCheck")));
    EXPECT_EQ(d->messageEdit->toPlainText(), QStringLiteral("Dropouts")); // closed without a run
    runs = 1;
    // Setting the text leaves the cursor at the start. It is moved to the end, where it would
    // stand after typing.
    d->messageEdit->moveCursor(QTextCursor::End);
    QMetaObject::invokeMethod(d->textLabel, "linkActivated", Q_ARG(QString, QStringLiteral("#systemCheck")));
    QMetaObject::invokeMethod(d->textLabel, "linkActivated", Q_ARG(QString, QStringLiteral("#systemCheck")));
    // Two activations after a run leave one note, on a line of its own with a line break after it.
    EXPECT_EQ(d->messageEdit->toPlainText(), QStringLiteral("Dropouts\nsystem check\n"));
    QMetaObject::invokeMethod(d->textLabel, "linkActivated", Q_ARG(QString, QStringLiteral("#logfile")));
    QMetaObject::invokeMethod(d->textLabel, "linkActivated", Q_ARG(QString, QStringLiteral("#elsewhere")));
    // The count covers all five link activations in this test: together they opened one dialog
    // through the prompter. The system check does not add to it, because the runner set above
    // answers in its place.
    EXPECT_EQ(prompts.dialogs.size(), 1);
}

TEST_F(SupportDialog, CrashModeOffersARestartAndNoCancel)
{
    auto crash = make(true);
    EXPECT_EQ(crash->windowTitle(), QStringLiteral("Send crash report"));
    EXPECT_TRUE(crash->textLabel->text().startsWith(QStringLiteral("<h3>Quorindel quit unexpectedly</h3>")));
    // The dialog is never shown, so plain visibility would be false for every child. Asking
    // relative to the dialog tells whether the button would appear once it is.
    EXPECT_FALSE(crash->buttonBox->button(QDialogButtonBox::Cancel)->isVisibleTo(crash.get()));
    EXPECT_TRUE(crash->m_restartAppAfterCrash->isChecked());
    EXPECT_TRUE(crash->m_restartInSafeMode->isVisibleTo(crash.get()));
    // The safe mode is offered but left off, while the plain restart above is already chosen.
    EXPECT_FALSE(crash->m_restartInSafeMode->isChecked());
    EXPECT_EQ(crash->buttonBox->button(QDialogButtonBox::Ok)->text(), QStringLiteral("Send"));

    auto support = make(false);
    EXPECT_EQ(support->windowTitle(), QStringLiteral("Send Support Request"));
    EXPECT_TRUE(support->textLabel->text().contains(QStringLiteral("log file</a> of Quorindel")));
    // The restart boxes exist in both modes and are merely hidden here, so they can be asked about
    // without a null check.
    EXPECT_FALSE(support->m_restartAppAfterCrash->isVisibleTo(support.get()));
    EXPECT_FALSE(support->m_restartInSafeMode->isVisibleTo(support.get()));
}

TEST_F(SupportDialog, TheRealUploadSendsTheCrashReportAndShowsTheServersRefusal)
{
    // The test authority has to be trusted before the first connection, or the upload to the local
    // server would fail on its certificate.
    nettest::trustTestCa();
    ASSERT_TRUE(nettest::testCertificates().valid);
    QTemporaryDir root;
    // The server works in a folder of its own, where it leaves the record of what it received that
    // is read back below.
    nettest::LocalServer server(nettest::LocalServer::Trusted, root.path());
    ASSERT_TRUE(server.isRunning());
    QFile dump(dir.filePath(QStringLiteral("dump.7z")));
    ASSERT_TRUE(dump.open(QIODevice::WriteOnly));
    dump.write("packed dump");
    // Closed by hand because the object lives until the end of the test: unwritten bytes could
    // otherwise be missing when the upload reads the file.
    dump.close();

    SupportRequestUpload upload({server.url(QString()), QString()}, QStringLiteral("5.10.0.8802"));
    SendSupportRequestDialog::setSender(&upload);
    auto crash = make(true);
    crash->nameEdit->setText(QStringLiteral(" Ann "));
    crash->emailEdit->setText(QStringLiteral("ann@example.org"));
    crash->messageEdit->setPlainText(QStringLiteral("Clicked Record."));
    // The click returns only once the upload is over, so the box and the dialog's result can be
    // checked at once.
    send(*crash);
    ASSERT_EQ(prompts.boxes.size(), 1u);
    EXPECT_EQ(prompts.boxes[0].title, QStringLiteral("Success"));
    EXPECT_EQ(crash->result(), QDialog::Accepted);

    QFile record(root.filePath(QStringLiteral("received.json")));
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    // Each part becomes "name=body" so that the whole request can be compared as one list. The
    // order counts as well, and a part too many or too few fails the comparison.
    QStringList received;
    for (const QJsonValue& part : QJsonDocument::fromJson(record.readAll()).object().value(QStringLiteral("parts")).toArray())
        received << part.toObject().value(QStringLiteral("name")).toString() + QLatin1Char('=')
                        + part.toObject().value(QStringLiteral("body")).toString();
    // No settings file exists in this folder, so none is attached; no password is configured.
    EXPECT_EQ(received, QStringList({"crashreport=packed dump", "logfile=log", "message=Clicked Record.", "name=Ann",
                                     "password=", "product=Quorindel [Linux]", "sender=ann@example.org", "type=crash",
                                     "version=5.10.0.8802"}));

    // The service refuses: the error box names the refusal and everything typed stays.
    SupportRequestUpload refused({server.url(QStringLiteral("/status/500")), QString()}, QStringLiteral("5.10.0.8802"));
    // Replaces the first upload for the dialogs that follow. Both uploads are locals and stay
    // alive until the test ends.
    SendSupportRequestDialog::setSender(&refused);
    auto support = make(false);
    // Only the message is typed here. The name and address were stored by the successful send
    // above and are filled in again, so the input passes the checks and the attempt reaches the
    // server.
    support->messageEdit->setPlainText(QStringLiteral("It hums."));
    send(*support);
    ASSERT_EQ(prompts.boxes.size(), 2u);
    EXPECT_EQ(prompts.boxes[1].title, QStringLiteral("Send Error"));
    // The reason comes from the server's reply, unlike the dialog's own text when no service is
    // configured.
    EXPECT_TRUE(prompts.boxes[1].text.contains(QStringLiteral("server replied: Internal Server Error).</i>")))
        << prompts.boxes[1].text.toStdString();
    EXPECT_TRUE(support->isEnabled());
    // The name was typed with blanks around it in the crash dialog; what returns is the stored,
    // trimmed form.
    EXPECT_EQ(support->nameEdit->text(), QStringLiteral("Ann"));
    EXPECT_EQ(support->messageEdit->toPlainText(), QStringLiteral("It hums."));
}

} // namespace SendSupportRequestDialogTestDetail
