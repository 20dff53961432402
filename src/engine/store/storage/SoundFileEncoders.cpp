/*
 * Encodes the sound of a reader into a compressed file, block by block as float frames. The MP3
 * path converts each block to 16-bit samples and hands it to an Mp3Writer, which owns the LAME
 * encoder, its output buffer and the file; the Ogg Vorbis and FLAC path passes the floats to a
 * SoundFile opened for writing. Both check rate, channels and length before creating the target,
 * treat a short read as failure and stop when the progress listener answers false. In both, the
 * closing step can fail too and decides the final result. LAME's error text lives in one
 * process-wide string that encodeMp3 quotes in its log messages.
 */
#include "engine/store/storage/SoundFileEncoders.h"

#include "engine/store/audio/WaveViewModelDataSource.h"
#include "engine/store/storage/SoundFile.h"
#include "engine/store/storage/SoundFileReader.h"
#include "foundation/FrameNumberFormatter.h"
#include "foundation/Log.h"

#include <lame/lame.h>

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <exception>

namespace SoundFileEncodersDetail {

bool g_lameLoaded = false;
std::string g_lastLameError;

// The library reports its errors through a printf-style callback.
void lameErrorHandler(const char* format, va_list args)
{
    char text[1024];
    // Longer messages are cut to 1023 characters plus the terminator.
    std::vsnprintf(text, sizeof text, format, args);
    g_lastLameError = text;
    // The library's messages end with a line break.
    while (!g_lastLameError.empty() && (g_lastLameError.back() == '\n' || g_lastLameError.back() == '\r'))
        g_lastLameError.pop_back();
    logError(QStringLiteral("LAME Error: %1").arg(QString::fromLocal8Bit(g_lastLameError.c_str())));
}

// The header keeps the encoder as a void pointer, so its users need not include the LAME header.
lame_global_flags* state(void* p)
{
    return static_cast<lame_global_flags*>(p);
}

// The two steps count frames per block, the last constant counts bytes. A full stereo MP3 block is
// 163840 frames, thus 327680 samples or 655360 bytes of 16-bit sound.
constexpr int kMp3Step = 0x28000;
constexpr int kSoundFileStep = 16384;
constexpr int kInitialMp3Buffer = 7200;

} // namespace SoundFileEncodersDetail

int lamePresetCode(int presetMode)
{
    switch (presetMode) {
    case 1:
        return MEDIUM_FAST;
    case 2:
        return STANDARD_FAST;
    case 3:
        return EXTREME_FAST;
    case 4:
        return INSANE;
    default:
        return 0;
    }
}

bool loadLame()
{
    using namespace SoundFileEncodersDetail;
    if (g_lameLoaded)
        return true;
    // Linked from the system's package rather than loaded from a folder the user may write to.
    logMessage(QStringLiteral("using LAME %1 version %2")
                   .arg(QStringLiteral("libmp3lame"), QString::fromLatin1(get_lame_short_version())));
    g_lameLoaded = true;
    return true;
}

const std::string& lastLameError()
{
    return SoundFileEncodersDetail::g_lastLameError;
}

// ---- Mp3Writer ------------------------------------------------------------------------------

Mp3Writer::Mp3Writer(const QString& path, int presetMode, int sampleRate, int channels)
    : m_channels(channels), m_buffer(SoundFileEncodersDetail::kInitialMp3Buffer), m_file(path)
{
    using SoundFileEncodersDetail::state;
    // The settings must all be made before lame_init_params, which fixes them. A failed lame_init
    // or refused settings leave m_ready false without throwing, so the caller has to ask isReady.
    m_state = lame_init();
    if (m_state) {
        lame_set_errorf(state(m_state), SoundFileEncodersDetail::lameErrorHandler);
        lame_set_in_samplerate(state(m_state), sampleRate);
        lame_set_num_channels(state(m_state), channels);
        // Code 0 means no preset, and LAME then keeps its own default settings.
        if (const int preset = lamePresetCode(presetMode))
            lame_set_preset(state(m_state), preset);
        // The length tag goes into the first frame when the file is finished.
        lame_set_bWriteVbrTag(state(m_state), 1);
        m_ready = lame_init_params(state(m_state)) >= 0;
    }
    if (!m_file.open(QIODevice::WriteOnly)) {
        // The destructor does not run when a constructor throws, so the encoder has to be freed
        // here.
        if (m_state)
            lame_close(state(m_state));
        m_state = nullptr;
        // A C string, not a std::exception: only a handler for that type or a catch-all receives
        // it.
        throw "Can't create MP3 file.";
    }
}

Mp3Writer::~Mp3Writer()
{
    finish();
}

void Mp3Writer::installErrorHandler()
{
    if (m_state)
        lame_set_errorf(SoundFileEncodersDetail::state(m_state), SoundFileEncodersDetail::lameErrorHandler);
}

bool Mp3Writer::writeOut(int bytes)
{
    // Zero is normal: the encoder holds samples back until it can put out whole frames.
    if (bytes <= 0)
        return true;
    if (m_file.write(reinterpret_cast<const char*>(m_buffer.data()), bytes) != bytes) {
        logError(QStringLiteral("Could not write to '%1': %2").arg(m_file.fileName(), m_file.errorString()));
        // Stays set for the rest of the object's life, so that finish reports a failed write even
        // if later ones succeed.
        m_writeFailed = true;
        return false;
    }
    return true;
}

bool Mp3Writer::encode(const short* samples, int byteCount)
{
    using SoundFileEncodersDetail::state;
    if (!m_ready || !m_state || byteCount < 0)
        return false;
    // LAME asks for 1.25 bytes per sample of one channel plus 7200. The input size gives 2 bytes
    // per such sample in mono and 4 in stereo, so adding 7200 is enough: a full stereo block gets
    // 662560 bytes where 212000 are required.
    const size_t needed = static_cast<size_t>(byteCount) + SoundFileEncodersDetail::kInitialMp3Buffer;
    if (m_buffer.size() < needed)
        m_buffer.resize(needed);
    const int size = static_cast<int>(m_buffer.size());
    int produced = 0;
    if (m_channels == 2) {
        // The count is samples per channel: a stereo frame takes 4 bytes, so 655360 bytes are
        // 163840 frames.
        produced = lame_encode_buffer_interleaved(state(m_state), const_cast<short*>(samples), byteCount / 4,
                                                  m_buffer.data(), size);
    } else {
        // Every channel count but 2 is taken as mono, with the one channel passed for both sides;
        // encodeMp3 lets only 1 and 2 through.
        produced = lame_encode_buffer(state(m_state), samples, samples, byteCount / 2, m_buffer.data(), size);
    }
    // Such a refusal does not set m_writeFailed, so finish could still answer true. Callers must
    // act on this result as well.
    if (produced < 0)
        return false;
    return writeOut(produced);
}

bool Mp3Writer::finish()
{
    using SoundFileEncodersDetail::state;
    // A second call, as from the destructor after an explicit finish, lands here and repeats the
    // first outcome.
    if (!m_state && !m_file.isOpen())
        return !m_writeFailed;
    if (m_state && m_ready) {
        // The flush gives what the encoder still holds; a few rounds at most.
        for (int round = 0; round < 16; ++round) {
            const int n = lame_encode_flush(state(m_state), m_buffer.data(), static_cast<int>(m_buffer.size()));
            if (n <= 0 || !writeOut(n))
                break;
        }
        // Asked for after the flush, since the tag describes the complete stream. LAME returns the
        // needed size when the buffer is too small, hence the second try with a larger one, and 0
        // when there is no tag.
        size_t tag = lame_get_lametag_frame(state(m_state), m_buffer.data(), m_buffer.size());
        if (tag > m_buffer.size()) {
            m_buffer.resize(tag);
            tag = lame_get_lametag_frame(state(m_state), m_buffer.data(), m_buffer.size());
        }
        // The tag replaces the placeholder frame at the start, so players read the right length.
        if (tag > 0 && tag <= m_buffer.size() && m_file.seek(0))
            writeOut(static_cast<int>(tag));
    }
    if (m_file.isOpen()) {
        // QFile buffers its writes, so a full disk may show only at this flush.
        if (!m_file.flush())
            m_writeFailed = true;
        m_file.close();
    }
    if (m_state)
        lame_close(state(m_state));
    m_state = nullptr;
    // Swapping with an empty vector really releases the memory, which clear would not do.
    std::vector<unsigned char>().swap(m_buffer);
    return !m_writeFailed;
}

// ---- encodeMp3 ------------------------------------------------------------------------------

bool encodeMp3(const QString& target, FileManagerReader& reader, int64_t frames, int presetMode,
               WaveViewLoadListener* progress)
{
    using namespace SoundFileEncodersDetail;
    if (!loadLame())
        return false;
    const int rate = reader.sampleRate();
    const int channels = reader.channelCount();
    logMessage(QStringLiteral("Starting mp3 encoding of file %1").arg(target));
    logMessage(QStringLiteral("Mp3 Preset: %1  SampleRate: %2  NumChannels: %3").arg(presetMode).arg(rate).arg(channels));
    QElapsedTimer timer;
    timer.start();
    if (frames <= 0) {
        logError("Invalid number of frames specified for MP3 encoding");
        return false;
    }
    if (rate <= 0) {
        logError("Invalid sample rate for MP3 encoding");
        return false;
    }
    if (channels != 1 && channels != 2) {
        logError(QStringLiteral("Unsupported number of channels for MP3 encoding: %1").arg(channels));
        return false;
    }
    // Each early return below destroys the writer, whose destructor finishes and closes the file.
    // The target then holds a partial MP3, which the caller must not take for a result.
    std::unique_ptr<Mp3Writer> writer;
    try {
        writer = std::make_unique<Mp3Writer>(target, presetMode, rate, channels);
    } catch (const std::exception& e) {
        logError(QStringLiteral("Failed to initialize MP3 encoder: %1").arg(QString::fromLocal8Bit(e.what())));
        return false;
    } catch (...) {
        // The text thrown by Mp3Writer for a file that cannot be created arrives here, because it
        // is no std::exception.
        logError("Failed to initialize MP3 encoder: Unknown error");
        return false;
    }
    writer->installErrorHandler();
    if (!writer->isReady()) {
        logError(QStringLiteral("Failed to initialize MP3 encoder: %1")
                     .arg(QString::fromLocal8Bit(g_lastLameError.c_str())));
        return false;
    }
    try {
        std::vector<short> buffer(static_cast<size_t>(kMp3Step) * channels);
        // Holds the float frames as read, while buffer takes their 16-bit form: 0.5 becomes 16384,
        // and 1.0 scales to 32768 and is clamped to 32767.
        std::vector<float> samples(static_cast<size_t>(kMp3Step) * channels);
        if (progress)
            progress->startWithStringId(62);
        reader.rewind();
        int64_t remaining = frames;
        while (remaining > 0) {
            const int k = static_cast<int>(std::min<int64_t>(remaining, kMp3Step));
            int64_t got = 0;
            try {
                got = reader.readFloat(samples.data(), k);
            } catch (const std::exception& e) {
                logError(QStringLiteral("Error reading input file: %1").arg(QString::fromLocal8Bit(e.what())));
                return false;
            }
            // The caller promised this many frames, so a short read means a damaged or changed
            // source and not a normal end.
            if (got != k) {
                logError("Failed to read expected number of frames from input file");
                return false;
            }
            // Float sound keeps its level, as in the other formats (full scale clips); the
            // library's float-to-integer scaling would stretch every file to its own peak.
            for (size_t i = 0; i < static_cast<size_t>(k) * channels; ++i)
                buffer[i] = static_cast<short>(std::lrint(std::clamp(samples[i] * 32768.0f, -32768.0f, 32767.0f)));
            bool encoded = false;
            try {
                // The size is in bytes, two per sample: 163840 stereo frames give 655360.
                encoded = writer->encode(buffer.data(), k * channels * 2);
            } catch (const std::exception& e) {
                logError(QStringLiteral("MP3 encoding error: %1").arg(QString::fromLocal8Bit(e.what())));
                return false;
            }
            if (!encoded) {
                logError(QStringLiteral("MP3 encoding failed: %1").arg(QString::fromLocal8Bit(g_lastLameError.c_str())));
                return false;
            }
            remaining -= k;
            // With 400000 frames the first block reports 40.96 per cent and the last one 100.
            if (progress && !progress->progress(static_cast<double>(frames - remaining) * 100.0 / frames)) {
                logMessage("Mp3 encoding cancelled by user.");
                return false;
            }
        }
        const double seconds = timer.elapsed() / 1000.0;
        const FrameNumberFormatter formatter(seconds);
        // Called here and not left to the destructor, which would lose the result: the last
        // frames, the length tag and the file flush can all still fail.
        if (!writer->finish()) {
            logError(QStringLiteral("Could not write the MP3 file %1").arg(target));
            return false;
        }
        logMessage(QStringLiteral("Mp3 encoding completed after %1 seconds (%2).")
                       .arg(seconds, 0, 'f', 2)
                       .arg(QString::fromStdWString(formatter.format(seconds, 2, true))));
        return true;
    } catch (const std::exception& e) {
        logError(QStringLiteral("Unexpected error during MP3 encoding: %1").arg(QString::fromLocal8Bit(e.what())));
    } catch (...) {
        logError("Unexpected error during MP3 encoding");
    }
    return false;
}

// ---- Ogg Vorbis and FLAC --------------------------------------------------------------------

bool encodeWithSoundFileLibrary(const QString& target, FileManagerReader& reader, int64_t frames, bool ogg,
                                double quality, WaveViewLoadListener* progress, const std::string& settingsXml)
{
    using namespace SoundFileEncodersDetail;
    const int rate = reader.sampleRate();
    const int channels = reader.channelCount();
    if (frames <= 0) {
        logError("Invalid number of frames specified for encoding");
        return false;
    }
    if (rate <= 0) {
        logError("Invalid sample rate for encoding");
        return false;
    }
    if (channels <= 0) {
        logError("Invalid number of channels for encoding");
        return false;
    }
    SoundFile out;
    // For writing, the library takes rate, channels and format from the info, so they are set
    // before the open. That open keeps them, as this new object has no file to close.
    out.info() = SF_INFO{};
    out.info().samplerate = rate;
    out.info().channels = channels;
    out.info().format = ogg ? (SF_FORMAT_OGG | SF_FORMAT_VORBIS) : (SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    if (!out.open(target, SoundFile::WriteMode)) {
        logErrorWithReason(L"Could not open ogg file for writing:", target.toStdWString().c_str(), out.errorText().c_str());
        return false;
    }
    if (ogg) {
        // The command takes a pointer to a double and must come before the first frames, as the
        // Vorbis encoder is set up with this quality.
        double q = quality;
        out.command(SFC_SET_VBR_ENCODING_QUALITY, &q, sizeof q);
    }
    std::vector<float> buffer(static_cast<size_t>(kSoundFileStep) * channels);
    if (progress)
        progress->startWithStringId(62);
    // Set before any sound is written, because both formats store their comments ahead of the
    // audio. A refusal is logged, but the encoding goes on without the text.
    if (!settingsXml.empty() && !out.setCommentString(settingsXml))
        logError("Failed to write metadata to output file");
    reader.rewind();
    bool ok = true;
    int64_t remaining = frames;
    while (remaining > 0) {
        const int k = static_cast<int>(std::min<int64_t>(remaining, kSoundFileStep));
        // Exceptions are not caught in this function: one from the reader would pass to the
        // caller, while the destructor of out closes the file.
        const int64_t f = reader.readFloat(buffer.data(), k);
        if (f < 1) {
            logError("Failed to read from input file");
            ok = false;
            break;
        }
        if (f < k) {
            logError(QStringLiteral("Unexpected end of input file. Expected %1 frames but got %2").arg(k).arg(f));
            ok = false;
            break;
        }
        const int64_t written = out.writef_float(buffer.data(), f);
        if (written < f) {
            logError(QStringLiteral("Failed to write to output file. Attempted to write %1 frames but wrote %2")
                         .arg(f)
                         .arg(written));
            ok = false;
            break;
        }
        remaining -= f;
        if (progress && !progress->progress(static_cast<double>(frames - remaining) * 100.0 / frames)) {
            logMessage("File encoding cancelled by user.");
            ok = false;
            break;
        }
    }
    // Closes after a failure or cancellation too. The encoder may write its last data here, so an
    // error turns success into failure; after an earlier failure it is not logged again.
    const int closed = out.closeKeepInfo(true);
    if (ok && closed != 0) {
        logError("Error closing output file");
        ok = false;
    }
    return ok;
}
