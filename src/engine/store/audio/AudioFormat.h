// Sample widths, channel layouts and the formats of recordings, device streams and playback,
// with their codes in PortAudio, RtAudio and libsndfile. Plain values: usable on any thread.
#pragma once

#include "engine/signal/dsp/SampleSource.h"

#include <cstdint>
#include <vector>

struct SF_INFO;

// Width of the stored samples.
enum class BitDepthType : int32_t {
    Int16 = 0,
    Int24 = 1,
    Float32 = 2,
};

// Format of one recording or open sound file. All fields are zero after construction.
// channelFormat is changed only through setChannelFormat, streamChannelFormat only through
// set, makeMono and makeStereo.
struct AudioFormat {
    int32_t sampleRate = 0;
    BitDepthType bitDepthType = BitDepthType::Int16;
    int32_t channelCount = 0;
    ChannelFormat channelFormat = ChannelFormat::Mono;
    ChannelFormat streamChannelFormat = ChannelFormat::Mono;

    // Stores rate, type and channel count; the requested format, forced to fit the channel
    // count, becomes the stream format. channelFormat is left alone.
    void set(int32_t rate, BitDepthType type, int32_t channels, ChannelFormat requested);
    // Returns true when the analysed sound channel changed.
    bool setChannelFormat(ChannelFormat format);
    void makeMono();
    void makeStereo();

    int audioChannelCount() const;
    ChannelFormat analysisChannelSelection() const;
    int bytesPerSecond() const;
    int streamChannelCount() const;
    int streamBytesPerFrame() const;
    int portAudioSampleFormat() const;
    unsigned long rtAudioSampleFormat() const;
    void toSoundFileInfo(SF_INFO& info) const;

    bool operator==(const AudioFormat&) const = default;
};

// What is asked of an input device.
struct RecordingFormat {
    int32_t sampleRate = 0;
    ChannelFormat channelFormat = ChannelFormat::Mono;
    BitDepthType bitDepthType = BitDepthType::Int16;

    bool operator==(const RecordingFormat&) const = default;
};

// What a playback source reports to its player.
struct PlaybackFormat {
    int32_t sampleRate = 0;
    int16_t channels = 0;
    int16_t bitsPerSample = 0;

    int portAudioSampleFormat() const;

    bool operator==(const PlaybackFormat&) const = default;
};

// Library codes, kept here so that callers need not include the audio libraries' headers. Named
// apart from the libraries' own macros, so that either header may come first.
namespace AudioLibraryCodes {
inline constexpr int portAudioFloat32 = 0x00000001;
inline constexpr int portAudioInt24 = 0x00000004;
inline constexpr int portAudioInt16 = 0x00000008;
inline constexpr unsigned long rtAudioSInt16 = 0x2;
inline constexpr unsigned long rtAudioFloat32 = 0x10;
inline constexpr int sfWavPcm16 = 0x10002;
inline constexpr int sfWavPcm24 = 0x10003;
inline constexpr int sfWavFloat = 0x10006;
}

BitDepthType bitDepthTypeFromBits(int bits);
int bitsForBitDepthType(BitDepthType type);
int soundFileFormatForBitDepthType(BitDepthType type);
int channelCountForFormat(ChannelFormat format);
// Left and right exchanged; values outside the six channel formats come back unchanged.
ChannelFormat mirroredChannelFormat(ChannelFormat format);

const wchar_t* bitDepthName(BitDepthType type);
const wchar_t* channelFormatName(ChannelFormat format);
const wchar_t* bitDepthName(const RecordingFormat& format);
const wchar_t* channelFormatName(const RecordingFormat& format);

void setAudioFormat(PlaybackFormat& format, int channels, int sampleRate, int bitsPerSample);

// The channel formats a settings page offers for an input device with deviceChannels channels,
// and the position of the current one in that list (0 when absent).
void channelFormatChoices(int deviceChannels, ChannelFormat current, bool eggMode,
                          std::vector<ChannelFormat>& list, int& index);
