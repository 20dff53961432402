// Progress of long file operations (open, save, consolidation, cache building). Called on the
// thread that runs the operation; callers test the pointer for null.
#pragma once

#include <QString>

class WaveViewLoadListener {
public:
    virtual ~WaveViewLoadListener() = default;
    // A new step begins with this text; an earlier cancel request is cleared.
    virtual void start(const QString& text, bool showNow) = 0;
    // The same with a UI string.
    virtual void startWithStringId(unsigned stringId) = 0;
    // Percent done; false when the operation is to stop.
    virtual bool progress(double percent) = 0;
    virtual bool isCancelled() = 0;
    virtual void finish(bool success) = 0;
};
