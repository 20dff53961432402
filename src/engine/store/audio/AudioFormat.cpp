/*
 * Describes how sound is captured, stored and analysed, and translates that into PortAudio,
 * RtAudio and libsndfile codes. A format holds two channel layouts: the stream's, which sets the
 * channel count and frame size of the input, and the recording's, which picks the side or sides to
 * analyse. set fills in the first and setChannelFormat the second, while makeMono and makeStereo
 * bring both into line with the channel count. The free functions convert between bit counts,
 * depths, names and layouts.
 */
#include "engine/store/audio/AudioFormat.h"

#include <portaudio.h>
#include <sndfile.h>

#include <algorithm>
#include <cstring>

// Leaves channelFormat as it is. One stored channel may be a side of a stereo input, so StereoLeft
// survives with channels = 1 and still streams two channels; with channels = 2 it becomes Stereo,
// because only the egg layouts are kept there.
void AudioFormat::set(int32_t rate, BitDepthType type, int32_t channels, ChannelFormat requested)
{
    sampleRate = rate;
    bitDepthType = type;
    channelCount = channels;
    if (channels == 0) {
        streamChannelFormat = requested;
    } else if (channels == 1) {
        streamChannelFormat = (requested == ChannelFormat::StereoLeft || requested == ChannelFormat::StereoRight)
                                  ? requested
                                  : ChannelFormat::Mono;
    } else {
        streamChannelFormat =
            (requested == ChannelFormat::AudioLeftEggRight || requested == ChannelFormat::AudioRightEggLeft)
                ? requested
                : ChannelFormat::Stereo;
    }
}

// Returns true when the analysed sound channel changes, not just the layout: StereoLeft to
// AudioLeftEggRight gives false, StereoLeft to AudioRightEggLeft true. The new format is stored in
// either case.
bool AudioFormat::setChannelFormat(ChannelFormat format)
{
    const ChannelFormat old = channelFormat;
    channelFormat = format;
    if (old == format)
        return false;
    // Switching between "one channel of a stereo input" and "that channel beside an EGG
    // channel" keeps the analysed sound channel.
    using CF = ChannelFormat;
    if ((old == CF::StereoLeft && format == CF::AudioLeftEggRight) ||
        (old == CF::AudioLeftEggRight && format == CF::StereoLeft) ||
        (old == CF::StereoRight && format == CF::AudioRightEggLeft) ||
        (old == CF::AudioRightEggLeft && format == CF::StereoRight))
        return false;
    return true;
}

void AudioFormat::makeMono()
{
    channelCount = 1;
    channelFormat = ChannelFormat::Mono;
    streamChannelFormat = ChannelFormat::Mono;
}

void AudioFormat::makeStereo()
{
    channelCount = 2;
    channelFormat = ChannelFormat::Stereo;
    streamChannelFormat = ChannelFormat::Stereo;
}

// Counts channels with sound, so an egg layout gives 1 although channelCount is 2. The count is
// tested first, and the layout matters only from two channels up.
int AudioFormat::audioChannelCount() const
{
    if (channelCount == 0)
        return 0;
    if (channelCount == 1)
        return 1;
    switch (channelFormat) {
    case ChannelFormat::StereoLeft:
    case ChannelFormat::StereoRight:
    case ChannelFormat::AudioLeftEggRight:
    case ChannelFormat::AudioRightEggLeft:
        return 1;
    default:
        return 2;
    }
}

// An egg layout reduces to the side with the sound, in line with setChannelFormat reporting no
// change between the two layouts of a side.
ChannelFormat AudioFormat::analysisChannelSelection() const
{
    if (channelCount == 0)
        return ChannelFormat::NoChannels;
    if (channelCount == 1)
        return ChannelFormat::Mono;
    switch (channelFormat) {
    case ChannelFormat::StereoLeft:
    case ChannelFormat::AudioLeftEggRight:
        return ChannelFormat::StereoLeft;
    case ChannelFormat::StereoRight:
    case ChannelFormat::AudioRightEggLeft:
        return ChannelFormat::StereoRight;
    default:
        return ChannelFormat::Stereo;
    }
}

// Takes 24-bit samples as packed in three bytes: 3 * 2 * 44100 = 264600 for stereo. The captured
// stream differs, see streamBytesPerFrame.
int AudioFormat::bytesPerSecond() const
{
    int bytes = 2;
    if (bitDepthType == BitDepthType::Int24)
        bytes = 3;
    else if (bitDepthType == BitDepthType::Float32)
        bytes = 4;
    return bytes * channelCount * sampleRate;
}

int AudioFormat::streamChannelCount() const
{
    return streamChannelFormat == ChannelFormat::Mono ? 1 : 2;
}

int AudioFormat::streamBytesPerFrame() const
{
    // 24-bit input is captured as float and converted when stored.
    const int perSample = bitDepthType == BitDepthType::Int16 ? 2 : 4;
    // Must match the sample format asked of the audio library: Int24 stereo is 4 * 2 = 8 bytes a
    // frame, as it arrives in Float32.
    return perSample * (streamChannelFormat == ChannelFormat::Mono ? 1 : 2);
}

int AudioFormat::portAudioSampleFormat() const
{
    // The build stops here if the project's own codes drift from PortAudio's.
    static_assert(AudioLibraryCodes::portAudioFloat32 == paFloat32);
    static_assert(AudioLibraryCodes::portAudioInt24 == paInt24);
    static_assert(AudioLibraryCodes::portAudioInt16 == paInt16);
    return bitDepthType == BitDepthType::Int16 ? AudioLibraryCodes::portAudioInt16 : AudioLibraryCodes::portAudioFloat32;
}

unsigned long AudioFormat::rtAudioSampleFormat() const
{
    return bitDepthType == BitDepthType::Int16 ? AudioLibraryCodes::rtAudioSInt16 : AudioLibraryCodes::rtAudioFloat32;
}

void AudioFormat::toSoundFileInfo(SF_INFO& info) const
{
    std::memset(&info, 0, sizeof info);
    info.samplerate = sampleRate;
    info.channels = channelCount;
    info.format = soundFileFormatForBitDepthType(bitDepthType);
}

// Unlike capture, playback asks for true 24-bit samples; sizes other than 24 and 32 fall back to
// 16-bit.
int PlaybackFormat::portAudioSampleFormat() const
{
    if (bitsPerSample == 24)
        return AudioLibraryCodes::portAudioInt24;
    if (bitsPerSample == 32)
        return AudioLibraryCodes::portAudioFloat32;
    return AudioLibraryCodes::portAudioInt16;
}

// An unlisted size such as 8 or 0 becomes Int16, so bitsForBitDepthType gives the same bits back
// for 16, 24 and 32 only.
BitDepthType bitDepthTypeFromBits(int bits)
{
    if (bits == 24)
        return BitDepthType::Int24;
    if (bits == 32)
        return BitDepthType::Float32;
    return BitDepthType::Int16;
}

int bitsForBitDepthType(BitDepthType type)
{
    switch (type) {
    case BitDepthType::Int24:
        return 24;
    case BitDepthType::Float32:
        return 32;
    default:
        return 16;
    }
}

int soundFileFormatForBitDepthType(BitDepthType type)
{
    // libsndfile's code is a container joined by OR with a sample type; 32 bits means float here,
    // not integer PCM.
    static_assert(AudioLibraryCodes::sfWavPcm16 == (SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    static_assert(AudioLibraryCodes::sfWavPcm24 == (SF_FORMAT_WAV | SF_FORMAT_PCM_24));
    static_assert(AudioLibraryCodes::sfWavFloat == (SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    switch (type) {
    case BitDepthType::Int24:
        return AudioLibraryCodes::sfWavPcm24;
    case BitDepthType::Float32:
        return AudioLibraryCodes::sfWavFloat;
    default:
        return AudioLibraryCodes::sfWavPcm16;
    }
}

// One side taken from stereo is one channel, while an egg layout needs both; audioChannelCount
// gives 1 there, as it leaves out the egg channel.
int channelCountForFormat(ChannelFormat format)
{
    switch (format) {
    case ChannelFormat::Mono:
    case ChannelFormat::StereoLeft:
    case ChannelFormat::StereoRight:
        return 1;
    default:
        return 2;
    }
}

// Applying it twice gives the starting format; Mono and Stereo have no sides to swap and pass
// through.
ChannelFormat mirroredChannelFormat(ChannelFormat format)
{
    switch (format) {
    case ChannelFormat::StereoLeft:
        return ChannelFormat::StereoRight;
    case ChannelFormat::StereoRight:
        return ChannelFormat::StereoLeft;
    case ChannelFormat::AudioLeftEggRight:
        return ChannelFormat::AudioRightEggLeft;
    case ChannelFormat::AudioRightEggLeft:
        return ChannelFormat::AudioLeftEggRight;
    default:
        return format;
    }
}

const wchar_t* bitDepthName(BitDepthType type)
{
    switch (type) {
    case BitDepthType::Int16:
        return L"16-bit";
    case BitDepthType::Int24:
        return L"24-bit";
    case BitDepthType::Float32:
        return L"32-bit-float";
    }
    return L"unknown bitdepth";
}

const wchar_t* channelFormatName(ChannelFormat format)
{
    switch (format) {
    case ChannelFormat::Mono:
        return L"Mono";
    case ChannelFormat::Stereo:
        return L"Stereo";
    case ChannelFormat::StereoLeft:
        return L"StereoLeft";
    case ChannelFormat::StereoRight:
        return L"StereoRight";
    case ChannelFormat::AudioLeftEggRight:
        return L"AudioLeftEggRight";
    case ChannelFormat::AudioRightEggLeft:
        return L"AudioRightEggLeft";
    default:
        return L"unknown channelformat";
    }
}

const wchar_t* bitDepthName(const RecordingFormat& format)
{
    return bitDepthName(format.bitDepthType);
}

const wchar_t* channelFormatName(const RecordingFormat& format)
{
    return channelFormatName(format.channelFormat);
}

void setAudioFormat(PlaybackFormat& format, int channels, int sampleRate, int bitsPerSample)
{
    format.sampleRate = sampleRate;
    format.channels = static_cast<int16_t>(channels);
    format.bitsPerSample = static_cast<int16_t>(bitsPerSample);
}

void channelFormatChoices(int deviceChannels, ChannelFormat current, bool eggMode,
                          std::vector<ChannelFormat>& list, int& index)
{
    using CF = ChannelFormat;
    list.clear();
    index = 0;
    // The list is empty here and index is 0, so a caller must check the list before using index.
    if (deviceChannels == 0)
        return;
    if (deviceChannels == 1) {
        list = {CF::Mono};
    } else if (eggMode) {
        list = {CF::Stereo, CF::AudioLeftEggRight, CF::AudioRightEggLeft};
        // current is a copy, so the caller's format stays as it is while the side is carried over
        // to this mode: StereoRight becomes AudioRightEggLeft, index 2.
        if (current == CF::StereoLeft)
            current = CF::AudioLeftEggRight;
        else if (current == CF::StereoRight)
            current = CF::AudioRightEggLeft;
    } else {
        list = {CF::Stereo, CF::StereoLeft, CF::StereoRight};
        if (current == CF::AudioLeftEggRight)
            current = CF::StereoLeft;
        else if (current == CF::AudioRightEggLeft)
            current = CF::StereoRight;
    }
    // A layout the list lacks, such as Mono with two channels, leaves index at 0, the first entry.
    const auto it = std::find(list.begin(), list.end(), current);
    if (it != list.end())
        index = static_cast<int>(it - list.begin());
}
