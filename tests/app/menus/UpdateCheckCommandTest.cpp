// Help > Check for Updates through the main window against a local update service: the answer
// that the running build is the latest, a newer build offered with its install button disabled
// (the stored build and time written first), and a missing service said to the user.
#include "../core/AppTestSupport.h"
#include "../../net/NetTestSupport.h"

#include "net/ui/NewVersionDialog.h"
#include "net/ui/SoftwareUpdateDialog.h"
#include "options/CommandIds.h"

#include <QAction>
#include <QDateTime>
#include <QPointer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSettings>

namespace UpdateCheckCommandTestDetail {

class UpdateCheckFixture : public AppTest::WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        window->connectActions();
        ASSERT_TRUE(site.isValid());
        QSettings settings;
        for (const char* key : {"UpdateServiceAddress", "lastUpdateCheck", "lastCheckedBuild"})
            settings.remove(QString::fromLatin1(key));
    }
    void TearDown() override
    {
        QSettings settings;
        for (const char* key : {"UpdateServiceAddress", "lastUpdateCheck", "lastCheckedBuild"})
            settings.remove(QString::fromLatin1(key));
        WindowFixture::TearDown();
    }

    QAction* checkCommand() { return window->actionById(commandIndexOf(L"ID_HELP_CHECKFORNEWVERSION")); }

    // A local service that answers this build number.
    void serve(int build)
    {
        QFile answer(site.filePath(QStringLiteral("update.json")));
        ASSERT_TRUE(answer.open(QIODevice::WriteOnly));
        answer.write(QStringLiteral(R"({"latestVersion": {"buildNumber": %1, "version": "5.10.1", "buildTime": 1767225600}})")
                         .arg(build)
                         .toUtf8());
        answer.close();
        nettest::trustTestCa();
        server = std::make_unique<nettest::LocalServer>(nettest::LocalServer::Trusted, site.path());
        ASSERT_TRUE(server->isRunning());
        QSettings().setValue(QStringLiteral("UpdateServiceAddress"), server->url(QStringLiteral("/update.json")));
    }

    static bool waitUntil(const std::function<bool()>& done)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }

    // Runs the command; the checking window is shown and left to the reply handler until it
    // changes its text or closes. Each window met is recorded.
    void runCheck()
    {
        prompts.answerDialog = [this](QDialog& dialog) {
            if (auto* checking = qobject_cast<NewVersionDialog*>(&dialog)) {
                checking->show();
                const QString waiting = checking->m_status->text();
                QPointer<NewVersionDialog> guard(checking);
                waitUntil([&] { return !guard || !guard->isVisible() || guard->m_status->text() != waiting; });
                if (guard) {
                    statusShown = guard->m_status->text();
                    buttonShown = guard->cancelButton->text();
                }
            } else if (auto* offer = qobject_cast<SoftwareUpdateDialog*>(&dialog)) {
                installEnabled = offer->installButton()->isEnabled();
                offerText = offer->textLabel()->text();
            }
            return int(QDialog::Rejected);
        };
        checkCommand()->trigger();
    }

    QTemporaryDir site;
    std::unique_ptr<nettest::LocalServer> server;
    QString statusShown, buttonShown, offerText;
    bool installEnabled = true;
};

} // namespace UpdateCheckCommandTestDetail

using UpdateCheckCommand = UpdateCheckCommandTestDetail::UpdateCheckFixture;

TEST_F(UpdateCheckCommand, TheRunningBuildIsReportedAsTheLatestAndTheWindowStays)
{
    window->updateActions();
    ASSERT_TRUE(checkCommand()->isEnabled());
    serve(8802);
    runCheck();
    EXPECT_EQ(statusShown, QStringLiteral("You already have the latest version (5.10.0.8802)."));
    EXPECT_EQ(buttonShown, QStringLiteral("Ok"));
    EXPECT_TRUE(offerText.isEmpty());
    EXPECT_NE(window->newVersionDialog(), nullptr);
    EXPECT_EQ(QSettings().value(QStringLiteral("lastCheckedBuild")).toInt(), 8802);
}

TEST_F(UpdateCheckCommand, ANewerBuildIsOfferedWithoutAnInstallButton)
{
    serve(8803);
    // A manual check offers the build even when it was offered yesterday.
    QSettings().setValue(QStringLiteral("lastCheckedBuild"), 8803);
    QSettings().setValue(QStringLiteral("lastUpdateCheck"), QDateTime::currentDateTime().addDays(-1));
    runCheck();
    EXPECT_TRUE(offerText.contains(QStringLiteral("Quorindel 5.10.1"))) << offerText.toStdString();
    EXPECT_FALSE(installEnabled);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window->newVersionDialog(), nullptr);
    EXPECT_EQ(QSettings().value(QStringLiteral("lastCheckedBuild")).toInt(), 8803);
    EXPECT_GE(QSettings().value(QStringLiteral("lastUpdateCheck")).toDateTime().secsTo(QDateTime::currentDateTime()), 0);
    EXPECT_LT(QSettings().value(QStringLiteral("lastUpdateCheck")).toDateTime().secsTo(QDateTime::currentDateTime()), 60);
}

TEST_F(UpdateCheckCommand, TheAutomaticCheckOffersASeenBuildOnlyAfterThirtyDays)
{
    serve(8803);
    struct Case
    {
        int daysAgo;
        bool offered;
    };
    for (const Case c : {Case{29, false}, Case{30, true}}) {
        QSettings().setValue(QStringLiteral("lastCheckedBuild"), 8803);
        QSettings().setValue(QStringLiteral("lastUpdateCheck"), QDateTime::currentDateTime().addDays(-c.daysAgo));
        const size_t before = prompts.shown.size();
        window->startUpdateCheck(false);
        ASSERT_TRUE(waitUntil([&] {
            return QSettings().value(QStringLiteral("lastUpdateCheck")).toDateTime().daysTo(QDateTime::currentDateTime()) == 0;
        })) << c.daysAgo;
        QCoreApplication::processEvents();
        const bool offered = prompts.shown.size() > before && prompts.shown.back().title == QStringLiteral("SoftwareUpdateDialog");
        EXPECT_EQ(offered, c.offered) << c.daysAgo;
    }
}

TEST_F(UpdateCheckCommand, AMissingServiceIsSaidToTheUser)
{
    runCheck();
    EXPECT_TRUE(statusShown.contains(QStringLiteral("No update service is configured"))) << statusShown.toStdString();
    EXPECT_EQ(buttonShown, QStringLiteral("Ok"));
    EXPECT_FALSE(window->newVersionDialog()->m_downloadLink->isHidden());
}
