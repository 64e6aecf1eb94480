/*
 * Exercises the task queue and the ordered pipeline with real threads. Tasks sleep for random
 * times so that they finish out of order, while results and tickets must still follow the order of
 * submission. Further tests cover errors thrown by a task, cancelling, and destroying a queue that
 * still has work. Where timing decides how many tasks run, the checks give a bound instead of an
 * exact count.
 */
#include "workqueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace ts {
namespace {

void sleepSome(std::mt19937& random) {
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 300));
}

TEST(WorkQueue, ResultsAreTakenInTheOrderTheWorkWentIn) {
    for (unsigned threads : {1u, 2u, 4u}) {
        OrderedWork<std::pair<int, int>> work(
            [](std::pair<int, int>& item) {
                // One generator per worker thread needs no lock; the thread's id as seed lets the
                // workers pause differently.
                thread_local std::mt19937 random(
                    std::hash<std::thread::id>()(std::this_thread::get_id()));
                sleepSome(random);
                item.second = item.first * item.first;
            },
            threads, 3);
        std::vector<int> taken;
        for (int i = 0; i < 200; ++i) {
            while (work.full()) {
                // Items go in with second at 0, so finding the square shows that the work was done
                // before front() handed the item out.
                EXPECT_EQ(work.front().second, work.front().first * work.front().first);
                taken.push_back(work.front().first);
                work.pop();
            }
            // The loop above has made room, so the size stays within the limit of 3.
            work.push({i, 0});
            EXPECT_LE(work.size(), 3u);
        }
        while (!work.empty()) {
            taken.push_back(work.front().first);
            work.pop();
        }
        ASSERT_EQ(taken.size(), 200u) << threads;
        for (int i = 0; i < 200; ++i) EXPECT_EQ(taken[static_cast<size_t>(i)], i) << threads;
    }
}

TEST(WorkQueue, WaitingForATicketWaitsForEveryTaskBeforeIt) {
    WorkQueue queue(3);
    std::atomic<int> done{0};
    std::mt19937 random(7);
    WorkQueue::Ticket last = 0;
    for (int i = 0; i < 100; ++i) {
        const auto pause = std::chrono::microseconds(random() % 500);
        last = queue.submit([&done, pause] {
            std::this_thread::sleep_for(pause);
            ++done;
        });
        if (i == 49) {
            queue.waitFor(last);
            // Tasks 0 to 49 are in by now, and each counts itself after its pause; fewer than 50
            // would mean the wait ended while an earlier task was still running.
            EXPECT_GE(done.load(), 50);
        }
    }
    queue.waitAll();
    EXPECT_EQ(done.load(), 100);
}

TEST(WorkQueue, AnErrorComesBackOnce) {
    for (unsigned threads : {0u, 1u, 2u}) {
        WorkQueue queue(threads);
        queue.submit([] {});
        // The submit calls stand outside the try block, so even with 0 threads the error has to
        // come out of waitFor and not out of submit.
        const auto bad = queue.submit([] { throw std::runtime_error("broken piece"); });
        queue.submit([] {});
        try {
            queue.waitFor(bad);
            ADD_FAILURE() << "no error with " << threads << " threads";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "broken piece");
        }
        EXPECT_NO_THROW(queue.waitAll());
    }
}

TEST(WorkQueue, CancelDropsTasksNotStartedAndEndsTheWaits) {
    WorkQueue queue(1);
    std::atomic<bool> release{false};
    std::atomic<int> ran{0};
    // Holds the single worker until release is set, so none of the 50 tasks behind it can run
    // before the cancel. Setting release before cancelling would let them through.
    queue.submit([&] {
        while (!release) std::this_thread::yield();
        ++ran;
    });
    WorkQueue::Ticket last = 0;
    for (int i = 0; i < 50; ++i) last = queue.submit([&] { ++ran; });
    queue.cancel();
    release = true;
    // The ticket belongs to a task that was most likely dropped; the wait has to return all the
    // same.
    queue.waitFor(last);
    EXPECT_LE(ran.load(), 2);  // the running task, and at most one taken before the cancel
}

TEST(WorkQueue, AQueueGoneWithTasksWaitingEndsCleanly) {
    std::atomic<int> ran{0};
    {
        OrderedWork<int> work(
            [&](int&) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                ++ran;
            },
            2, 100);
        // The limit of 100 takes all the items without a pop. Two workers at 1 ms an item need
        // about 50 ms, far longer than the pushing, so the end of the block finds items still
        // waiting.
        for (int i = 0; i < 100; ++i) work.push(i);
    }
    EXPECT_LT(ran.load(), 100);
}

}  // namespace
}  // namespace ts
