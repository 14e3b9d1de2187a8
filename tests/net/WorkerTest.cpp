// The one way work leaves the window's thread: jobs run in turn on a thread
// the helper owns, its owner going away never waits, the farewell job runs
// last, and a thread the system refuses is a result.

#include "net/NameLookup.h"
#include "net/Worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

void Refuse(std::function<void()>) {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
}

// What the jobs write down, shared with the thread, which may outlive the test's objects.
struct Log {
    std::mutex lock;
    std::vector<std::string> lines;
    std::atomic<bool> open{false};
    void Add(const std::string& line) {
        std::lock_guard<std::mutex> hold(lock);
        lines.push_back(line);
    }
    std::vector<std::string> Lines() {
        std::lock_guard<std::mutex> hold(lock);
        return lines;
    }
};

bool WaitFor(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!done() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(1ms);
    return done();
}

TEST(Worker, RunsJobsInTurnAndTheFarewellLastOnceItsOwnerIsGone) {
    auto log = std::make_shared<Log>();
    const auto before = std::chrono::steady_clock::now();
    {
        Worker worker;
        worker.SetFarewell([log] { log->Add("farewell"); });
        EXPECT_TRUE(worker.Post([log] {
            while (!log->open) std::this_thread::sleep_for(1ms);
            log->Add("first");
        }));
        EXPECT_TRUE(worker.Post([log] { log->Add("second"); }));
        EXPECT_FALSE(worker.Refused());
    }
    // The owner went away while the first job was held: it did not wait.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
    EXPECT_TRUE(log->Lines().empty());
    log->open = true;
    ASSERT_TRUE(WaitFor([&] { return log->Lines().size() == 3; }));
    const std::vector<std::string> expected{"first", "second", "farewell"};
    EXPECT_EQ(expected, log->Lines());
}

TEST(Worker, ARefusedThreadIsAResultNotACrash) {
    auto log = std::make_shared<Log>();
    {
        Worker worker(Refuse);
        worker.SetFarewell([log] { log->Add("farewell"); });
        EXPECT_FALSE(worker.Post([log] { log->Add("job"); }));
        EXPECT_TRUE(worker.Refused());
        EXPECT_FALSE(worker.Post([log] { log->Add("job"); }));
    }
    std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(log->Lines().empty());
}

TEST(Worker, ANameLookupWithoutAThreadFindsNothingAndIsDone) {
    NameLookup lookup("127.0.0.1", LookUpName, Refuse);
    EXPECT_TRUE(lookup.Done());
    EXPECT_TRUE(lookup.Addresses().empty());
}

}  // namespace
