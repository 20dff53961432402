/*
 * Turns a number of free bytes into the text of remaining space and recording time, and describes
 * the channels of the current sound. The folder variant only looks up the free bytes and hands
 * them on; every wording comes from the string table, by number, and without a table there is no
 * text.
 */
#include "engine/store/storage/FreeSpaceText.h"

#include "engine/store/storage/FileManager.h"
#include "foundation/IO.h"
#include "foundation/StringTable.h"

QString freeSpaceText(const std::wstring& folder, int bytesPerSecond)
{
    uint64_t freeBytes = 0;
    if (bytesPerSecond <= 0 || !IO::getFreeDiskSpace(folder, freeBytes))
        return QString();
    return freeSpaceTextForBytes(freeBytes, bytesPerSecond);
}

QString freeSpaceTextForBytes(uint64_t freeBytes, int bytesPerSecond)
{
    StringTable* table = StringTable::instance();
    if (!table || bytesPerSecond <= 0)
        return QString();
    const double megabytes = static_cast<double>(freeBytes) / (1024.0 * 1024.0);
    const double gigabytes = megabytes / 1024.0;
    const bool inGigabytes = gigabytes > 1.0;
    const QByteArray unit = table->text(inGigabytes ? 8u : 7u).toUtf8();
    // Whole minutes, rounded down. Exactly 60 still reads as minutes; 61 to 120 become one hour
    // plus 1 to 60 minutes, and 121 becomes 2 hours 1 minute.
    const int minutes = static_cast<int>(freeBytes / static_cast<uint64_t>(bytesPerSecond) / 60);
    QString time;
    if (minutes < 61)
        table->format(11u, time, minutes);
    else if (minutes <= 120)
        table->format(10u, time, minutes - 60);
    else
        table->format(9u, time, minutes / 60, minutes % 60);
    const QByteArray timeText = time.toUtf8();
    QString text;
    table->format(6u, text, inGigabytes ? gigabytes : megabytes, unit.constData(), timeText.constData());
    return text;
}

bool FileManager::channelDescription(std::wstring& text)
{
    std::lock_guard<std::recursive_mutex> lock(m_fileLock);
    SoundFileEntry* entry = currentSoundEntry();
    StringTable* table = StringTable::instance();
    // On false the caller's text is left as it was.
    if (!entry || !table)
        return false;
    const int channels = entry->file.channels();
    if (channels == 1)
        table->text(0u, text);
    else if (channels == 2)
        table->text(1u, text);
    else
        table->format(2u, text, channels);
    return true;
}
