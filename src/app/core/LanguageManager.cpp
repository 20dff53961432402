#include "app/core/LanguageManager.h"

#include "foundation/Log.h"
#include "foundation/ResourceFolder.h"
#include "foundation/StoredSettings.h"
#include "machine/SystemInfoReport.h"
#include "widgets/Prompter.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QWidget>

#include <array>

namespace LanguageManagerDetail {

LanguageManager* liveLanguageManager = nullptr;

struct Kind
{
    const char* source;
    const char* native;
    QLocale::Language language;
    QLocale::Territory territory;
};

// Kinds 1 to 9; the native names are UTF-8.
const std::array<Kind, 9> kinds = {{
    {QT_TRANSLATE_NOOP("LanguageManager", "English"), "English", QLocale::English, QLocale::UnitedStates},
    {QT_TRANSLATE_NOOP("LanguageManager", "German"), "Deutsch", QLocale::German, QLocale::Germany},
    {QT_TRANSLATE_NOOP("LanguageManager", "Polish"), "Polski", QLocale::Polish, QLocale::Poland},
    {QT_TRANSLATE_NOOP("LanguageManager", "Spanish"), "Español", QLocale::Spanish, QLocale::Spain},
    {QT_TRANSLATE_NOOP("LanguageManager", "French"), "Français", QLocale::French, QLocale::France},
    {QT_TRANSLATE_NOOP("LanguageManager", "Chinese"), "中文", QLocale::Chinese, QLocale::China},
    {QT_TRANSLATE_NOOP("LanguageManager", "Korean"), "한국어", QLocale::Korean, QLocale::SouthKorea},
    {QT_TRANSLATE_NOOP("LanguageManager", "Portuguese"), "Português", QLocale::Portuguese, QLocale::Brazil},
    {QT_TRANSLATE_NOOP("LanguageManager", "Japanese"), "日本語", QLocale::Japanese, QLocale::Japan},
}};

} // namespace LanguageManagerDetail

LanguageManager::LanguageManager(QObject* parent) : QObject(parent)
{
    LanguageManagerDetail::liveLanguageManager = this;
}

LanguageManager::~LanguageManager()
{
    if (LanguageManagerDetail::liveLanguageManager == this)
        LanguageManagerDetail::liveLanguageManager = nullptr;
    QCoreApplication::removeTranslator(&m_appTranslator);
    QCoreApplication::removeTranslator(&m_qtTranslator);
}

LanguageManager* LanguageManager::instance()
{
    return LanguageManagerDetail::liveLanguageManager;
}

QList<QLocale::Language> LanguageManager::supportedLanguages()
{
    return {QLocale::English, QLocale::German,     QLocale::Polish,   QLocale::French, QLocale::Spanish,
            QLocale::Chinese, QLocale::Portuguese, QLocale::Japanese, QLocale::Korean};
}

QLocale LanguageManager::localeOfKind(int kind)
{
    if (kind >= 1 && kind <= 9) {
        const auto& k = LanguageManagerDetail::kinds[std::size_t(kind - 1)];
        return QLocale(k.language, k.territory);
    }
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

QString LanguageManager::displayName(int kind) const
{
    if (kind == 0)
        return tr("Use system language");
    if (kind < 1 || kind > 9)
        return QString();
    const auto& k = LanguageManagerDetail::kinds[std::size_t(kind - 1)];
    const QString translated = tr(k.source);
    const QString native = QString::fromUtf8(k.native);
    if (translated == native)
        return translated;
    return QStringLiteral("%2 (%1)").arg(translated, native);
}

QLocale LanguageManager::effectiveLocale() const
{
    if (m_language == 0) {
        const QLocale system = QLocale::system();
        if (supportedLanguages().contains(system.language()))
            return system;
        return QLocale(QLocale::English, QLocale::UnitedStates);
    }
    return localeOfKind(m_language);
}

bool LanguageManager::isGerman() const
{
    return effectiveLocale().language() == QLocale::German;
}

QString LanguageManager::languageCode(const QLocale& locale)
{
    if (locale.language() == QLocale::Chinese)
        return QStringLiteral("zh_CN");
    if (locale.language() == QLocale::Portuguese)
        return QStringLiteral("pt_BR");
    return locale.name().left(2);
}

void LanguageManager::loadSetting()
{
    // A missing or unreadable value reads as 0, the system's language.
    int kind = StoredSettings::Language.read();
    if (kind < 0 || kind > 9)
        kind = 0;
    m_language = kind;
}

void LanguageManager::saveSetting() const
{
    StoredSettings::Language.write(m_language);
}

bool LanguageManager::installTranslators(bool force)
{
    if (m_installed && m_language == m_appliedLanguage && !force)
        return false;
    const QLocale locale = effectiveLocale();
    QLocale::setDefault(locale);
    QCoreApplication::removeTranslator(&m_qtTranslator);
    QCoreApplication::removeTranslator(&m_appTranslator);
    const QString code = languageCode(locale);

    // Qt's own texts ship with Qt; the program's beside the program.
    const QString qtName = QStringLiteral("qt_") + code;
    if (m_qtTranslator.load(resourceFilePath(qtName)) ||
        m_qtTranslator.load(qtName, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&m_qtTranslator);

    if (m_appTranslator.load(resourceFilePath(QStringLiteral("hx_") + code)) &&
        QCoreApplication::installTranslator(&m_appTranslator)) {
        logMessage(QStringLiteral("Installed translation '%1'").arg(QDir::toNativeSeparators(m_appTranslator.filePath())));
        SystemInfoReport::instance().setUiLanguage(code);
    }

    if (QWidget* window = QApplication::activeWindow()) {
        prompter().information(window, QStringLiteral("Quorindel"),
                               tr("You have changed the display language. Please restart the application for all "
                                  "changes to take effect."));
    }
    m_appliedLanguage = m_language;
    m_installed = true;
    return true;
}
