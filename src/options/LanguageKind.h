#pragma once
// The user-interface language as the language setting stores it ("application/language"): the
// numbers are the stored values.

enum class LanguageKind : int
{
    System = 0,
    English = 1,
    German = 2,
    Polish = 3,
    Spanish = 4,
    French = 5,
    Chinese = 6,
    Korean = 7,
    Portuguese = 8,
    Japanese = 9,
};
