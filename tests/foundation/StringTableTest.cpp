// The UI string table and the user-content translator, with and without an installed translation.
#include "foundation/StringTable.h"
#include "foundation/UserContentTranslator.h"
#include "foundation/XmlWriter.h"

#include <QCoreApplication>
#include <QTranslator>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

namespace
{
// A translation held in memory: (context, source) -> translation.
class MapTranslator : public QTranslator
{
public:
    void add(const char* context, const char* source, const QString& translation)
    {
        entries[{context, source}] = translation;
    }
    QString translate(const char* context, const char* sourceText, const char* = nullptr, int = -1) const override
    {
        const auto it = entries.find({context ? context : "", sourceText ? sourceText : ""});
        return it == entries.end() ? QString() : it->second;
    }
    bool isEmpty() const override { return false; }

private:
    std::map<std::pair<std::string, std::string>, QString> entries;
};

// Installs a translator for one test.
class InstalledTranslator
{
public:
    explicit InstalledTranslator(MapTranslator& t) : translator(t) { QCoreApplication::installTranslator(&translator); }
    ~InstalledTranslator() { QCoreApplication::removeTranslator(&translator); }

private:
    MapTranslator& translator;
};

class OverlayFlag
{
public:
    OverlayFlag() { userSettingsOverlay = true; }
    ~OverlayFlag() { userSettingsOverlay = false; }
};
} // namespace

TEST(StringTable, EnglishTextsWithoutATranslation)
{
    ASSERT_EQ(StringTable::instance(), nullptr);
    StringTableQt table;
    ASSERT_EQ(StringTable::instance(), &table);
    for (unsigned id = 0; id < StringTableQt::kCount; ++id)
        EXPECT_EQ(table.text(id), QString::fromUtf8(StringTableQt::sourceText(id))) << id;
    EXPECT_EQ(uiString(52), QStringLiteral("Error"));
    EXPECT_EQ(table.text(142), QString::fromUtf8("Solf\xC3\xA8ge - do re mi fa sol la si"));
    EXPECT_EQ(table.text(139), QStringLiteral("Helmholtz   (C2-C,c-c5, Concert A = a1)"));
    EXPECT_EQ(table.text(215), QStringLiteral("Please change the channel display to \"L:Audio R:EGG\" or \"L:EGG R:Audio\" to view EGG content."));
    EXPECT_TRUE(table.text(53).contains(QLatin1Char('\n')));
    EXPECT_TRUE(table.text(StringTableQt::kCount).isEmpty());
    EXPECT_TRUE(table.refusedTranslations().empty());
    EXPECT_TRUE(table.userContentTranslator().entries().empty());

    QString out;
    EXPECT_EQ(&table.text(227, out), &out);
    EXPECT_EQ(out, QStringLiteral("Vibrato Shimmer"));
    std::wstring wide;
    table.text(142, wide);
    EXPECT_EQ(wide, L"Solf\u00E8ge - do re mi fa sol la si");
}

TEST(StringTable, FormatInBothForms)
{
    ScopedCLocale cLocale;
    StringTableQt table;
    QString q;
    std::wstring w;
    table.format(2, q, 3);
    table.format(2, w, 3);
    EXPECT_EQ(q, QStringLiteral("3 channels"));
    EXPECT_EQ(w, L"3 channels");

    // "%s" takes UTF-8 in the Qt form and a wide string in the wide form.
    table.format(6, q, 1.5, "GB", "2 Stunden f\xC3\xBCr");
    table.format(6, w, 1.5, L"GB", L"2 Stunden f\u00FCr");
    EXPECT_EQ(q, QString::fromUtf8("1.5 GB remaining (2 Stunden f\xC3\xBCr)"));
    EXPECT_EQ(w, L"1.5 GB remaining (2 Stunden f\u00FCr)");

    table.format(70, w, L"C4", L"G4", 261, 392, L"log");
    EXPECT_EQ(w, L"C4-G4 / 261-392 Hz; log");
    StringTable* base = StringTable::instance();
    base->format(107, q, 1.25);
    EXPECT_EQ(q, QStringLiteral("<strong>Length:</strong> 1.250s"));
}

TEST(StringTable, DestroyingTheTableClearsTheInstance)
{
    {
        StringTableQt table;
        EXPECT_EQ(StringTable::instance(), &table);
    }
    EXPECT_EQ(StringTable::instance(), nullptr);
}

TEST(StringTable, PrintfArgumentSignatures)
{
    const struct
    {
        const char* format;
        const char* signature;
    } cases[] = {
        {"plain text", ""},
        {"100%% sure", ""},
        {"%i channels", "i "},
        {"%.1f %s remaining (%s)", "f s s "},
        {"%.3f and %5.2f", "f f "},
        {"%d of %u in %x", "i i i "},
        {"%ld %lld %hs", "il ill sh "},
        {"%*d", "* i "},
        {"%.*s", "* s "},
        {"%2$s %1$s", "2$s 1$s "},
        {"count%n", "n "},
        {"The target file '%1' could not be created.", ""},  // Qt placeholders take no printf argument
        {"Display %1", ""},
        {"%p %c %C %S %Lf", "p c cl sS fL "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(printfArgumentSignature(QString::fromUtf8(c.format)), c.signature) << c.format;
}

TEST(StringTable, TranslationsThatTakeOtherArgumentsAreRefused)
{
    MapTranslator translator;
    translator.add("StringTableQt", "Mono", QStringLiteral("Einkanal"));
    translator.add("StringTableQt", "%i channels", QStringLiteral("%s Kan\u00E4le"));
    translator.add("StringTableQt", "%.1f %s remaining (%s)", QStringLiteral("noch %.2f %s (%s)"));
    translator.add("StringTableQt", "take %d", QStringLiteral("Aufnahme %d%n"));
    translator.add("StringTableQt", "Delete %s - %s", QStringLiteral("L\u00F6schen %s"));
    translator.add("StringTableQt", "Sound %d", QStringLiteral("Klang %d %s"));
    translator.add("StringTableQt", "Display %1", QStringLiteral("%1 anzeigen"));
    InstalledTranslator installed(translator);

    ScopedCLocale cLocale;
    StringTableQt table;
    EXPECT_EQ(table.text(0), QStringLiteral("Einkanal"));
    EXPECT_EQ(table.text(6), QStringLiteral("noch %.2f %s (%s)"));
    EXPECT_EQ(table.text(119), QStringLiteral("%1 anzeigen"));
    EXPECT_EQ(table.refusedTranslations(), (std::set<unsigned>{2, 16, 24, 33}));
    EXPECT_EQ(table.text(2), QStringLiteral("%i channels"));
    EXPECT_EQ(table.text(24), QStringLiteral("take %d"));

    // The refused entries format safely with the arguments the source text takes.
    std::wstring w;
    table.format(2, w, 4);
    EXPECT_EQ(w, L"4 channels");
    QString q;
    table.format(16, q, "0:01", "0:02");
    EXPECT_EQ(q, QStringLiteral("Delete 0:01 - 0:02"));
    table.format(6, w, 1.5, L"GB", L"2 Std.");
    EXPECT_EQ(w, L"noch 1.50 GB (2 Std.)");

    // Reloading after the translation is gone restores the English texts.
    QCoreApplication::removeTranslator(&translator);
    table.loadStrings();
    EXPECT_EQ(table.text(0), QStringLiteral("Mono"));
    EXPECT_TRUE(table.refusedTranslations().empty());
}

TEST(UserContentTranslator, TranslatesFactoryNamesExactly)
{
    MapTranslator translator;
    translator.add("UserContentTranslator", "Standard", QStringLiteral("Normal"));
    translator.add("UserContentTranslator", "Soprano", QStringLiteral("Sopran"));
    translator.add("UserContentTranslator", "Alto", QStringLiteral("Alto"));  // same text: no entry
    translator.add("UserContentTranslator", "Singer's Formant", QStringLiteral("S\u00E4ngerformant"));
    InstalledTranslator installed(translator);

    StringTableQt table;
    const auto& entries = table.userContentTranslator().entries();
    EXPECT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries.count(L"Alto"), 0u);
    EXPECT_EQ(table.translateUserContent(L"Standard"), L"Normal");
    EXPECT_EQ(table.translateUserContent(L"Singer's Formant"), L"S\u00E4ngerformant");
    EXPECT_EQ(table.translateUserContent(L"standard"), L"standard");
    EXPECT_EQ(table.translateUserContent(L"Standard "), L"Standard ");
    EXPECT_EQ(table.translateUserContent(L"My own profile"), L"My own profile");
    {
        OverlayFlag overlay;
        EXPECT_EQ(table.translateUserContent(L"Standard"), L"Standard");
    }
    EXPECT_EQ(StringTable::instance()->translateUserContent(L"Soprano"), L"Sopran");
}

TEST(UserContentTranslator, AddTranslationKeepsOnlyDifferences)
{
    UserContentTranslator translator;
    translator.addTranslation(QStringLiteral("Bass"), QStringLiteral("Bass"));
    EXPECT_TRUE(translator.entries().empty());
    translator.addTranslation(QStringLiteral("Tenor"), QStringLiteral("T\u00E9nor"));
    translator.addTranslation(QStringLiteral("Tenor"), QStringLiteral("Tenore"));
    ASSERT_EQ(translator.entries().size(), 1u);
    EXPECT_EQ(translator.translate(L"Tenor"), L"Tenore");
    translator.clear();
    EXPECT_EQ(translator.translate(L"Tenor"), L"Tenor");

    int count = 0;
    const char* const* names = UserContentTranslator::factoryNames(count);
    EXPECT_EQ(count, 189);
    std::set<std::string> unique(names, names + count);
    EXPECT_EQ(unique.size(), static_cast<std::size_t>(count));
    EXPECT_EQ(unique.count("Singer's Formant"), 1u);
    EXPECT_EQ(unique.count("us - male"), 1u);
}
