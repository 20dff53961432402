#include "app/cmdline/SampleFiles.h"

#include "engine/store/storage/SoundFile.h"
#include "foundation/IO.h"
#include "kit/KitTone.h"
#include "options/FrequencyConverter.h"

#include <cmath>
#include <numbers>

namespace SampleFilesDetail
{
constexpr int kSampleRate = 44100;
constexpr int kBeatFrames = kSampleRate / 4;
constexpr double kAmplitude = 0.9;

// The equal-tempered frequency of the note nearest to the given value (A4 = 440 Hz).
double tempered(double hz)
{
    return FrequencyConverter::defaultInstance().temperedFrequency(hz);
}

// Opens path as 16-bit FLAC and writes the interleaved frames; a file that cannot be opened is
// left unwritten.
void writeFlac(const std::wstring& path, int channels, int sampleRate, const std::vector<double>& interleaved)
{
    IO::makeParentFolder(path);
    SoundFile file;
    SF_INFO& info = file.info();
    info = SF_INFO{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    if (!file.open(path, SoundFile::WriteMode))
        return;
    sf_writef_double(file.handle(), interleaved.data(), static_cast<sf_count_t>(interleaved.size() / channels));
    file.close();
}
} // namespace SampleFilesDetail

const std::vector<std::wstring>& sampleFileNames()
{
    static const std::vector<std::wstring> names = {L"04a_clickTrack10.flac", L"04b_clickTrack20.flac",
                                                    L"05c_crossingFrequenciesMerged.flac"};
    return names;
}

void installSampleFiles(const std::wstring& folder)
{
    const std::wstring f = IO::withTrailingBackslash(folder);
    IO::makeParentFolder(f + L"dummy.txt");
    const std::vector<std::wstring>& names = sampleFileNames();
    writeClickTrack(f + names[0], 0.01, 30.0);
    writeClickTrack(f + names[1], 0.02, 30.0);
    writeCrossingTones(f + names[2], SampleFilesDetail::kSampleRate, 60, SampleFilesDetail::tempered(440),
                       SampleFilesDetail::tempered(415), SampleFilesDetail::tempered(466));
}

void writeToneBurst(int length, double amplitude, double phaseStep, std::vector<double>& samples, int start)
{
    const int size = static_cast<int>(samples.size());
    if (start < 0 || start >= size)
        return;
    double phase = 0.0;
    int i = 0;
    for (; i < length; ++i, phase += phaseStep) {
        if (start + i >= size)
            return;
        samples[start + i] = amplitude * std::sin(phase);
    }
    if (i == 0)
        return;
    const double last = samples[start + i - 1];
    for (; start + i < size; ++i, phase += phaseStep) {
        const double value = amplitude * std::sin(phase);
        if (value * last < 0)
            break;
        samples[start + i] = value;
    }
}

void writeClickTrack(const std::wstring& path, double clickSeconds, double totalSeconds)
{
    using SampleFilesDetail::kBeatFrames;
    using SampleFilesDetail::kSampleRate;
    const int frames = static_cast<int>(totalSeconds * kSampleRate);
    std::vector<double> samples(static_cast<size_t>(std::max(frames, 0)), 0.0);
    const int beats = static_cast<int>(totalSeconds * 4);
    const int clickLength = static_cast<int>(std::lround(clickSeconds * kSampleRate));
    const double accent = SampleFilesDetail::tempered(1246);
    const double beat = SampleFilesDetail::tempered(831);
    for (int k = 0; k < beats; ++k) {
        const double hz = k % 4 == 0 ? accent : beat;
        writeToneBurst(clickLength, SampleFilesDetail::kAmplitude, 2 * std::numbers::pi * hz / kSampleRate, samples,
                       k * kBeatFrames);
    }
    SampleFilesDetail::writeFlac(path, 1, kSampleRate, samples);
}

void writeCrossingTones(const std::wstring& path, int sampleRate, int seconds, double steadyHz, double startHz,
                        double endHz)
{
    if (sampleRate <= 0 || seconds <= 0)
        return;
    const int n = seconds * sampleRate;
    std::vector<double> left(static_cast<size_t>(n));
    std::vector<double> right(static_cast<size_t>(n));
    double phase = 0.0;
    if (qdk::tone_64f(left.data(), n, SampleFilesDetail::kAmplitude, steadyHz / sampleRate, &phase) < 0) {
        for (int i = 0; i < n; ++i)
            left[i] = SampleFilesDetail::kAmplitude * std::cos(2 * std::numbers::pi * steadyHz * i / sampleRate);
    }
    double phi = 0.0;
    for (int i = 0; i < n; ++i) {
        right[i] = SampleFilesDetail::kAmplitude * std::sin(phi);
        phi += 2 * std::numbers::pi / sampleRate * (startHz + (static_cast<double>(i) / n) * (endHz - startHz));
    }
    std::vector<double> interleaved(static_cast<size_t>(n) * 2);
    for (int i = 0; i < n; ++i) {
        interleaved[2 * i] = left[i];
        interleaved[2 * i + 1] = right[i];
    }
    SampleFilesDetail::writeFlac(path, 2, sampleRate, interleaved);
}
