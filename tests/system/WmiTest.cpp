// The management-table rows: typed accessors, the list reader, and the operating-system class
// answered from os-release.
#include "FakeMachine.h"

#include "foundation/Log.h"
#include "machine/Wmi.h"

#include <gtest/gtest.h>

namespace WmiTestDetail {

// Builds the one table most of these tests read. Row 0 holds a value for each reader and edge
// case, and only row 2 is written after it, so setValue() has to grow the table past a row nobody
// filled.
Wmi::Rows sampleRows()
{
    Wmi::Rows rows;
    Wmi::setValue(rows, 0, L"Caption", L"Debian GNU/Linux 12");
    // The leading zero makes this octal, so it reads as 8 and not 10.
    Wmi::setValue(rows, 0, L"Octal", L"010");
    Wmi::setValue(rows, 0, L"Hex", L"0x1A");
    Wmi::setValue(rows, 0, L"Trailing", L"12abc");
    Wmi::setValue(rows, 0, L"Empty", L"");
    Wmi::setValue(rows, 0, L"Null", L"NULL");
    Wmi::setValue(rows, 0, L"Negative", L"-5");
    // Beyond the 32-bit maximum of 2147483647, so getInt() has to clamp it.
    Wmi::setValue(rows, 0, L"Huge", L"99999999999");
    // 2 to the power of 34, which only the 64-bit reader can hold.
    Wmi::setValue(rows, 0, L"Memory", L"17179869184");
    Wmi::setValue(rows, 0, L"Primary", L"TRUE");
    Wmi::setValue(rows, 0, L"Debug", L"0");
    Wmi::setValue(rows, 0, L"Status", L"OK");
    // Two elements, the second with an escaped quote, a comma and a bracket inside its quotes.
    Wmi::setValue(rows, 0, L"Languages", L"[\"en-US\",\"say \\\"hi\\\", [there]\"]");
    Wmi::setValue(rows, 0, L"NoLanguages", L"[]");
    Wmi::setValue(rows, 0, L"Plain", L"[1,2,3]");
    // Neither the quote nor the bracket is closed, so the list reader must refuse it.
    Wmi::setValue(rows, 0, L"Broken", L"[\"open");
    Wmi::setValue(rows, 2, L"Name", L"third");
    return rows;
}

} // namespace WmiTestDetail

TEST(Wmi, PropertyNamesMatchInAnyLetterCaseAndMissingOnesLeaveTheDestination)
{
    const Wmi::Rows rows = WmiTestDetail::sampleRows();
    for (const char* name : {"Caption", "caption", "CAPTION"}) {
        std::string caption;
        EXPECT_TRUE(Wmi::getString(rows, 0, name, caption)) << name;
        EXPECT_EQ(caption, "Debian GNU/Linux 12") << name;
    }
    // An object of its own lands at its position, the one between stays empty.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows[1].empty());
    // Both variables start with values no row contains, so an untouched destination can be told
    // from one that was cleared.
    std::string text = "kept";
    std::int32_t number = 77;
    EXPECT_FALSE(Wmi::getString(rows, 0, "Missing", text));
    // The table has three rows, so row 3 is one past the end. Row 1 in the next check exists but
    // has no properties; both count as a missing value.
    EXPECT_FALSE(Wmi::getString(rows, 3, "Caption", text));
    EXPECT_FALSE(Wmi::getInt(rows, 1, "Octal", number));
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(number, 77);
}

TEST(Wmi, NumberReadersTakeTheBaseFromThePrefixAndStoreTheLeadingNumber)
{
    const Wmi::Rows rows = WmiTestDetail::sampleRows();
    struct Case
    {
        const char* name;
        bool result;
        std::int32_t value;
    };
    // The result and the stored value are separate matters: "12abc" answers false yet stores 12,
    // and "NULL" answers false yet stores 0, while empty text counts as a valid 0.
    const Case cases[] = {
        {"Octal", true, 8},
        {"Hex", true, 26},
        {"Trailing", false, 12},
        {"Empty", true, 0},
        {"Null", false, 0},
        {"Negative", true, -5},
        {"Huge", true, 2147483647},
    };
    for (const Case& c : cases) {
        // Not an expected value of any case, so each match below proves that the reader wrote to
        // it, also where it answered false.
        std::int32_t value = 1234;
        EXPECT_EQ(Wmi::getInt(rows, 0, c.name, value), c.result) << c.name;
        EXPECT_EQ(value, c.value) << c.name;
    }
    std::uint64_t memory = 0;
    EXPECT_TRUE(Wmi::getUInt64(rows, 0, "Memory", memory));
    EXPECT_EQ(memory, 17179869184ull);
    // A minus sign wraps around, as the C library's reader does.
    EXPECT_TRUE(Wmi::getUInt64(rows, 0, "Negative", memory));
    // In unsigned arithmetic this is 18446744073709551611, that is 2 to the power of 64 less 5.
    EXPECT_EQ(memory, 0ull - 5ull);
    EXPECT_FALSE(Wmi::getUInt64(rows, 0, "Trailing", memory));
    EXPECT_EQ(memory, 12u);
}

TEST(Wmi, BooleansAcceptWordsAndDigitsInAnyCase)
{
    const Wmi::Rows rows = WmiTestDetail::sampleRows();
    // Before each call the variable holds the opposite of what a wrong store would leave
    // unnoticed: false before TRUE, true before "0", and true again before the word that is
    // refused.
    bool value = false;
    EXPECT_TRUE(Wmi::getBool(rows, 0, "Primary", value));
    EXPECT_TRUE(value);
    EXPECT_TRUE(Wmi::getBool(rows, 0, "Debug", value));
    EXPECT_FALSE(value);
    value = true;
    EXPECT_FALSE(Wmi::getBool(rows, 0, "Status", value));
    EXPECT_TRUE(value);
}

TEST(Wmi, ListsHonourQuotesAndTheEmptyListHasNoElements)
{
    const Wmi::Rows rows = WmiTestDetail::sampleRows();
    std::vector<std::string> list;
    ASSERT_TRUE(Wmi::getStringList(rows, 0, "Languages", list));
    EXPECT_EQ(list, (std::vector<std::string>{"en-US", "say \"hi\", [there]"}));
    // The list still holds the two languages, so exactly three elements here show that the reader
    // replaces the content instead of appending.
    ASSERT_TRUE(Wmi::getStringList(rows, 0, "Plain", list));
    EXPECT_EQ(list, (std::vector<std::string>{"1", "2", "3"}));
    ASSERT_TRUE(Wmi::getStringList(rows, 0, "NoLanguages", list));
    EXPECT_TRUE(list.empty());
    list = {"kept"};
    EXPECT_FALSE(Wmi::getStringList(rows, 0, "Broken", list));
    EXPECT_FALSE(Wmi::getStringList(rows, 0, "Caption", list));
    EXPECT_EQ(list, std::vector<std::string>{"kept"});

    // What the writer makes of elements with quotes reads back as they were.
    const std::wstring element = L"a \"quoted\" word";
    std::vector<std::wstring> back;
    // escapeQuotes() only treats the quotes inside an element; the enclosing quotes, the comma and
    // the brackets are put around it here.
    ASSERT_TRUE(Wmi::parseList(L"[\"" + Wmi::escapeQuotes(element) + L"\",\"x\"]", back));
    EXPECT_EQ(back, (std::vector<std::wstring>{element, L"x"}));
}

TEST(Wmi, TheOperatingSystemClassIsAnsweredFromOsRelease)
{
    FakeMachine machine;
    FakeMachine::describeTypical(machine);
    Wmi::Rows rows;
    // The machine's files are passed in, so the answer comes from the os-release that
    // describeTypical() laid down and not from the computer running the test.
    Wmi::query("Select * From Win32_OperatingSystem", "cimv2", rows, machine.files());
    ASSERT_EQ(rows.size(), 1u);
    std::string caption;
    std::int32_t version = 0;
    EXPECT_TRUE(Wmi::getString(rows, 0, "Caption", caption));
    EXPECT_EQ(caption, "Debian GNU/Linux 12 (bookworm)");
    EXPECT_TRUE(Wmi::getInt(rows, 0, "Version", version));
    EXPECT_EQ(version, 12);

    // Without os-release the query fails the way every query failure does.
    machine.remove(QStringLiteral("/etc/os-release"));
    Wmi::Rows none;
    EXPECT_THROW(Wmi::query("Select * From Win32_OperatingSystem", "cimv2", none, machine.files()), Wmi::WmiException);
}

TEST(Wmi, ClassesWithoutALinuxSourceAnswerNoRowsAndSaySo)
{
    Logger& log = Logger::instance();
    // The logger is shared by the whole process, so its level is put back at the end. The checks
    // in between are EXPECTs, which do not leave the function early and skip that.
    const int savedLevel = log.level();
    log.setLevel(LogMessage);
    // The second pair asks for a class that does have an answer, but under another namespace, so
    // the namespace must count too. Only the first pair names its type; the list's element type is
    // deduced from it.
    for (const auto& [query, nameSpace] : {std::pair<const char*, const char*>{"Select * From Win32_VideoController", "cimv2"},
                                           {"Select * From Win32_OperatingSystem", "wmi"}}) {
        Wmi::Rows rows;
        // A class without a source is no failure: unlike the missing os-release above, it gives an
        // empty table and a log line instead of an exception.
        EXPECT_NO_THROW(Wmi::query(query, nameSpace, rows));
        EXPECT_TRUE(rows.empty()) << query;
        const std::wstring line = log.lastText();
        EXPECT_NE(line.find(QString::fromLatin1(query).toStdWString()), std::wstring::npos);
        EXPECT_NE(line.find(L"no source"), std::wstring::npos);
    }
    log.setLevel(savedLevel);
}
