// A cache generator that stands in for the waveform summary and the pitch track: a file with a
// header, a count and that many 32-bit values, counting what the store asked of it.
#pragma once

#include "engine/store/audio/WaveViewModelDataSource.h"
#include "engine/store/database/CacheFileStore.h"
#include "engine/signal/dsp/CacheGeneratorBase.h"

#include <QDataStream>
#include <QFile>

#include <vector>

class FakeCacheGenerator : public CacheGeneratorBase
{
public:
    explicit FakeCacheGenerator(int kindNumber, int valueCount = 64) : m_kind(kindNumber), m_count(valueCount) {}

    int kind() const override { return m_kind; }

    bool generate(bool* deferred, WaveViewLoadListener*) override
    {
        ++generated;
        if (deferred)
            *deferred = false;
        values.assign(static_cast<std::size_t>(m_count), 0);
        for (int i = 0; i < m_count; ++i)
            values[static_cast<std::size_t>(i)] = i * 3 + m_kind;
        return true;
    }

    bool loadCache(const QString& path) override
    {
        ++loadAttempts;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        const QByteArray head = f.read(8);
        if (head != QByteArray("QDFAKE01"))
            return false;
        QDataStream in(&f);
        qint64 count = 0;
        in >> count;
        // The count is checked against what the file can hold before anything is allocated.
        if (in.status() != QDataStream::Ok || !cacheCountFits(count, 4, f.size() - f.pos()))
            return false;
        std::vector<qint32> read(static_cast<std::size_t>(count));
        for (qint32& v : read)
            in >> v;
        if (in.status() != QDataStream::Ok)
            return false;
        values = std::move(read);
        ++loaded;
        return true;
    }

    void saveCache(const QString& path) override
    {
        ++saved;
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return;
        f.write("QDFAKE01");
        QDataStream out(&f);
        out << static_cast<qint64>(values.size());
        for (qint32 v : values)
            out << v;
    }

    std::vector<qint32> values;
    int generated = 0;
    int loaded = 0;
    int loadAttempts = 0;
    int saved = 0;

private:
    int m_kind;
    int m_count;
};

// Counts progress notifications and cancels on request.
class FakeLoadListener : public WaveViewLoadListener
{
public:
    void start(const QString&, bool) override { ++starts; }
    void startWithStringId(unsigned id) override
    {
        ++starts;
        lastStringId = id;
    }
    bool progress(double percent) override
    {
        lastPercent = percent;
        if (cancelAt >= 0 && percent >= cancelAt)
            cancelled = true;
        return !cancelled;
    }
    bool isCancelled() override { return cancelled; }
    void finish(bool) override {}

    int starts = 0;
    unsigned lastStringId = 0;
    double lastPercent = -1;
    double cancelAt = -1;
    bool cancelled = false;
};
