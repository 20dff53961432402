/*
 * Picks the sound font in two stages. locateSoundFont chooses a likely path by size alone and
 * marks it unchecked; verifySoundFont later compares size and digest, and on success makes that
 * path the current one and marks it good. The candidates, the path and the mark share one mutex,
 * which is held only for short reads and writes and not while a file is hashed.
 */
#include "engine/audio-io/midi/SoundFontLookup.h"

#include "foundation/Log.h"
#include "foundation/StoredSettings.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <sys/stat.h>

#include <mutex>

namespace SoundFontLookupDetail {

struct State
{
    std::mutex lock;
    QStringList candidates;
    QString path;
    bool ok = false;
};

State& state()
{
    static State s;
    return s;
}

// Counts the hash runs begun, including those that are cancelled or fail while reading.
std::atomic<int> digests{0};

QStringList defaultCandidates(const QString& dataFolder)
{
    return {QString::fromLatin1(SoundFontLookup::systemFile), QDir(dataFolder).filePath(QString::fromLatin1(SoundFontLookup::userFile))};
}

// Path and mark change under one lock, so no reader finds the new path with the old mark.
void accept(const QString& path)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.path = path;
    s.ok = true;
}

// Owned by root and writable by nobody else.
bool administratorOnly(const QString& path)
{
    struct stat st{};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return st.st_uid == 0 && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Reads in pieces of 1 MiB, which keeps memory small and lets the cancel flag be looked at between
// pieces; a file of expectedSize takes 142 full or partial pieces. False means a mismatch, a read
// error or a cancel alike, so the caller has to look at the flag to tell them apart.
bool hasDigest(const QString& path, const QByteArray& sha256Hex, const std::atomic<bool>* cancel)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    ++digests;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (;;) {
        if (cancel && cancel->load())
            return false;
        const qint64 n = file.read(chunk.data(), chunk.size());
        if (n < 0)
            return false;
        if (n == 0)
            break;
        hash.addData(QByteArrayView(chunk.constData(), n));
    }
    return hash.result().toHex() == sha256Hex;
}

} // namespace SoundFontLookupDetail

namespace SoundFontLookup {

QByteArray expectedSoundFontDigest()
{
    return QByteArrayLiteral("74594e8f4250680adf590507a306655a299935343583256f3b722c48a1bc1cb0");
}

void locateSoundFont(const QString& dataFolder)
{
    locateSoundFont(SoundFontLookupDetail::defaultCandidates(dataFolder));
}

void locateSoundFont(const QStringList& list)
{
    namespace D = SoundFontLookupDetail;
    if (list.isEmpty())
        return;
    QString chosen = list.back();
    for (const QString& candidate : list) {
        // A missing file has size 0 here and is passed over; if no candidate fits, the last one
        // stays chosen.
        if (QFileInfo(candidate).size() == expectedSize) {
            chosen = candidate;
            break;
        }
    }
    D::State& s = D::state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.candidates = list;
    s.path = chosen;
    // A new choice is unchecked, even when the same path passed before.
    s.ok = false;
}

QStringList candidates()
{
    namespace D = SoundFontLookupDetail;
    {
        D::State& s = D::state();
        std::lock_guard<std::mutex> guard(s.lock);
        if (!s.candidates.isEmpty())
            return s.candidates;
    }
    return D::defaultCandidates(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

QString soundFontPath()
{
    namespace D = SoundFontLookupDetail;
    {
        // The inner block frees the mutex before candidates() takes it again; std::mutex is not
        // recursive, so holding it across that call would hang.
        D::State& s = D::state();
        std::lock_guard<std::mutex> guard(s.lock);
        if (!s.path.isEmpty())
            return s.path;
    }
    return candidates().front();
}

bool soundFontOk()
{
    auto& s = SoundFontLookupDetail::state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.ok;
}

bool onlyAdministratorCanChange(const QString& path)
{
    const QFileInfo info(path);
    // Links are resolved first, so the rights tested are those of the real file and its real
    // folder. The result is empty for a missing file.
    const QString real = info.canonicalFilePath();
    if (real.isEmpty())
        return false;
    // The folder counts as well, since write access to it is enough to put another file in place
    // of this one.
    return SoundFontLookupDetail::administratorOnly(real) &&
           SoundFontLookupDetail::administratorOnly(QFileInfo(real).absolutePath());
}

bool verifySoundFont(const QString& path, const std::atomic<bool>* cancel)
{
    return verifySoundFont(path, expectedSize, expectedSoundFontDigest(), cancel);
}

bool verifySoundFont(const QString& path, qint64 size, const QByteArray& sha256Hex, const std::atomic<bool>* cancel)
{
    logMessage(QStringLiteral("Verifying soundfont '%1'").arg(path));
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    const qint64 fileSize = info.size();
    // Size and time are taken before hashing: if the file changes meanwhile, the remembered values
    // are the old ones and normally no longer match it.
    const qint64 modified = info.lastModified().toMSecsSinceEpoch();
    QSettings settings;
    const bool remembered = StoredSettings::SoundFontLastPath.read(settings) == path &&
                            StoredSettings::SoundFontLastFileSize.read(settings) == fileSize &&
                            StoredSettings::SoundFontLastModifiedTime.read(settings) == modified;
    if (remembered && onlyAdministratorCanChange(path)) {
        SoundFontLookupDetail::accept(path);
        logMessage("Soundfont ok (cached)");
        return true;
    }
    // Size is compared first, so a file of the wrong length is turned down without being read.
    if (fileSize != size || !SoundFontLookupDetail::hasDigest(path, sha256Hex, cancel)) {
        // A cancelled check says nothing about the file, so it gives no warning.
        if (!(cancel && cancel->load()))
            logPrintf(LogWarning, L"The sound font '%s' is not the expected file.", path.toStdWString().c_str());
        return false;
    }
    StoredSettings::SoundFontLastPath.write(settings, path);
    StoredSettings::SoundFontLastFileSize.write(settings, fileSize);
    StoredSettings::SoundFontLastModifiedTime.write(settings, modified);
    SoundFontLookupDetail::accept(path);
    logMessage("Soundfont ok");
    return true;
}

QString findVerifiedSoundFont(const std::atomic<bool>* cancel)
{
    for (const QString& candidate : candidates()) {
        if (cancel && cancel->load())
            return QString();
        if (verifySoundFont(candidate, cancel))
            return candidate;
    }
    return QString();
}

int digestCount()
{
    return SoundFontLookupDetail::digests.load();
}

} // namespace SoundFontLookup
