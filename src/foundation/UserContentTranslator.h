#pragma once
// Translations of the names of factory content (profiles, presets, categories, voice ranges,
// vowel sets) that come with the default settings document, in translation context
// "UserContentTranslator". Names the user gave to his own content are never translated: the
// user's settings are read while userSettingsOverlay is set. Owned by StringTableQt and refilled
// with every StringTable::loadStrings; GUI thread, no lock.

#include <QObject>
#include <QString>

#include <map>
#include <string>

class UserContentTranslator : public QObject
{
public:
    UserContentTranslator() = default;

    // Sets the translation of name; nothing happens when translation equals name.
    void addTranslation(const QString& name, const QString& translation);
    // Adds the current language's translation of every factory name.
    void fill();
    void clear() { translations.clear(); }

    // The translation of name (exact, case-sensitive match of the whole text), else name.
    std::wstring translate(const std::wstring& name) const;

    // Only names whose translation differs from the name.
    const std::map<std::wstring, std::wstring>& entries() const { return translations; }

    // The factory names, in the order they are added.
    static const char* const* factoryNames(int& count);

private:
    std::map<std::wstring, std::wstring> translations;
};
