// Shared helpers of the network and external-tool tests: media made with ffmpeg itself, a
// recording progress listener and a PATH that holds nothing.
#pragma once

#include "Engine/audio/WaveViewModelDataSource.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace nettest {

// Runs a program to its end; true when it exited normally with code 0.
bool runTool(const QString& program, const QStringList& arguments, QByteArray* output = nullptr, int timeoutMs = 60000);
// Makes a media file with ffmpeg's generators: a sine of the given length, and with
// videoWidth > 0 a test picture of that size.
bool makeMedia(const QString& path, double seconds, int sampleRate, int videoWidth = 0, int videoHeight = 0);

class RecordingListener : public WaveViewLoadListener
{
public:
    void start(const QString& text, bool) override { texts.push_back(text); }
    void startWithStringId(unsigned) override {}
    bool progress(double percent) override
    {
        values.push_back(percent);
        if (cancelAfter >= 0 && int(values.size()) >= cancelAfter)
            cancelled = true;
        return !cancelled;
    }
    bool isCancelled() override { return cancelled; }
    void finish(bool) override {}

    std::vector<QString> texts;
    std::vector<double> values;
    bool cancelled = false;
    int cancelAfter = -1;  // cancel once this many progress reports arrived
};

// Sets PATH for the life of the object (tools then are "missing").
class ScopedPath
{
public:
    explicit ScopedPath(const QByteArray& value);
    ~ScopedPath();

private:
    QByteArray saved;
};

} // namespace nettest
