// Input level history behind the level meters: a short moving mean of block levels and a
// held peak over a longer window. Written and read on the recorder's thread.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

// Running maximum over the last n values. Constant time per push, except for one scan of
// the window when the current maximum drops out of it.
class RunningMax
{
public:
    explicit RunningMax(int n);

    void push(float x);
    float max() const { return values[static_cast<std::size_t>(maxIndex)]; }

private:
    int writeIndex = 0;
    int maxIndex = 0;
    std::vector<float> values;
};

class LevelHistory
{
public:
    LevelHistory();

    // Smallest and largest sample of the last block; set these before each push.
    float blockMin = 0.0f;
    float blockMax = 0.0f;

    // Held peak over the last 60 block levels.
    RunningMax peak;

    // Blocks with a non-finite sample bound are skipped.
    void push();
    double mean() const;

private:
    static constexpr int kCapacity = 6;

    int capacity = kCapacity;
    int count = 0;
    int position = 0;
    double sum = 0.0;
    std::array<double, kCapacity> levels{};
};
