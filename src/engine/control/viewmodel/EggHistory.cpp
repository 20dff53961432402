/*
 * Builds one EGG history column from a sample window. The model is loaded, given a position and
 * analysed, in that order, and its results are read only if analyse succeeds. The column is a
 * fixed record followed by the enabled outputs, and the caller's buffer must hold columnLength()
 * floats.
 */
#include "engine/control/viewmodel/EggHistory.h"

#include "engine/signal/analysis/SpectrogramColumnRequest.h"

#include <cmath>
#include <cstring>

void EggHistoryAnalyzer::initialize(int sampleRate, const Options::AnalyzerData& analyzer,
                                    const Options::QMOptions& egg, const Options::EggDisplaySettings& display)
{
    model_->initialise(sampleRate, analyzer, egg, display);
}

void EggHistoryAnalyzer::setOutputSizes(int first, int second)
{
    model_->setOutputSizes(model_->outputEnabled(0) ? first : 0, model_->outputEnabled(1) ? second : 0);
}

int EggHistoryAnalyzer::columnLength() const
{
    // A disabled output takes no room: with only the second enabled, at 32 values, n is 4 + 32 =
    // 36 and its values start at index 4.
    int n = kRecordValues;
    for (int i = 0; i < 2; ++i)
        if (model_->outputEnabled(i))
            n += model_->outputSize(i);
    return n;
}

void EggHistoryAnalyzer::analyze(const float* samples, float* out, SpectrogramColumnRequest& request)
{
    const int frames = request.end - request.start;
    const int length = columnLength();
    if (frames <= 0) {
        std::memset(out, 0, sizeof(float) * static_cast<std::size_t>(length));
        return;
    }
    model_->loadWindow(samples, frames, request.valuesPerFrame);
    // The middle of the requested range: start 100 and end 201 give 150.5, which rounds to 151.
    model_->setAnalysisPosition(static_cast<int>(std::round(request.start + (request.end - request.start) * 0.5)));
    if (!model_->analyse()) {
        std::memset(out, 0, sizeof(float) * static_cast<std::size_t>(length));
        return;
    }
    out[0] = static_cast<float>(model_->mainMeasurement());
    model_->results(out + 1);
    float* p = out + kRecordValues;
    for (int i = 0; i < 2; ++i) {
        if (!model_->outputEnabled(i))
            continue;
        const int n = model_->outputSize(i);
        std::memcpy(p, model_->output(i), sizeof(float) * static_cast<std::size_t>(n));
        p += n;
    }
}
