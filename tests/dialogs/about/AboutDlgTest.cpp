#include "dialogs/about/AboutDlg.h"
#include "widgets/AutoscrollTextBrowser.h"

#include <QFile>
#include <QPixmap>

#include <gtest/gtest.h>

namespace {

struct DebugFlag
{
    explicit DebugFlag(bool on) : saved(CAboutDlg::debugCrash) { CAboutDlg::debugCrash = on; }
    ~DebugFlag() { CAboutDlg::debugCrash = saved; }
    bool saved;
};

TEST(AboutBox, TheCreditsPageHasItsMarkersFilledAndNoDebugLinksWithoutTheFlag)
{
    DebugFlag off(false);
    CAboutDlg dialog;
    QFile page(QStringLiteral(":/res/credits-en.html"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString raw = QString::fromUtf8(page.readAll());
    ASSERT_TRUE(raw.contains(QLatin1String("<p>Debug:")));
    const QString filled = dialog.fillCreditsPage(raw);
    for (const char* marker : {"APP_NAME", "POINTVER", "BUILD_DATE", "FONT_SIZE", "\"Helvetica Neue\","})
        EXPECT_FALSE(filled.contains(QLatin1String(marker))) << marker;
    EXPECT_TRUE(filled.contains(QLatin1String("<title>Quorindel</title>")));
    EXPECT_TRUE(filled.contains(QLatin1String("8.0pt")));
    EXPECT_FALSE(filled.contains(QLatin1String("Debug:")));
    EXPECT_FALSE(dialog.textArea()->toPlainText().contains(QLatin1String("Debug:")));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("About Quorindel"));

    // Only the debug paragraph goes: one directly after it stays whole.
    const QString sample = QStringLiteral("<p>A</p><p>Debug: <a href=\"#crash\">c</a></p><p>After</p>");
    EXPECT_EQ(dialog.fillCreditsPage(sample), QStringLiteral("<p>A</p><p>After</p>"));
}

TEST(AboutBox, TheFlagKeepsTheCrashLinks)
{
    DebugFlag on(true);
    CAboutDlg dialog;
    EXPECT_TRUE(dialog.textArea()->toPlainText().contains(QLatin1String("Debug:")));
    EXPECT_TRUE(dialog.textArea()->toHtml().contains(QLatin1String("#freeze")));
}

TEST(AboutBox, TheTextAreaSitsInTheMiddleOfThePicture)
{
    DebugFlag off(false);
    CAboutDlg dialog;
    QPixmap picture(QStringLiteral(":/res/qmw-pro-dlg@2x.jpg"));
    ASSERT_FALSE(picture.isNull());
    const int w = picture.width() / 2, h = picture.height() / 2;  // scale 1.0 in the offscreen tests
    EXPECT_EQ(dialog.size(), QSize(w, h));
    const QRect area = dialog.textArea()->geometry();
    EXPECT_EQ(area.width(), int(w * 0.93));
    EXPECT_EQ(area.height(), int(h * 0.64));
    EXPECT_EQ(area.x(), (w - area.width()) / 2);
    EXPECT_EQ(area.y(), int(((h - area.height()) / 2) * 1.12));
}

} // namespace
