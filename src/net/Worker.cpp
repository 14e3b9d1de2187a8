/*
 * Runs posted jobs one at a time on a detached thread. Post, SetFarewell and the destructor only
 * change the state under its lock, and Run picks the changes up. That state is shared by pointer,
 * so it lasts until both the owner and the thread have let go.
 */
#include "net/Worker.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

struct Worker::Shared {
    std::mutex lock;
    std::condition_variable wake;
    std::deque<Job> jobs;
    Job farewell;
    bool ownerGone = false;
};

void Worker::Run(const std::shared_ptr<Shared>& s) {
    std::unique_lock<std::mutex> hold(s->lock);
    for (;;) {
        s->wake.wait(hold, [&] { return !s->jobs.empty() || s->ownerGone; });
        // The wait ended with nothing queued, so the owner is gone; jobs still queued at that
        // moment run first.
        if (s->jobs.empty()) break;
        Job job = std::move(s->jobs.front());
        s->jobs.pop_front();
        // Unlocked while the job runs, so neither Post nor the destructor waits for a slow one.
        hold.unlock();
        job();
        hold.lock();
    }
    Job farewell = std::move(s->farewell);
    hold.unlock();
    if (farewell) farewell();
}

void Worker::StartThread(std::function<void()> body) {
    std::thread(std::move(body)).detach();
}

Worker::Worker(ThreadStart start) : _shared(std::make_shared<Shared>()), _start(start) {}

Worker::~Worker() {
    std::lock_guard<std::mutex> hold(_shared->lock);
    _shared->ownerGone = true;
    _shared->wake.notify_one();
}

bool Worker::Post(Job job) {
    if (_refused) return false;
    {
        std::lock_guard<std::mutex> hold(_shared->lock);
        _shared->jobs.push_back(std::move(job));
        _shared->wake.notify_one();
    }
    if (_started) return true;
    try {
        // Captures the shared state, not this, since the thread may outlive the Worker.
        _start([shared = _shared] { Run(shared); });
        _started = true;
    } catch (const std::system_error&) {
        _refused = true;
        std::lock_guard<std::mutex> hold(_shared->lock);
        _shared->jobs.clear();
        _shared->farewell = nullptr;
    }
    return _started;
}

void Worker::SetFarewell(Job farewell) {
    std::lock_guard<std::mutex> hold(_shared->lock);
    if (!_refused) _shared->farewell = std::move(farewell);
}
