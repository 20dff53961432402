#pragma once
// The user-interface language: the user's choice among ten kinds, the locale that follows from
// it and the two translators (Qt's own texts, the program's texts) installed into the
// application. The choice lives in the settings store under "application/language". One
// instance per process, made by the application object. GUI thread.

#include "options/LanguageKind.h"

#include <QList>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QTranslator>

class LanguageManager : public QObject
{
    Q_OBJECT

public:
    explicit LanguageManager(QObject* parent = nullptr);
    ~LanguageManager() override;

    // The live instance, or null.
    static LanguageManager* instance();

    LanguageKind language() const { return m_language; }
    // Stores the kind only; installTranslators and saveSetting do the rest.
    void setLanguage(LanguageKind kind) { m_language = kind; }

    // System: "Use system language"; English to Japanese: native name, with the translated name in
    // parentheses when the two differ; any other value: empty.
    QString displayName(LanguageKind kind) const;
    QLocale effectiveLocale() const;
    bool isGerman() const;
    static QList<QLocale::Language> supportedLanguages();
    // The locale of a kind English to Japanese; English (United States) for any other value.
    static QLocale localeOfKind(LanguageKind kind);
    // The code of the translation files of a locale ("de", "zh_CN", "pt_BR").
    static QString languageCode(const QLocale& locale);

    // The kind the language command switches to: German from English, English from any other.
    static LanguageKind toggledLanguage(LanguageKind current)
    {
        return current == LanguageKind::English ? LanguageKind::German : LanguageKind::English;
    }

    // A stored kind outside 0 to 9 (or none) reads as 0.
    void loadSetting();
    void saveSetting() const;

    // True when the translators were (re)installed, false when the language is unchanged and
    // force is off. With an active window the user is told that a restart is needed.
    bool installTranslators(bool force);

    // Where the translators were loaded from; empty when not loaded.
    QString qtTranslationFile() const { return m_qtTranslator.filePath(); }
    QString appTranslationFile() const { return m_appTranslator.filePath(); }

private:
    QTranslator m_qtTranslator;
    QTranslator m_appTranslator;
    LanguageKind m_language = LanguageKind::System;
    LanguageKind m_appliedLanguage = LanguageKind::System;
    bool m_installed = false;
};
