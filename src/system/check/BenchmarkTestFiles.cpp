#include "system/check/BenchmarkTestFiles.h"

#include "engine/store/audio/AudioFormat.h"
#include "engine/store/database/FileMarker.h"
#include "engine/store/storage/SoundFile.h"
#include "foundation/IO.h"
#include "foundation/StringUtils.h"
#include "options/FrequencyConverter.h"
#include "options/FundamentalSequence.h"
#include "options/Profile.h"
#include "options/SliderLine.h"
#include "options/ToneGeneratorOptions.h"
#include "tonegen/SoundGenerator.h"
#include "tonegen/SoundGeneratorStream.h"

#include <chrono>
#include <cmath>
#include <mutex>

namespace {

const wchar_t* const kPitchProfileText =
    LR"(
<ToneGeneratorOptions name="slow vibrato ascending" readOnly="false" isDefault="false" description="ascending scale with continuous pitch" category="Basic Waveforms" waveformType="0" fundamentalType="4" duration="7.0" addToEndOfFile="true" fundamentalFrom="110.0" fundamentalTo="220.0" returnToStart="false" limitToOneOctave="true" transitionFraction="50.0" breathiness="10.0" overtoneNumberType="1" numHarmonics="12" maxHarmonicFrequency="24000" overtoneSpacingType="0" addFactor="1.0" lacunarity="2.0" overtoneAmplitudeType="2" harmonicAmplitudeDelta="-6.0" applyFormantFilter="true" magnitudeType="0" fromMagnitude="0.0" toMagnitude="-100.0" normalizationInterval="0.25" compressDynamicRange="false" selectedModifier="4" releaseVersion="7"><DefaultNode timeFraction="0.0" smoothness="20.0" color="0"><Filters><Filter enabled="true" frequency="573.0" bandwidth="53.0"/><Filter enabled="true" frequency="2165.0" bandwidth="97.0"/><Filter enabled="true" frequency="2500.0" bandwidth="109.0"/><Filter enabled="true" frequency="2700.0" bandwidth="117.0"/><Filter enabled="true" frequency="2900.0" bandwidth="125.0"/><Filter enabled="false" frequency="3500.0" bandwidth="150.0"/></Filters></DefaultNode><SineWaveParams><SineWaveParam enabled="true" frequency="5.0" amplitude="50.0" target="0"/></SineWaveParams><GradientParams><GradientParam enabled="true" type="0" returnToStart="false" isLog="true" from="100.0" to="50.118723362727224" stepSize="0.0" target="1"/><GradientParam enabled="true" type="0" returnToStart="false" isLog="false" from="100.0" to="70.0" stepSize="0.0" target="2"/><GradientParam enabled="true" type="1" returnToStart="false" isLog="false" from="50.0" to="100.0" stepSize="0.0" target="3"/></GradientParams></ToneGeneratorOptions>)";

} // namespace

const Options::ToneGeneratorOptions& fftTestProfile()
{
    static Options::ToneGeneratorOptions profile;
    static std::once_flag made;
    std::call_once(made, [] {
        const FrequencyConverter& frequencies = FrequencyConverter::instance();
        profile.waveformType = Options::ToneGeneratorOptions::SineWaveform;
        profile.fundamentalType = Options::ToneGeneratorOptions::SemitoneSteps;
        profile.fundamentalFrom = frequencies.temperedFrequency(16.0);
        profile.fundamentalTo = frequencies.temperedFrequency(8372.0);
        profile.magnitudeType = Options::ToneGeneratorOptions::NoNormalisation;
        profile.breathiness = 0.0;
        auto noise = profile.noiseParams.find(0);
        if (noise == profile.noiseParams.end()) {
            Options::NoiseParam fresh;
            fresh.frequency = 5.0;
            fresh.amplitude = 1.0;
            fresh.numOvertones = 1;
            fresh.lacunarity = 2.0;
            fresh.dbDelta = -6.0;
            noise = profile.noiseParams.emplace(0, fresh).first;
        }
        noise->second.enabled = true;
        auto gradient = profile.gradientParams.find(1);
        if (gradient == profile.gradientParams.end()) {
            Options::GradientParam fresh;
            fresh.target = 1;
            fresh.stepSize = 10.0;
            fresh.returnToStart = false;
            gradient = profile.gradientParams.emplace(1, fresh).first;
        }
        gradient->second.enabled = true;
        gradient->second.type = Options::GradientParam::StraightLine;
        gradient->second.isLog = false;
        gradient->second.from = 10.0;
        gradient->second.to = 50.0;
        profile.overtoneNumberType = Options::ToneGeneratorOptions::AllBelowNyquist;
        profile.harmonicAmplitudeDelta = -3.0;
        profile.duration = 600.0;
        profile.blockDuration = 0.002;
    });
    return profile;
}

Options::ToneGeneratorOptions pitchTestProfile()
{
    Options::ToneGeneratorOptions profile;
    profile.loadFromString(kPitchProfileText); // a fixed text that always parses
    return profile;
}

double renderToneProfile(const Options::ToneGeneratorOptions& profile, std::vector<float>& samples, int framesPerCall,
                         const QString* path, int sampleRate, int bitDepthType, FileMarkerData* markers,
                         const std::function<bool()>& keepGoing)
{
    using Clock = std::chrono::steady_clock;
    SoundGenerator generator(framesPerCall);
    SoundGeneratorStream stream(generator, false);
    stream.restart(profile, double(sampleRate), 42);
    samples.clear();
    if (samples.capacity() < std::size_t(std::max(generator.totalLength, 0)))
        samples.reserve(std::size_t(generator.totalLength));
    const auto t0 = Clock::now();
    for (int32_t n = stream.renderBlock(); n > 0; n = stream.renderBlock()) {
        samples.insert(samples.end(), stream.output(), stream.output() + n);
        // Asked after every block: one block of a sound with a thousand partials takes a while.
        if (keepGoing && !keepGoing()) {
            samples.clear();
            return -1.0;
        }
    }
    const auto t1 = Clock::now();

    std::wstring text;
    if (markers && profile.isStepwiseFundamental()) {
        constexpr int32_t resolution = 1000;
        FundamentalSequence sequence;
        sequence.build(resolution, profile.fundamentalFrom, profile.fundamentalTo, profile.returnToStart,
                       profile.fundamentalType, profile.transitionFraction, &profile.customSteps);
        FileMarkerData list;
        const double secondsPerFrame = sampleRate >= 1 ? 1.0 / sampleRate : 0.0;
        const double half = double(sequence.transitionLength - 1) / (resolution - 1) * 0.5;
        const int count = int(sequence.startTimes.size());
        for (int i = 0; i < count; ++i) {
            const double start = i == 0 ? 0.0 : half + sequence.startTimes[std::size_t(i)];
            const double end = i + 1 < count ? half + sequence.startTimes[std::size_t(i + 1)] : 1.0;
            const double cents = i < int(sequence.positions.size()) ? sequence.positions[std::size_t(i)] : 0.0;
            const float frequency = float(profile.fundamentalFrom * std::exp(cents * 0.0005776226504666211));
            const std::wstring label = formatLineLabel(true, true, true, i + 1, frequency, false, -1, 0.f);
            list.addMarker(profile.duration * start, profile.duration * end, secondsPerFrame, label, kMarkerCodeAuto, 0);
        }
        FileMarkerDBXMLContent content(&list, true);
        Profile document;
        document.registerPart(&list);
        document.storeParts(true, true);
        document.toXmlText(text, true);
        *markers = list;
    }

    if (path) {
        IO::makeParentFolder(*path, false);
        IO::removeFile(*path);
        if (!IO::fileExists(*path)) {
            SoundFile file;
            file.info().channels = 1;
            file.info().format = soundFileFormatForBitDepthType(static_cast<BitDepthType>(bitDepthType));
            file.info().samplerate = sampleRate;
            if (file.open(*path, SoundFile::WriteMode)) {
                file.writef_float(samples.data(), int64_t(samples.size()));
                if (!text.empty())
                    file.setCommentString(wideToUtf8(text));
                file.close();
            }
        }
    }
    return double(std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count()) / 1e6;
}

qint64 testSoundFileBytes(double seconds, int sampleRate)
{
    return 44 + qint64(std::ceil(seconds * sampleRate)) * 2;
}
