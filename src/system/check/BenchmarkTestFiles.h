#pragma once
// The long test sounds of the FFT and pitch benchmarks: synthesised with the tone generator from
// fixed profiles and written as mono WAV files with one marker per pitch step in their comment,
// or loaded as they are when the file exists.

#include <QString>

#include <functional>
#include <string>
#include <vector>

class FileMarkerData;

namespace Options {
class ToneGeneratorOptions;
}

// Sine semitone steps over nine octaves from the tempered note nearest 16 Hz, with noise and a
// rising gradient: made once per process, at the reference pitch set then.
const Options::ToneGeneratorOptions& fftTestProfile();
// "slow vibrato ascending": a triad with vibrato and resonances, as the pitch benchmark uses it
// before its duration is set.
Options::ToneGeneratorOptions pitchTestProfile();

// Renders the profile into samples (replacing them). With markers, the step markers of a stepwise
// profile are built into them; with a path, the sound is written there (mono, bitDepthType's
// sample format) with the markers' settings document in its comment. Answers the rendering
// milliseconds (without markers and file). keepGoing, when given, is asked between blocks: once it
// answers false the rendering stops, nothing is written and the answer is negative.
double renderToneProfile(const Options::ToneGeneratorOptions& profile, std::vector<float>& samples, int framesPerCall,
                         const QString* path, int sampleRate, int bitDepthType, FileMarkerData* markers,
                         const std::function<bool()>& keepGoing = {});

// The bytes of a test sound file of `seconds` at `sampleRate` as it is generated (mono 16-bit WAV).
qint64 testSoundFileBytes(double seconds, int sampleRate);
