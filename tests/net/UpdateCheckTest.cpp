// The update check: the offer rule, the checker against local HTTPS services (an answer, a
// failing service, none configured), the checking window's states and the offer window, whose
// install button stays disabled.
#include "NetTestSupport.h"
#include "net/UpdateChecker.h"
#include "net/ui/NewVersionDialog.h"
#include "net/ui/SoftwareUpdateDialog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct OfferCase
{
    const char* what;
    int lastChecked;
    int latest;
    int daysSinceLastCheck;  // -1: no valid previous check
    bool forced;
    bool offered;
};

TEST(UpdateOfferRule, OffersANewBuildOnceAndAgainOnlyAfterThirtyDays)
{
    const int running = 8802;
    const OfferCase cases[] = {
        {"first offer of a newer build", 8802, 8803, 0, false, true},
        {"same build, 29 days later", 8803, 8803, 29, false, false},
        {"same build, 30 days later", 8803, 8803, 30, false, true},
        {"same build, the next day", 8803, 8803, 1, false, false},
        {"an even newer build the next day", 8803, 8804, 1, false, true},
        {"the running build", 8802, 8802, 400, false, false},
        {"an older build", 8700, 8801, 400, false, false},
        {"a forced offer of the running build", 8802, 8802, 0, true, true},
        {"no valid previous check", 8803, 8803, -1, false, true},
    };
    const QDateTime now(QDate(2026, 3, 10), QTime(9, 30));
    for (const OfferCase& c : cases) {
        // Calendar days: a check late in the evening 30 days before counts as 30 days.
        const QDateTime last =
            c.daysSinceLastCheck < 0 ? QDateTime() : QDateTime(now.date().addDays(-c.daysSinceLastCheck), QTime(23, 59));
        EXPECT_EQ(shouldOfferUpdate(running, c.lastChecked, c.latest, last, now, c.forced), c.offered) << c.what;
    }
}

class UpdateService : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { nettest::trustTestCa(); }
    void SetUp() override
    {
        ASSERT_TRUE(site.isValid());
        QFile answer(site.filePath(QStringLiteral("update.json")));
        ASSERT_TRUE(answer.open(QIODevice::WriteOnly));
        answer.write(R"({"latestVersion": {"buildNumber": 8803, "version": "5.10.1", "buildTime": 1767225600,
                        "filename": "setup.exe", "directURL": "https://127.0.0.1/setup.exe", "fileHash": "ab"}})");
        answer.close();
        // A well-formed answer, but far longer than any update answer.
        QFile longAnswer(site.filePath(QStringLiteral("long.json")));
        ASSERT_TRUE(longAnswer.open(QIODevice::WriteOnly));
        longAnswer.write(R"({"latestVersion": {"buildNumber": 8803}, "pad": ")" + QByteArray(3 * 1024 * 1024, 'x') + "\"}");
        longAnswer.close();
        server = std::make_unique<nettest::LocalServer>(nettest::LocalServer::Trusted, site.path());
        ASSERT_TRUE(server->isRunning());
        plain = std::make_unique<nettest::LocalServer>(nettest::LocalServer::Plain, site.path());
        ASSERT_TRUE(plain->isRunning());
    }
    void TearDown() override { QSettings().remove(QStringLiteral("UpdateServiceAddress")); }

    static bool waitFor(QSignalSpy& a, QSignalSpy& b, QSignalSpy& c)
    {
        QElapsedTimer timer;
        timer.start();
        while (a.isEmpty() && b.isEmpty() && c.isEmpty() && timer.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return !(a.isEmpty() && b.isEmpty() && c.isEmpty());
    }

    QTemporaryDir site;
    std::unique_ptr<nettest::LocalServer> server, plain;
};

TEST_F(UpdateService, TheAnswerIsKeptAndFailuresOrAMissingServiceAreReported)
{
    struct Case
    {
        const char* what;
        QString address;
        int expected;  // 0 finished, 1 network error, 2 not configured
    };
    const Case cases[] = {
        {"an answering service", server->url(QStringLiteral("/update.json")), 0},
        {"a service that fails", server->url(QStringLiteral("/status/500")), 1},
        {"an answer that is not JSON", server->url(QStringLiteral("/empty")), 1},
        {"an answer longer than 1 MiB", server->url(QStringLiteral("/long.json")), 1},
        {"a plain-http service", plain->url(QStringLiteral("/update.json")), 1},
        {"no service configured", QString(), 2},
    };
    for (const Case& c : cases) {
        QSettings().setValue(QStringLiteral("UpdateServiceAddress"), c.address);
        UpdateChecker checker;
        QSignalSpy finished(&checker, &UpdateChecker::updateCheckFinished);
        QSignalSpy failed(&checker, &UpdateChecker::networkError);
        QSignalSpy unconfigured(&checker, &UpdateChecker::notConfigured);
        checker.checkForUpdates(true, 8802, QStringLiteral("5.10.0"));
        EXPECT_TRUE(checker.isManual());
        ASSERT_TRUE(waitFor(finished, failed, unconfigured)) << c.what;
        EXPECT_EQ(finished.size(), c.expected == 0 ? 1 : 0) << c.what;
        EXPECT_EQ(failed.size(), c.expected == 1 ? 1 : 0) << c.what;
        EXPECT_EQ(unconfigured.size(), c.expected == 2 ? 1 : 0) << c.what;
        if (c.expected == 0) {
            const QJsonObject latest = checker.reply().value(QStringLiteral("latestVersion")).toObject();
            EXPECT_EQ(latest.value(QStringLiteral("buildNumber")).toInt(), 8803);
            EXPECT_EQ(latest.value(QStringLiteral("version")).toString(), QStringLiteral("5.10.1"));
        }
    }
}

TEST_F(UpdateService, ACheckerDestroyedWhileWaitingTellsNobody)
{
    QSettings().setValue(QStringLiteral("UpdateServiceAddress"), server->url(QStringLiteral("/stall")));
    QObject listener;
    int heard = 0;
    {
        UpdateChecker checker;
        for (auto signal : {&UpdateChecker::updateCheckFinished, &UpdateChecker::networkError})
            QObject::connect(&checker, signal, &listener, [&heard] { ++heard; });
        checker.checkForUpdates(false, 8802, QStringLiteral("5.10.0"));
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(heard, 0);
}

TEST(NewVersionWindow, ShowsTheOutcomeOnlyWhileVisible)
{
    NewVersionDialog dialog(nullptr, QStringLiteral("5.10.0.8802"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Check for new version"));
    const QString waiting = dialog.m_status->text();
    EXPECT_EQ(waiting, QStringLiteral("Checking if a new version is available,<br/>please wait..."));
    // Not shown yet: nothing changes.
    dialog.showCheckResult(NewVersionDialog::UpToDate);
    EXPECT_EQ(dialog.m_status->text(), waiting);

    dialog.show();
    EXPECT_FALSE(dialog.m_downloadLink->isVisible());
    EXPECT_EQ(dialog.cancelButton->text(), QStringLiteral("Cancel"));
    dialog.showCheckResult(7);
    EXPECT_EQ(dialog.m_status->text(), waiting);
    dialog.showCheckResult(NewVersionDialog::UpToDate);
    EXPECT_EQ(dialog.m_status->text(), QStringLiteral("You already have the latest version (5.10.0.8802)."));
    EXPECT_EQ(dialog.cancelButton->text(), QStringLiteral("Ok"));
    EXPECT_FALSE(dialog.m_downloadLink->isVisible());
}

TEST(NewVersionWindow, AFailedOrUnconfiguredCheckShowsTheLinkBelowTheMessage)
{
    for (int result : {int(NewVersionDialog::CheckFailed), int(NewVersionDialog::NotConfigured)}) {
        NewVersionDialog dialog(nullptr, QStringLiteral("5.10.0.8802"));
        dialog.show();
        dialog.showCheckResult(result);
        EXPECT_TRUE(dialog.m_downloadLink->isVisible()) << result;
        EXPECT_TRUE(dialog.m_downloadLink->text().startsWith(QStringLiteral("Visit <a href=\""))) << result;
        EXPECT_TRUE(dialog.m_downloadLink->text().endsWith(QStringLiteral(" to check for new version manually.")));
        EXPECT_GT(dialog.m_downloadLink->geometry().top(), dialog.m_status->geometry().top());
        if (result == NewVersionDialog::CheckFailed)
            EXPECT_EQ(dialog.m_status->text(), QStringLiteral("There was a problem while checking for a new "
                                                              "version.\nCheck your internet connection and try again."));
        else
            EXPECT_TRUE(dialog.m_status->text().contains(QStringLiteral("No update service is configured")));
        // Pressing the button closes the window as rejected.
        dialog.cancelButton->click();
        EXPECT_EQ(dialog.result(), int(QDialog::Rejected));
        EXPECT_FALSE(dialog.isVisible());
    }
}

TEST(SoftwareUpdateWindow, DescribesTheReleaseAndKeepsInstallingDisabled)
{
    const QVariantMap latest{{QStringLiteral("buildNumber"), 8803},
                             {QStringLiteral("version"), QStringLiteral("5.10.1 <i>beta</i>")},
                             {QStringLiteral("buildTime"), 1767225600}};
    const QVariantMap reply{{QStringLiteral("latestVersion"), latest}};
    SoftwareUpdateDialog dialog(nullptr, reply, QStringLiteral("5.10.0"), QDate(2025, 10, 31));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Software Update"));
    const QLocale locale = QLocale::system();
    const QString expected =
        QStringLiteral("<b>Quorindel 5.10.1 &lt;i&gt;beta&lt;/i&gt;</b> (from %1) is now available for download.<br/>"
                       "You are running Version 5.10.0 (from %2).")
            .arg(locale.toString(QDateTime::fromSecsSinceEpoch(1767225600).date(), QLocale::ShortFormat),
                 locale.toString(QDate(2025, 10, 31), QLocale::ShortFormat));
    EXPECT_EQ(dialog.textLabel()->text(), expected);
    EXPECT_FALSE(dialog.installButton()->isEnabled());
    EXPECT_TRUE(dialog.requirementLabel()->text().endsWith(
        QStringLiteral("An automatic update is therefore not available on this machine.")));
    // A disabled button cannot be pressed; "Remind me later" rejects without the install choice.
    dialog.show();
    dialog.installButton()->click();
    EXPECT_TRUE(dialog.isVisible());
    dialog.remindButton()->click();
    EXPECT_EQ(dialog.result(), int(QDialog::Rejected));
    EXPECT_FALSE(dialog.installChosen());
}

} // namespace
