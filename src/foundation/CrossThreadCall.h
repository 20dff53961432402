#pragma once
// Work handed to another thread through Qt's own queues: a call queued to an object's thread, or
// a task for a thread pool. Qt passes it on under locks of its own, which a run-time thread
// checker cannot see (Qt is not built for it), so everything the work captured would look
// unordered to it, and a real race inside the work would drown among such reports. These helpers
// pass the work through one lock of ours as well: held while the work is made and queued, and
// taken as it starts and as it is destroyed. That orders the two for the checker, at the cost of
// a lock that is almost never contended. Not for an audio callback: queuing allocates.

#include <QFuture>
#include <QMetaObject>
#include <QObject>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <mutex>
#include <type_traits>
#include <utility>

namespace CrossThreadCall {

// Recursive: Qt may drop its last reference to a queued call, and so destroy it, while the thread
// that queued it still holds the lock.
inline std::recursive_mutex& handOverLock()
{
    static std::recursive_mutex lock;
    return lock;
}

// The work as queued. It takes the lock before it runs, and also before it is destroyed, which
// Qt does without running it when the context goes first or the application ends before.
template <class Work>
class HandedOver
{
public:
    explicit HandedOver(Work&& w)
        : work(std::move(w))
    {
    }
    HandedOver(const HandedOver& other)
        : work((passLock(), other.work))
    {
    }
    // A task runner may move the work out of its task object on the pool thread before calling it.
    HandedOver(HandedOver&& other)
        : work((passLock(), std::move(other.work)))
    {
    }
    ~HandedOver() { std::lock_guard<std::recursive_mutex> taken(handOverLock()); }

    void operator()()
    {
        {
            std::lock_guard<std::recursive_mutex> taken(handOverLock());
        }
        work();
    }

private:
    static void passLock() { std::lock_guard<std::recursive_mutex> taken(handOverLock()); }

    Work work;
};

// Runs work on context's thread from its event loop; dropped if context is gone by then.
template <class Work>
void post(QObject* context, Work&& work)
{
    std::lock_guard<std::recursive_mutex> lock(handOverLock());
    QMetaObject::invokeMethod(context, HandedOver<std::decay_t<Work>>(std::forward<Work>(work)),
                              Qt::QueuedConnection);
}

// Runs work on one of pool's threads.
template <class Work>
void start(QThreadPool& pool, Work&& work)
{
    std::lock_guard<std::recursive_mutex> lock(handOverLock());
    pool.start(HandedOver<std::decay_t<Work>>(std::forward<Work>(work)));
}

// Runs work on one of pool's threads, with a future to wait for or watch. The pool thread also
// frees the task object that this thread made.
template <class Work>
QFuture<void> run(QThreadPool* pool, Work&& work)
{
    std::lock_guard<std::recursive_mutex> lock(handOverLock());
    return QtConcurrent::run(pool, HandedOver<std::decay_t<Work>>(std::forward<Work>(work)));
}

} // namespace CrossThreadCall
