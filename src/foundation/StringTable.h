#pragma once
// Texts that the engine and the settings model hand to the user, fetched by a numeric id from
// one process-wide table so that code without a Qt object of its own still produces translated
// text. StringTableQt fills the table through Qt's translation system (context "StringTableQt")
// and owns the translator of user-content names. Filled and replaced on the GUI thread; reads
// take no lock.
//
// Templates are printf-style. A translation whose conversion specifiers take other arguments
// than the source text's is not used (the source text is, and the mismatch is logged once), and
// "%n" is never honoured, so a broken translation cannot read or write through the argument list.

#include "foundation/UserContentTranslator.h"

#include <QList>
#include <QObject>
#include <QString>

#include <cstdarg>
#include <set>
#include <string>
#include <type_traits>

class StringTable
{
public:
    // The current table; null before the StringTableQt exists and after it is destroyed.
    static StringTable* instance();

    virtual QString text(unsigned id) = 0;
    virtual QString& text(unsigned id, QString& out) = 0;
    virtual void text(unsigned id, std::wstring& out) = 0;

    // Entry id as a printf template for QString::vasprintf ("%s" takes UTF-8 text).
    template <typename... Args>
    void format(unsigned id, QString& out, Args... args)
    {
        static_assert((std::is_trivially_copyable_v<Args> && ...), "printf arguments must be plain values");
        formatQStringArgs(id, &out, args...);
    }
    // Entry id as a wide printf template ("%s" takes a wide string); no length limit.
    template <typename... Args>
    void format(unsigned id, std::wstring& out, Args... args)
    {
        static_assert((std::is_trivially_copyable_v<Args> && ...), "printf arguments must be plain values");
        formatWStringArgs(id, &out, args...);
    }

    virtual void vformat(unsigned id, QString& out, va_list args) = 0;
    virtual void vformat(unsigned id, std::wstring& out, va_list args) = 0;

    virtual std::wstring translateUserContent(const std::wstring& name) = 0;
    virtual void loadStrings() = 0;

protected:
    StringTable() = default;
    ~StringTable() = default;
    static void setInstance(StringTable* table);

private:
    void formatQStringArgs(unsigned id, QString* out, ...);
    void formatWStringArgs(unsigned id, std::wstring* out, ...);
};

// text(id) of the current table; empty while there is none.
QString uiString(unsigned id);

class StringTableQt : public QObject, public StringTable
{
public:
    static constexpr unsigned kCount = 228;

    StringTableQt();
    ~StringTableQt() override;

    QString text(unsigned id) override;
    QString& text(unsigned id, QString& out) override;
    void text(unsigned id, std::wstring& out) override;
    void vformat(unsigned id, QString& out, va_list args) override;
    void vformat(unsigned id, std::wstring& out, va_list args) override;
    std::wstring translateUserContent(const std::wstring& name) override;
    void loadStrings() override;

    // The English source text of an id (empty outside 0 to 227).
    static const char* sourceText(unsigned id);
    // Ids whose translation was refused for taking other arguments than the source text.
    const std::set<unsigned>& refusedTranslations() const { return refused; }
    const UserContentTranslator& userContentTranslator() const { return translator; }

private:
    QList<QString> texts;
    UserContentTranslator translator;
    std::set<unsigned> refused;
    std::set<unsigned> mismatchLogged;
};

// The arguments a printf template consumes, one entry per conversion ("d", "ld", "f", "s", "*",
// ...); flags, widths and precisions that take no argument are left out. "%n" gives "n".
std::string printfArgumentSignature(const QString& format);
