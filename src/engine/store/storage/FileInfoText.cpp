// Descriptions of the open sound file: folder, name, sample format, channels, duration and size.

#include "engine/store/storage/FileManager.h"
#include "foundation/FrameNumberFormatter.h"
#include "foundation/IO.h"
#include "foundation/StringTable.h"

#include <QDir>
#include <QFileInfo>

// Answers false and touches none of the texts when neither a source nor a record file is open.
// Without a path only the name is set, to the default; folder and size keep what the caller passed
// in.
bool FileManager::fileInfoTexts(const FrameNumberFormatter& formatter, StringTable& strings,
                                const std::wstring& defaultName, std::wstring& folder, std::wstring& name,
                                std::wstring& bitDepthText, std::wstring& channelText, std::wstring& duration,
                                std::wstring& size)
{
    std::lock_guard<std::recursive_mutex> lock(m_fileLock);
    SoundFileEntry* entry = currentSoundEntry();
    if (!entry)
        return false;

    const int channels = entry->file.channels();
    if (channels == 1)
        strings.text(0u, channelText);
    else if (channels == 2)
        strings.text(1u, channelText);
    else
        strings.format(2u, channelText, channels);

    switch (m_audioFormat.bitDepthType) {
    case BitDepthType::Int16: strings.text(12u, bitDepthText); break;
    case BitDepthType::Int24: strings.text(13u, bitDepthText); break;
    case BitDepthType::Float32: strings.text(15u, bitDepthText); break;
    default: break;
    }

    std::wstring unit;
    const unsigned unitIds[3] = {3u, 4u, 5u};
    // Any other index leaves the unit empty, and the duration then ends in a space.
    if (formatter.typeIndex() >= 0 && formatter.typeIndex() <= 2)
        strings.text(unitIds[formatter.typeIndex()], unit);

    // A rate of 0 shows a duration of 0 instead of dividing by it.
    const int rate = entry->file.sampleRate();
    wchar_t buffer[100];
    formatter.formatTo(buffer, 100, 1, rate > 0 ? double(frameCount()) / rate : 0.0, false);
    duration = std::wstring(buffer) + L" " + unit;

    if (!m_path.empty()) {
        const QString path = QString::fromStdWString(m_path);
        const QFileInfo info(path);
        folder = QDir::toNativeSeparators(info.absolutePath()).toStdWString() + L"\\";
        name = info.fileName().toStdWString();
        const uint64_t bytes = uint64_t(info.size());
        static const wchar_t* const units[4] = {L" Bytes", L" kB", L" MB", L" GB"};
        // The whole count picks the unit; the shown figure keeps its fraction, so 1.8 MB does not read 1.0 MB.
        uint64_t whole = bytes;
        double scaled = double(bytes);
        int divisions = 0;
        // 1887437 bytes take two divisions: whole goes to 1843 and then 1, scaled to about 1.8,
        // which reads "1.8 MB". 1023 bytes take none. The limit of 3 keeps the index inside units,
        // so larger files stay in GB.
        while (whole > 1023 && divisions < 3) {
            whole /= 1024;
            scaled /= 1024.0;
            ++divisions;
        }
        size = QString::number(scaled, 'f', 1).toStdWString() + units[divisions];
    } else {
        name = defaultName;
    }
    return true;
}

bool FileManager::formatFileInfo(unsigned stringId, std::wstring& text, const FrameNumberFormatter& formatter,
                                 StringTable& strings, const std::wstring& defaultName)
{
    std::wstring folder, name, bits, channels, duration, size;
    // Without an open file the caller still gets a text to show, and false.
    if (!fileInfoTexts(formatter, strings, defaultName, folder, name, bits, channels, duration, size)) {
        strings.text(214u, text);
        return false;
    }
    const std::wstring frames = std::to_wstring(frameCount());
    // The order of the arguments must fit the placeholders of the string behind stringId. The
    // pointers reach into the local strings above, which live until the call is over.
    strings.format(stringId, text, folder.c_str(), name.c_str(), sampleRate(), bits.c_str(), channels.c_str(),
                   duration.c_str(), frames.c_str(), size.c_str());
    return true;
}
