/*
 * Hands tasks to worker threads and tracks completion by ticket. submit numbers a task and queues
 * it, loop takes the oldest, and run executes it outside the lock, then has finished advance
 * throughUpTo_, the mark waitFor watches. m_ guards everything the workers share; last_ is read
 * and written without it.
 */
#include "workqueue.h"

#include <system_error>

namespace ts {

WorkQueue::WorkQueue(unsigned threads) {
    if (threads == 0) threads = os::UsableCores();
    for (unsigned i = 0; i < threads; ++i) {
        try {
            threads_.emplace_back([this] { loop(); });
        } catch (const std::system_error&) {
            break;  // fewer threads do the same work
        }
    }
}

WorkQueue::~WorkQueue() {
    {
        std::lock_guard lock(m_);
        stop_ = true;
        // Unlike cancel, this marks no ticket as through, so no thread may still be in waitFor by
        // now.
        todo_.clear();
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
}

WorkQueue::Ticket WorkQueue::submit(std::function<void()> task) {
    const Ticket ticket = ++last_;
    if (threads_.empty()) {
        run(ticket, task);
        return ticket;
    }
    {
        std::lock_guard lock(m_);
        todo_.emplace_back(ticket, std::move(task));
    }
    wake_.notify_one();
    return ticket;
}

void WorkQueue::waitFor(Ticket ticket) {
    std::unique_lock lock(m_);
    through_.wait(lock, [&] { return throughUpTo_ >= ticket; });
    // The error may come from a newer task than `ticket`: error_ keeps whichever was stored first
    // in time.
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
}

void WorkQueue::cancel() {
    {
        std::lock_guard lock(m_);
        // Dropped tickets must still be counted, or throughUpTo_ would stop short of them and
        // later waits would never end.
        for (const auto& [ticket, task] : todo_) finished(ticket);
        todo_.clear();
    }
    through_.notify_all();
}

void WorkQueue::finished(Ticket ticket) {
    // With throughUpTo_ at 3, ticket 5 is parked in early_; once 4 finishes, the loop below moves
    // the mark to 4, then 5.
    if (ticket != throughUpTo_ + 1) {
        early_.insert(ticket);
        return;
    }
    throughUpTo_ = ticket;
    while (!early_.empty() && *early_.begin() == throughUpTo_ + 1) {
        throughUpTo_ = *early_.begin();
        early_.erase(early_.begin());
    }
}

void WorkQueue::loop() {
    for (;;) {
        std::pair<Ticket, std::function<void()>> job;
        {
            std::unique_lock lock(m_);
            wake_.wait(lock, [&] { return stop_ || !todo_.empty(); });
            if (stop_) return;
            job = std::move(todo_.front());
            todo_.pop_front();
        }
        run(job.first, job.second);
        // Waiters may want different tickets, so all of them recheck.
        through_.notify_all();
    }
}

void WorkQueue::run(Ticket ticket, std::function<void()>& task) {
    std::exception_ptr error;
    try {
        task();
    } catch (...) {
        error = std::current_exception();
    }
    task = nullptr;  // what the task holds goes before its waiter wakes
    std::lock_guard lock(m_);
    if (error && !error_) error_ = std::move(error);
    // Let go under the lock: a waiter that rethrows the error then holds it alone.
    error = nullptr;
    finished(ticket);
}

}  // namespace ts
