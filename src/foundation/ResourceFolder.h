#pragma once
// Files shipped beside the program (fonts, translations, help pages, samples, the sound font) are
// looked up in the program folder, then in "../../Resources/" relative to it.

#include <QString>

#include <string>

// The first existing candidate, else the path in the program folder (so messages name the
// expected place). The relative name is appended unchanged and may hold sub-folders.
QString resourceFilePath(const QString& relativeName);
std::wstring resourceFilePathW(const std::wstring& relativeName);
// The same lookup from a given program folder.
QString resourceFilePathFrom(const QString& programFolder, const QString& relativeName);
