#include "options/CommandIds.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <set>
#include <string>

namespace CommandIdsTest {

TEST(CommandIds, EveryIndexAndIdentifierMapOneToOne)
{
    std::set<std::wstring> seen;
    for (int index = 0; index < CommandCount; ++index) {
        const std::wstring identifier = commandIdName(index);
        ASSERT_FALSE(identifier.empty()) << index;
        EXPECT_TRUE(seen.insert(identifier).second) << "duplicate identifier at " << index;
        EXPECT_EQ(commandIndexOf(identifier), index);
        EXPECT_EQ(commandIdName(commandIndexOf(identifier)), identifier);
    }
    EXPECT_EQ(int(seen.size()), CommandCount);
}

TEST(CommandIds, IdentifiersHaveThePrefixAndCharactersOfTheTable)
{
    for (int index = 0; index < CommandCount; ++index) {
        const std::wstring identifier = commandIdName(index);
        EXPECT_TRUE(identifier.rfind(L"ID_", 0) == 0 || identifier.rfind(L"IDC_", 0) == 0) << index;
        for (wchar_t c : identifier)
            EXPECT_TRUE((c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_') << index;
    }
}

// A typed id keeps the identifier that settings documents store.
TEST(CommandIds, TypedIdsKeepTheirStoredIdentifiers)
{
    const struct
    {
        const wchar_t* identifier;
        Commands::Id command;
    } cases[] = {
        {L"ID_FILE_NEW", Commands::FileNew},
        {L"ID_APP_EXIT", Commands::AppExit},
        {L"ID_EDIT_UNDO", Commands::EditUndo},
        {L"ID_TOOLS_PLAY", Commands::ToolsPlay},
        {L"ID_TOOLS_OPTIONS", Commands::ToolsOptions},
        {L"ID_PROFILES_PROFILE00", Commands::ProfilesProfile00},
        {L"IDC_NUMSLIDERS", Commands::Numsliders},
        {L"IDC_MASTERVOLUME", Commands::Mastervolume},
    };
    for (const auto& c : cases) {
        const std::string text(c.identifier, c.identifier + wcslen(c.identifier));
        EXPECT_EQ(commandIndexOf(c.identifier), c.command) << text;
        EXPECT_EQ(commandIdName(c.command), c.identifier) << text;
    }
    EXPECT_EQ(int(Commands::Mastervolume), CommandCount - 1);
}

TEST(CommandIds, UnknownOrMalformedIdentifiersAreNoCommand)
{
    const wchar_t* cases[] = {
        L"", L"id_file_new", L"ID_FILE_NEW ", L" ID_FILE_NEW", L"ID_FILE_NE", L"ID_FILE_NEWX", L"ID_NOSUCHCOMMAND",
    };
    for (const wchar_t* identifier : cases)
        EXPECT_EQ(commandIndexOf(identifier), CommandCount);
}

TEST(CommandIds, IndicesOutsideTheTableHaveNoIdentifier)
{
    for (int index : {-1, CommandCount, CommandSeparator, CommandSpacer, 100000})
        EXPECT_EQ(commandIdName(index), L"") << index;
}

} // namespace CommandIdsTest
