#pragma once
// The one way the core runs work on several threads. Tasks go to a few threads of the queue's
// own and are waited for by ticket, oldest first, so a caller takes results in the order it
// handed the work in, whatever order the threads finish it in. A queue of one thread runs its
// tasks one after the other, in order.
#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "platform.h"

namespace ts {

class WorkQueue {
  public:
    using Ticket = uint64_t;  // 0 stands for "nothing handed in yet"

    // 0 threads: one for every core this process may use. When no thread can be started the
    // tasks run at once on the thread that hands them in.
    explicit WorkQueue(unsigned threads = 0);
    // Tasks not started are dropped; running ones are waited for.
    ~WorkQueue();
    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;

    unsigned threads() const { return static_cast<unsigned>(std::max<size_t>(threads_.size(), 1)); }

    Ticket submit(std::function<void()> task);
    // Waits until the task of `ticket` and every one handed in before it are through; then
    // rethrows the first exception a task threw, once.
    void waitFor(Ticket ticket);
    void waitAll() { waitFor(last_); }
    // Tasks not started yet are dropped: they count as through without running.
    void cancel();

  private:
    void loop();
    // Runs the task and marks it through, keeping its error for the waiters.
    void run(Ticket ticket, std::function<void()>& task);
    void finished(Ticket ticket);  // with the lock held

    std::mutex m_;
    std::condition_variable wake_, through_;
    std::deque<std::pair<Ticket, std::function<void()>>> todo_;
    std::set<Ticket> early_;  // through before an older task
    Ticket last_ = 0;         // handed in (the submitting thread only)
    Ticket throughUpTo_ = 0;  // every task up to this one is through
    bool stop_ = false;
    std::exception_ptr error_;
    std::vector<std::thread> threads_;
};

// Items worked on by a WorkQueue and taken back in the order they were handed in. At most
// `ahead` items are held: the caller takes the oldest before it hands in more (see full()).
template <class Item>
class OrderedWork {
  public:
    using Work = std::function<void(Item&)>;

    // 0 ahead: one item for every thread and one more.
    explicit OrderedWork(Work work, unsigned threads = 0, size_t ahead = 0)
        : work_(std::move(work)), queue_(threads), ahead_(ahead ? ahead : queue_.threads() + 1) {}
    ~OrderedWork() { queue_.cancel(); }  // items_ outlives the tasks: queue_ goes first

    bool full() const { return items_.size() >= ahead_; }
    bool empty() const { return items_.empty(); }
    size_t size() const { return items_.size(); }

    // The item stays where it is until it is popped.
    Item& push(Item item) {
        Entry& e = items_.emplace_back(std::move(item));
        e.ticket = queue_.submit([this, &e] { work_(e.item); });
        return e.item;
    }
    // The oldest item once its work is through; rethrows what the work threw.
    Item& front() {
        queue_.waitFor(items_.front().ticket);
        return items_.front().item;
    }
    void pop() { items_.pop_front(); }

  private:
    struct Entry {
        explicit Entry(Item i) : item(std::move(i)) {}
        Item item;
        WorkQueue::Ticket ticket = 0;
    };
    Work work_;
    std::deque<Entry> items_;  // a deque keeps its elements in place as it grows
    WorkQueue queue_;
    size_t ahead_;
};

}  // namespace ts
