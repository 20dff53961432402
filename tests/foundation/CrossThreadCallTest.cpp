#include "foundation/CrossThreadCall.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Processes events until the condition holds or two seconds pass.
template <class Condition>
bool settle(Condition done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 2000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return done();
}

TEST(CrossThreadCall, WorkFromOtherThreadsRunsOnTheContextsThreadWithItsOwnCopiesAndNotAfterTheContextIsGone)
{
    QObject context;
    auto gone = std::make_unique<QObject>();
    std::vector<std::pair<int, Qt::HANDLE>> seen;
    int callsOnGone = 0;
    std::vector<std::thread> senders;
    for (int i = 0; i < 4; ++i)
        senders.emplace_back([&, i] {
            std::vector<int> payload(1000, i); // a copy travels with the call
            CrossThreadCall::post(&context, [&seen, payload] {
                seen.emplace_back(payload.front() + payload.back(), QThread::currentThreadId());
            });
            CrossThreadCall::post(gone.get(), [&callsOnGone] { ++callsOnGone; });
        });
    for (std::thread& t : senders)
        t.join();
    gone.reset();
    ASSERT_TRUE(settle([&] { return seen.size() == 4; }));
    std::vector<int> sums;
    for (const auto& [sum, thread] : seen) {
        sums.push_back(sum);
        EXPECT_EQ(thread, QThread::currentThreadId());
    }
    std::sort(sums.begin(), sums.end());
    EXPECT_EQ(sums, (std::vector<int>{0, 2, 4, 6}));
    QCoreApplication::processEvents();
    EXPECT_EQ(callsOnGone, 0);
}

TEST(CrossThreadCall, PoolWorkRunsOnAPoolThreadAndCanAnswerThroughTheQueue)
{
    QThreadPool pool;
    QObject context;
    Qt::HANDLE worker = nullptr;
    int answer = 0;
    CrossThreadCall::start(pool, [&worker, &answer, &context, question = std::vector<int>{20, 22}] {
        const Qt::HANDLE here = QThread::currentThreadId();
        const int sum = question[0] + question[1];
        CrossThreadCall::post(&context, [&worker, &answer, here, sum] {
            worker = here;
            answer = sum;
        });
    });
    ASSERT_TRUE(settle([&] { return answer != 0; }));
    EXPECT_EQ(answer, 42);
    EXPECT_NE(worker, QThread::currentThreadId());
    pool.waitForDone();
}

} // namespace
