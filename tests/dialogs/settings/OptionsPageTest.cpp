// The settings-page base: change tracking, the apply timer that applies a page once half a second
// after its last tracked change, and the title and language helpers.
#include "fakes/SettingsFixture.h"

#include "dialogs/settings/OptionsPage.h"
#include "dialogs/settings/VideoSettingsPage.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace OptionsPageTestDetail {

class CountingPage : public OptionsPage
{
public:
    explicit CountingPage(int* applies) : OptionsPage(nullptr), applies(applies) {}
    void OnOK() override
    {
        ++*applies;
        clearModified();
    }
    int* applies;
};

TEST(OptionsPage, ChangesCountOnlyWhileTrackingIsOn)
{
    int applies = 0;
    CountingPage page(&applies);
    QSignalSpy modified(&page, &OptionsPage::modified);
    page.SetModified();
    EXPECT_FALSE(page.isModified());
    EXPECT_EQ(modified.count(), 0);
    EXPECT_FALSE(page.applyTimer.isActive());

    page.setChangeTracking(true);
    page.SetModified();
    EXPECT_TRUE(page.isModified());
    EXPECT_EQ(modified.count(), 1);
    EXPECT_TRUE(page.applyTimer.isActive());
    EXPECT_TRUE(page.applyTimer.isSingleShot());
    EXPECT_EQ(page.applyTimer.interval(), 500);
}

// Each change comes 100 ms after the one before: the timer is set back to the full half second
// every time, and its one timeout applies the page.
TEST(OptionsPage, FiveChangesApartApplyOnceHalfASecondAfterTheLast)
{
    int applies = 0;
    CountingPage page(&applies);
    page.setChangeTracking(true);
    for (int change = 0; change < 5; ++change) {
        if (page.applyTimer.isActive())
            page.applyTimer.start(page.applyTimer.remainingTime() - 100); // 100 ms have passed
        page.SetModified();
        EXPECT_GT(page.applyTimer.remainingTime(), 450) << "change " << change;
        EXPECT_EQ(applies, 0);
    }
    SettingsFakes::fire(page.applyTimer);
    EXPECT_EQ(applies, 1);
    EXPECT_FALSE(page.isModified());
    EXPECT_FALSE(page.applyTimer.isActive()) << "one apply, not a second one later";
}

TEST(OptionsPage, APageDestroyedWhileItsTimerRunsIsNotApplied)
{
    int applies = 0;
    auto* page = new CountingPage(&applies);
    page->setChangeTracking(true);
    page->SetModified();
    page->applyTimer.start(0); // the half second is over; the timeout is on its way
    delete page;
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(applies, 0);
}

TEST(OptionsPage, TitleLanguageAndPadding)
{
    for (const QString& text : {QStringLiteral("Analyzer <b>View</b>"), QString()}) {
        QLabel label(text);
        OptionsPage::setTitleLabel(&label);
        EXPECT_EQ(label.text(), QStringLiteral("<html><head/><body><h2>") + text + QStringLiteral("</h2></body></html>"));
    }
    QLabel padded(QStringLiteral("Device:"));
    OptionsPage::padLabel(&padded);
    EXPECT_EQ(padded.text(), QStringLiteral("Device:  "));

    int applies = 0;
    CountingPage page(&applies);
    QSignalSpy language(&page, &OptionsPage::languageChanged);
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(&page, &change);
    QCoreApplication::sendEvent(&page, &change);
    EXPECT_EQ(language.count(), 2);
}

// The video page is a form only: none of its controls is wired to the page.
TEST(OptionsPage, TheVideoPagesControlsMarkNothingModified)
{
    VideoSettingsPage page;
    page.setChangeTracking(true);
    QSignalSpy modified(&page, &OptionsPage::modified);
    const QList<QAbstractButton*> buttons = page.findChildren<QAbstractButton*>();
    ASSERT_EQ(buttons.size(), 5);
    for (QAbstractButton* button : buttons)
        button->click();
    EXPECT_EQ(modified.count(), 0);
    EXPECT_FALSE(page.isModified());
    EXPECT_FALSE(page.applyTimer.isActive());
}

} // namespace OptionsPageTestDetail
