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

// Kinds English to Japanese in stored order; the native names are UTF-8.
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

namespace LanguageManagerDetail {

// The row of a kind in kinds, or -1 for the system's language and values outside the list.
int kindRow(LanguageKind kind)
{
    const int value = static_cast<int>(kind);
    return value >= static_cast<int>(LanguageKind::English) && value <= static_cast<int>(LanguageKind::Japanese)
               ? value - static_cast<int>(LanguageKind::English)
               : -1;
}

} // namespace LanguageManagerDetail

QLocale LanguageManager::localeOfKind(LanguageKind kind)
{
    if (const int row = LanguageManagerDetail::kindRow(kind); row >= 0) {
        const auto& k = LanguageManagerDetail::kinds[std::size_t(row)];
        return QLocale(k.language, k.territory);
    }
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

QString LanguageManager::displayName(LanguageKind kind) const
{
    if (kind == LanguageKind::System)
        return tr("Use system language");
    const int row = LanguageManagerDetail::kindRow(kind);
    if (row < 0)
        return QString();
    const auto& k = LanguageManagerDetail::kinds[std::size_t(row)];
    const QString translated = tr(k.source);
    const QString native = QString::fromUtf8(k.native);
    if (translated == native)
        return translated;
    return QStringLiteral("%2 (%1)").arg(translated, native);
}

QLocale LanguageManager::effectiveLocale() const
{
    if (m_language == LanguageKind::System) {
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
    const int kind = StoredSettings::Language.read();
    m_language = kind >= static_cast<int>(LanguageKind::System) && kind <= static_cast<int>(LanguageKind::Japanese)
                     ? static_cast<LanguageKind>(kind)
                     : LanguageKind::System;
}

void LanguageManager::saveSetting() const
{
    StoredSettings::Language.write(static_cast<int>(m_language));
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
