#pragma once
// Stateless file, folder and process functions, for wide-string paths (the settings model) and
// Qt paths alike; the two overloads of one operation behave the same. Any thread may call them.
//
// Linux mapping: the native separator is "/" (the functions named after the backslash append or
// remove "/"), paths compare case-sensitively, long and short (8.3) path names are the absolute
// path itself, the temporary folder is a private per-user folder (mode 0700) under the generic
// cache location, and processes start from a program and an argument list, never a shell.

#include "foundation/NMException.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

namespace IO
{

// Writes every byte to a descriptor, retrying after interrupts; false on any write error.
bool writeAllBytes(int fd, const char* data, size_t size);

// ---- Path text

// The path with "/" appended unless it already ends with one (an empty path becomes "/").
std::wstring withTrailingBackslash(const std::wstring& path);
// The path unchanged when it is empty or ends with "/", else with "/" appended.
QString withTrailingSeparator(const QString& path);
// The path without a trailing "/".
std::wstring withoutTrailingBackslash(const std::wstring& path);
QString toNativeSeparators(const QString& path);
// Absolute (relative paths resolved against the current folder), cleaned of "." and "..".
std::wstring absoluteNativePath(const std::wstring& path);
QString absoluteNativePath(const QString& path);
// Absolute path of the folder that holds the file.
QString absoluteFolderPath(const QString& path);
// The file name with its suffix; without withSuffix the complete base name (up to the last ".").
std::wstring fileName(const std::wstring& path, bool withSuffix);
QString fileName(const QString& path);
QString fileNameOf(const QString& path);
// The text after the last "." of the file name; empty when there is none.
std::wstring fileSuffix(const std::wstring& path);
QString fileSuffix(const QString& path);
// folder "/" complete-base-name "." suffix; no folder part when the path has none or it is ".".
std::wstring replaceSuffix(const std::wstring& path, const std::wstring& suffix);
QString replaceSuffix(const QString& path, const QString& suffix);
// Long-name form: here the path itself.
std::wstring longPathName(const std::wstring& path);
// Absolute, cleaned; compared case-sensitively (Linux file systems are).
std::wstring normalizedPath(const std::wstring& path);
// Canonical path (links resolved), or the absolute path when it does not exist; no trailing "/".
QString comparablePath(const QString& path);

// ---- Names that are not valid UTF-8

// The text for a path given as bytes (the command line). A part of it between "/" that is not
// valid UTF-8 shows each undecodable byte as "\xHH" (upper-case hex); the bytes of that part are
// kept for the rest of the run, so that nativePath() gives them back wherever the text goes
// (joined to a folder, passed as a wide string). Any thread.
QString pathFromNativeBytes(const QByteArray& bytes);
// The bytes to open the path by: kept parts by their bytes, the rest encoded as Qt does.
QByteArray nativePath(const QString& path);
QByteArray nativePath(const std::wstring& path);
// Whether the path holds a part kept by pathFromNativeBytes (Qt's file classes cannot reach it).
bool hasNativeOnlyName(const QString& path);
// A regular file (links followed) at the path's bytes.
bool isFile(const QString& path);
// The path of a stored name (a settings value, written as text): the text itself when a file is
// there; else, when its "\xHH" marks give back the bytes of a file's name that is not UTF-8 (as
// pathFromNativeBytes shows such names), the same text with those bytes kept for the run again;
// empty when no file goes by the name.
QString pathOfStoredName(const QString& text);
// Whether the file at the path's bytes exists and this process may write it.
bool isWritableFile(const QString& path);

// ---- Queries

bool fileExists(const std::wstring& path);
bool fileExists(const QString& path);
bool isSamePath(const std::wstring& a, const std::wstring& b);
// Path is the folder itself or lies below it (comparable forms, case-sensitive).
bool isInsideFolder(const QString& folder, const QString& path);
// Whether the path, or its nearest existing ancestor, is writable.
bool isLocationWritable(const QString& path);
// Bytes available to the current user; false, 0 and a logged error when unknown.
bool getFreeDiskSpace(const std::wstring& folder, uint64_t& bytes);
int64_t folderSize(const QString& folder);
// 512B, 2KB, 3GB, 5120GB: whole numbers, no blank, at most GB.
QString formatFileSize(int64_t bytes);
// 64 lower-case hexadecimal digits; empty when the file cannot be opened.
QString fileSha256(const QString& path);
bool fileHasSizeAndSha256(const QString& path, int32_t expectedSize, const std::string& expectedSha256);
int64_t currentMSecsSinceEpoch();
// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}", lower-case.
std::wstring newUuidString();

// ---- Folders and files

// Creates the folder with all missing parents; true when it exists afterwards.
bool makePath(const QString& folder);
// Creates the folder that will hold the file (with missing parents).
bool makeParentFolder(const std::wstring& path);
bool makeParentFolder(const QString& path, bool requireWritable);
bool removeFile(const std::wstring& path);
bool removeFile(const QString& path);
bool removeFolderRecursively(const QString& folder);
// Removes every empty sub-folder, depth first; never the folder itself.
void removeEmptySubfolders(const QString& folder);
// Copies the files and sub-folders of source into target (which must exist).
bool copyFolder(const QString& source, const QString& target, bool overwrite);
// Creates a new private folder (mode 0700) with a random name of 10 letters and digits inside
// folder (created when missing) and returns its path with a trailing "/". The creation is
// exclusive and checked; a failure is logged and the returned folder does not exist.
std::wstring createRandomSubfolder(const std::wstring& folder);

// Gives the source file the target name. With replace an existing target is replaced atomically:
// it holds either its old content or the source's, never nothing. Across file systems the source
// is copied into a temporary file beside the target, flushed, and renamed over it. Without
// replace an existing target makes the call fail. On failure the target is untouched, the
// source stays, the failure is logged and the answer is false.
bool renameFile(const std::wstring& source, const std::wstring& target, bool replace);
// Rename, else copy and delete the source; never replaces an existing target. Logs failures.
bool moveFile(const QString& source, const QString& target);
// Moves the file or folder to the user's trash; false when it does not exist or has no trash.
bool moveToRecycleBin(const QString& path);
// Opens a file-manager window on the file's folder with the file selected (freedesktop
// FileManager1 over D-Bus, else the folder through the desktop's URL handler); nothing when the
// file does not exist. GUI thread.
void showInExplorer(const std::wstring& path);
void showInExplorer(const QString& path);

// The path itself when nothing of that name exists; otherwise stem "_" n suffix with the first
// free n above the old counter (take.wav -> take_1.wav, take_3.wav -> take_4.wav; a trailing
// date 2024-05-17 stays in the stem). A path without a suffix is returned unchanged.
QString uniqueFileName(const QString& path);
std::wstring uniqueFileName(const std::wstring& path);
// n characters drawn uniformly from A-Z a-z 0-9 with the system's random source.
// A negative n throws std::length_error.
std::wstring randomString(int n);

// ---- Temporary names

// The private per-user temporary folder, created on first use (mode 0700), with a trailing "/".
std::wstring tempFolder();
// The same without the trailing separator.
QString tempFolderPath();
// A fresh temporary file made from the template: a run of at least six "X" is replaced by random
// letters and digits (".XXXXXX" is appended when the template has none); with no template the
// file is "." and six characters in tempFolder(). The file is created exclusively (mode 0600)
// and left in place, empty, so that the name stays ours: the caller writes over it and removes
// it when done. Empty when no file could be created.
std::wstring tempFileName(const wchar_t* templ = nullptr);
QString tempFileName(const QString& templ, QString* bareName = nullptr);
QString tempFileNameQ();

// ---- Text files and processes

// The whole file decoded: UTF-8 unless a byte-order mark says UTF-16 (the mark is removed).
// False when it cannot be opened: the QString form leaves text untouched, the wide form empties it.
bool readTextFile(const QString& path, QString& text);
bool readTextFile(const std::wstring& path, std::wstring& text);
// Writes the text as UTF-8 after the byte-order mark EF BB BF through a temporary file renamed
// over the old one, so a crash or a full disk never leaves a truncated file. Throws IOException
// "ERROR: Could not open file: <path> for writing." when the file cannot be created, and
// "ERROR: Could not write file: <path>" when writing or the final rename fails; the old file is
// then untouched.
void writeTextFile(const std::wstring& path, const std::wstring& text);
void writeUtf8File(const std::wstring& path, const std::wstring& text);

// Starts the program with the arguments, each passed unchanged (no shell, no re-parsing).
// Program plus arguments of 1000 or more characters (counting one separator per argument) give -1.
// With wait: blocks until the process ends and returns its exit code (-1 when it crashed);
// without: returns 0 once started, detached. A start failure writes
// "Could not create process: <program> <arguments>" to standard output and returns -1.
// The child's output is discarded.
int runProcess(const QString& program, const QStringList& arguments, bool wait);
int runProcess(const std::wstring& program, const std::vector<std::wstring>& arguments, bool wait);

// A path that narrow-path libraries can open: the absolute path (they take UTF-8 here). For a
// non-ASCII path whose file is missing, createIfMissing creates it empty, otherwise the result
// is empty.
std::wstring shortPathName(const std::wstring& path, bool createIfMissing);

// Test seam: the rename system call renameFile uses (same contract as rename(2); replace false
// asks for no-replace). Null restores the real one.
using RenameSyscall = int (*)(const char* from, const char* to, bool replace);
void setRenameSyscallForTests(RenameSyscall fn);

} // namespace IO
