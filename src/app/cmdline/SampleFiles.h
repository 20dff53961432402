// The sample recordings that "/install" writes into the user's sample folder: two click tracks
// (a pulse accented on every fourth beat) and a stereo file in which a steady tone and a slowly
// gliding one cross. Written as 16-bit FLAC at 44100 Hz. GUI thread, before any window exists.
#pragma once

#include <string>
#include <vector>

// "04a_clickTrack10.flac", "04b_clickTrack20.flac", "05c_crossingFrequenciesMerged.flac".
const std::vector<std::wstring>& sampleFileNames();

// Writes the three files into folder (created with its parents). Reports nothing: a file that
// cannot be written stays unwritten. Files of the same names are overwritten.
void installSampleFiles(const std::wstring& folder);

// A mono click track of totalSeconds: four beats per second, the first of every four at D#6, the
// others at G#5, each a sine burst of at least clickSeconds that ends at a zero crossing.
void writeClickTrack(const std::wstring& path, double clickSeconds, double totalSeconds);

// A stereo file: a steady cosine of steadyHz on the left, a sine gliding linearly from startHz to
// endHz on the right, both at 0.9.
void writeCrossingTones(const std::wstring& path, int sampleRate, int seconds, double steadyHz, double startHz,
                        double endHz);

// A sine burst from phase 0 into samples from start: length samples, then on up to (not
// including) the first sample whose sign differs from the last of them; never past the end.
void writeToneBurst(int length, double amplitude, double phaseStep, std::vector<double>& samples, int start);
