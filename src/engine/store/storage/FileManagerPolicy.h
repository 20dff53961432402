// The eight sample-format policies: one per stored sample type (16-bit integer or float) and
// channel handling (mono, stereo, left only, right only). A policy writes raw recorded bytes to
// the record file, converts them to one float per frame for the live views, reads frames through
// an edit list in its sample type, copies frames between files and applies fade curves.
// Stateless apart from the owner; used inside the file manager's operations under its file lock,
// except readForPlayback and applyFadeCurve, which run in the player's pull.
#pragma once

#include <cstdint>

class FileManager;
class SoundFile;
class ScratchBuffer;
class BlockList;
class FadeCurve;
class TransferProgress;

class FileManagerPolicy {
public:
    virtual ~FileManagerPolicy() = default;
    void setOwner(FileManager* owner) { m_owner = owner; }

    virtual int bitsPerSample() const = 0;
    // Format code of a new file: WAV 16-bit PCM or WAV float.
    virtual int soundFileFormat() const = 0;
    virtual int storedChannelCount() const = 0;
    // Reads frames at start through the main list from the playback handles, as floats, never
    // averaging; answers frames.
    virtual int readForPlayback(float* buffer, int frames, int start, ScratchBuffer& scratch) = 0;
    // Reads through list (the main list when null) from the main handles. readFloat is provided by
    // the float policies only, readShort by the 16-bit ones; the others leave the buffer untouched.
    virtual void readFloat(float* buffer, int start, int count, bool average, ScratchBuffer& scratch, const BlockList* list);
    virtual void readShort(short* buffer, int start, int count, bool average, ScratchBuffer& scratch, const BlockList* list);
    // Multiplies the samples in place by the curve from curvePosition on.
    virtual void applyFadeCurve(float* samples, int frames, int curvePosition, const FadeCurve& curve) = 0;
    // Writes raw frames to the record file; answers the frames the library wrote.
    virtual int writeRaw(const void* raw, int byteCount, ScratchBuffer& scratch) = 0;
    // One float per frame.
    virtual void rawToFloat(const void* raw, int byteCount, float* out, int frames) = 0;
    virtual int rawFrameSize() const = 0;
    int rawFrameCount(int byteCount) const { return byteCount / rawFrameSize(); }
    int fileBytesForFrames(int frames) const { return frames * storedChannelCount() * (bitsPerSample() / 8); }
    // Copies frames from the source's read position to the target's write position in chunks of
    // 80000; answers the frames copied, fewer when a read or write fell short. With
    // silenceForMissing, frames the source no longer holds (a file another program shortened)
    // are written as silence and counted in missing.
    virtual int64_t copyFrames(SoundFile& source, SoundFile& target, int64_t frames, TransferProgress* progress,
                               ScratchBuffer& scratch, bool silenceForMissing, int64_t* missing) = 0;

protected:
    FileManager* m_owner = nullptr;
};

namespace FileManagerPolicies {

// Channel handling: channels of a raw (captured) frame, stored channels, and the channel taken.
struct ChannelFormatMono {
    static constexpr int rawChannels = 1;
    static constexpr int storedChannels = 1;
    static constexpr int picked = -1;
};
struct ChannelFormatStereo {
    static constexpr int rawChannels = 2;
    static constexpr int storedChannels = 2;
    static constexpr int picked = -1;
};
template <int Channel>
struct ExtractSingleChannel {
    static constexpr int rawChannels = 2;
    static constexpr int storedChannels = 1;
    static constexpr int picked = Channel;
};

template <class Sample, class ChannelHandling>
class FileManagerPolicyImpl : public FileManagerPolicy {
public:
    int bitsPerSample() const override;
    int soundFileFormat() const override;
    int storedChannelCount() const override { return ChannelHandling::storedChannels; }
    int readForPlayback(float* buffer, int frames, int start, ScratchBuffer& scratch) override;
    void readFloat(float* buffer, int start, int count, bool average, ScratchBuffer& scratch, const BlockList* list) override;
    void readShort(short* buffer, int start, int count, bool average, ScratchBuffer& scratch, const BlockList* list) override;
    void applyFadeCurve(float* samples, int frames, int curvePosition, const FadeCurve& curve) override;
    int writeRaw(const void* raw, int byteCount, ScratchBuffer& scratch) override;
    void rawToFloat(const void* raw, int byteCount, float* out, int frames) override;
    int rawFrameSize() const override { return static_cast<int>(sizeof(Sample)) * ChannelHandling::rawChannels; }
    int64_t copyFrames(SoundFile& source, SoundFile& target, int64_t frames, TransferProgress* progress,
                       ScratchBuffer& scratch, bool silenceForMissing, int64_t* missing) override;

private:
    template <class T>
    void readThrough(T* buffer, int start, int count, bool average, ScratchBuffer& scratch, const BlockList* list,
                     bool playbackHandles);
};

template <class ChannelHandling>
class FileManagerPolicy16BitBase : public FileManagerPolicyImpl<short, ChannelHandling> {};
template <class ChannelHandling>
class FileManagerPolicyFloatBase : public FileManagerPolicyImpl<float, ChannelHandling> {};

class FileManagerPolicy16BitMono final : public FileManagerPolicy16BitBase<ChannelFormatMono> {};
class FileManagerPolicy16BitStereo final : public FileManagerPolicy16BitBase<ChannelFormatStereo> {};
class FileManagerPolicy16BitLeftOnly final : public FileManagerPolicy16BitBase<ExtractSingleChannel<0>> {};
class FileManagerPolicy16BitRightOnly final : public FileManagerPolicy16BitBase<ExtractSingleChannel<1>> {};
class FileManagerPolicyFloatMono final : public FileManagerPolicyFloatBase<ChannelFormatMono> {};
class FileManagerPolicyFloatStereo final : public FileManagerPolicyFloatBase<ChannelFormatStereo> {};
class FileManagerPolicyFloatLeftOnly final : public FileManagerPolicyFloatBase<ExtractSingleChannel<0>> {};
class FileManagerPolicyFloatRightOnly final : public FileManagerPolicyFloatBase<ExtractSingleChannel<1>> {};

// Positions of the eight policies in the file manager's table.
enum PolicyIndex : int {
    Index16BitMono = 0,
    IndexFloatMono = 1,
    Index16BitStereo = 2,
    IndexFloatStereo = 3,
    Index16BitLeftOnly = 4,
    IndexFloatLeftOnly = 5,
    Index16BitRightOnly = 6,
    IndexFloatRightOnly = 7,
};

} // namespace FileManagerPolicies
