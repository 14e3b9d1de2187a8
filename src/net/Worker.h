#pragma once

// Work off the window's thread, for a library that can only block (the
// system's name lookup, miniupnpc's calls): one thread of its own that runs
// the jobs handed to it in turn, started at the first.
//
// Its rule for ending, the same for every user: the owner going away never
// waits. The thread finishes the job under way and those still queued, runs
// the farewell job if one was set, and ends. A job therefore holds what it
// touches itself (a shared_ptr), never borrows it from the owner.
//
// A thread the system refuses (std::system_error from std::thread, as under
// a thread limit) is a result, not a crash: Post says so and runs nothing.

#include <functional>
#include <memory>

class Worker {
public:
    using Job = std::function<void()>;
    // Runs body on a new detached thread; throws std::system_error when the
    // system refuses one. The tests hand in one that refuses.
    using ThreadStart = void (*)(std::function<void()> body);
    static void StartThread(std::function<void()> body);

    explicit Worker(ThreadStart start = StartThread);
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Queues job. False when the system refused the thread: the job is
    // dropped, as every later one is.
    bool Post(Job job);
    // The thread's last job once the owner is gone; replaces an earlier one.
    void SetFarewell(Job farewell);
    // The system refused the thread.
    bool Refused() const { return _refused; }

private:
    struct Shared;
    static void Run(const std::shared_ptr<Shared>& shared);
    std::shared_ptr<Shared> _shared;
    ThreadStart _start;
    bool _started = false;
    bool _refused = false;
};
