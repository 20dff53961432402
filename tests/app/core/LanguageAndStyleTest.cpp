// The language manager, the application style's round slider handle and the Qt message handler.
#include "AppTestSupport.h"

#include "app/core/LanguageManager.h"
#include "app/core/ProxyStyle.h"
#include "foundation/Log.h"

#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QTemporaryDir>

namespace LanguageAndStyleTestDetail {

// A slider whose style option the test can read.
class OpenSlider : public QSlider
{
public:
    using QSlider::QSlider;
    QStyleOptionSlider option() const
    {
        QStyleOptionSlider opt;
        initStyleOption(&opt);
        return opt;
    }
};

} // namespace LanguageAndStyleTestDetail

TEST(LanguageManager, StoredKindsOutsideTheRangeReadAsSystemLanguage)
{
    LanguageManager manager;
    struct Case
    {
        QVariant stored;
        LanguageKind expected;
    } cases[] = {{5, LanguageKind::French},  {9, LanguageKind::Japanese},  {0, LanguageKind::System},
                 {12, LanguageKind::System}, {10, LanguageKind::System},   {-1, LanguageKind::System},
                 {QStringLiteral("German"), LanguageKind::System},         {QVariant(), LanguageKind::System}};
    for (const Case& c : cases) {
        QSettings settings;
        if (c.stored.isValid())
            settings.setValue(QStringLiteral("application/language"), c.stored);
        else
            settings.remove(QStringLiteral("application/language"));
        settings.sync();
        manager.setLanguage(LanguageKind::Korean);
        manager.loadSetting();
        EXPECT_EQ(manager.language(), c.expected) << c.stored.toString().toStdString();
    }
    manager.setLanguage(LanguageKind::German);
    manager.saveSetting();
    EXPECT_EQ(QSettings().value(QStringLiteral("application/language")).toInt(), 2);
    LanguageManager other;
    other.loadSetting();
    EXPECT_EQ(other.language(), LanguageKind::German);
}

TEST(LanguageManager, TheLanguageCommandSwitchesBetweenEnglishAndGermanAndBackAgain)
{
    EXPECT_EQ(LanguageManager::toggledLanguage(LanguageKind::English), LanguageKind::German);
    EXPECT_EQ(LanguageManager::toggledLanguage(LanguageManager::toggledLanguage(LanguageKind::English)),
              LanguageKind::English);
    EXPECT_EQ(LanguageManager::toggledLanguage(LanguageKind::System), LanguageKind::English);
    EXPECT_EQ(LanguageManager::toggledLanguage(LanguageKind::French), LanguageKind::English);
}

TEST(LanguageManager, KindsGiveTheirLocalesCodesAndNames)
{
    LanguageManager manager;
    struct Case
    {
        LanguageKind kind;
        QLocale::Language language;
        const char* code;
        const char* name;
    } cases[] = {
        {LanguageKind::English, QLocale::English, "en", "English"},
        {LanguageKind::German, QLocale::German, "de", "Deutsch (German)"},
        {LanguageKind::Chinese, QLocale::Chinese, "zh_CN", "中文 (Chinese)"},
        {LanguageKind::Portuguese, QLocale::Portuguese, "pt_BR", "Português (Portuguese)"},
        {LanguageKind::Japanese, QLocale::Japanese, "ja", "日本語 (Japanese)"},
    };
    for (const Case& c : cases) {
        manager.setLanguage(c.kind);
        EXPECT_EQ(manager.effectiveLocale().language(), c.language) << c.code;
        EXPECT_EQ(LanguageManager::languageCode(manager.effectiveLocale()), QString::fromLatin1(c.code)) << c.code;
        EXPECT_EQ(manager.displayName(c.kind), QString::fromUtf8(c.name)) << c.code;
        EXPECT_EQ(manager.isGerman(), c.kind == LanguageKind::German);
    }
    EXPECT_TRUE(manager.displayName(LanguageKind(10)).isEmpty());
    EXPECT_TRUE(manager.displayName(LanguageKind(-1)).isEmpty());
    EXPECT_EQ(manager.displayName(LanguageKind::System), QStringLiteral("Use system language"));
    EXPECT_EQ(LanguageManager::localeOfKind(LanguageKind(42)).language(), QLocale::English);
}

TEST(LanguageManager, InstallsOnceUntilTheLanguageChangesOrIsForcedAndTellsAnOpenWindow)
{
    AppTest::FakePrompter prompts;
    QApplication::setActiveWindow(nullptr);
    LanguageManager manager;
    manager.setLanguage(LanguageKind::English);
    EXPECT_TRUE(manager.installTranslators(false));
    EXPECT_EQ(QLocale().language(), QLocale::English);
    EXPECT_FALSE(manager.installTranslators(false));
    EXPECT_TRUE(prompts.shown.empty()) << "no window is active yet";

    QWidget window;
    window.show();
    QApplication::setActiveWindow(&window);
    manager.setLanguage(LanguageKind::German);
    EXPECT_TRUE(manager.installTranslators(false));
    EXPECT_EQ(QLocale().language(), QLocale::German);
    EXPECT_TRUE(manager.installTranslators(true));
    ASSERT_EQ(prompts.shown.size(), 2u);
    EXPECT_EQ(prompts.shown[0].title, QStringLiteral("Quorindel"));
    EXPECT_TRUE(prompts.shown[0].text.contains(QStringLiteral("restart")));
    manager.setLanguage(LanguageKind::English);
    manager.installTranslators(false);
    QLocale::setDefault(QLocale::c());
}

TEST(ApplicationStyle, RoundHandleIsDrawnAndHitWhereTheBaseHandleIsAndStaysInsideNarrowSliders)
{
    std::unique_ptr<ProxyStyle> style(ProxyStyle::createApplicationStyle(nullptr));
    ASSERT_NE(style->baseStyle(), nullptr);
    LanguageAndStyleTestDetail::OpenSlider slider(Qt::Horizontal);
    slider.setStyle(style.get());
    struct Case
    {
        int width;
        int value;
    } cases[] = {{200, 0}, {200, 50}, {200, 99}, {8, 50}};
    for (const Case& c : cases) {
        slider.resize(c.width, 24);
        slider.setValue(c.value);
        const QStyleOptionSlider option = slider.option();
        const QRectF handle = style->handleRect(&option, &slider);
        const QRectF base = QRectF(style->baseStyle()->subControlRect(QStyle::CC_Slider, &option,
                                                                      QStyle::SC_SliderHandle, &slider));
        EXPECT_DOUBLE_EQ(handle.width(), base.height() - 6.5);
        EXPECT_DOUBLE_EQ(handle.height(), handle.width());
        EXPECT_EQ(style->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider),
                  handle.toRect());
        const double half = handle.width() / 2.0;
        double lo = half + 0.5;
        double hi = c.width - half - 0.5;
        if (lo > hi)
            std::swap(lo, hi);
        EXPECT_GE(handle.center().x(), lo - 1e-9) << c.width << " " << c.value;
        EXPECT_LE(handle.center().x(), hi + 1e-9) << c.width << " " << c.value;
        if (c.width >= 200) {
            EXPECT_NEAR(handle.center().x(), base.center().x(), 1e-9);
        }
    }
    EXPECT_EQ(style->handleRect(nullptr, &slider), QRectF());
}

TEST(MessageHandler, QtWarningsLeaveNoTraceAndCriticalMessagesReachTheLog)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("test.log"));
    Logger::instance().open(path.toUtf8().constData(), LogMessage, true);
    const QtMessageHandler previous = qInstallMessageHandler(qtMessageHandler);
    qWarning("a warning that must stay out of the log");
    qDebug("a debug line that must stay out of the log");
    qCritical("a critical message for the log");
    qInstallMessageHandler(previous);
    Logger::instance().flush();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    EXPECT_FALSE(text.contains(QStringLiteral("warning that must stay out")));
    EXPECT_FALSE(text.contains(QStringLiteral("debug line")));
    EXPECT_TRUE(text.contains(QStringLiteral("(Error)   Qt: a critical message for the log"))) << text.toStdString();
    Logger::instance().releaseLock();
}
