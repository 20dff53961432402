// Sequential reading of a sound file, handed to the encoders when saving.
#pragma once

#include <cstdint>

class SoundFile;

class FileManagerReader {
public:
    virtual ~FileManagerReader() = default;
    virtual int sampleRate() = 0;
    virtual int channelCount() = 0;
    // Bits per sample, 0 when unknown.
    virtual int bitsPerSample() = 0;
    // Float files read as 16-bit integers are scaled to full range when on.
    virtual void setFloatIntScaling(bool on) = 0;
    virtual void rewind() = 0;
    virtual int64_t readFloat(float* buffer, int64_t frames) = 0;
    virtual int64_t readShort(short* buffer, int64_t frames) = 0;
};

// Reads through a SoundFile it does not own.
class SoundFileReader : public FileManagerReader {
public:
    explicit SoundFileReader(SoundFile& file) : m_file(file) {}
    int sampleRate() override;
    int channelCount() override;
    int bitsPerSample() override;
    void setFloatIntScaling(bool on) override;
    void rewind() override;
    int64_t readFloat(float* buffer, int64_t frames) override;
    int64_t readShort(short* buffer, int64_t frames) override;

private:
    SoundFile& m_file;
};
