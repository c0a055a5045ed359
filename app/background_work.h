#pragma once
// The program's one way to run work off the window thread and the one way back.
//
// A BackgroundWork is owned by whoever starts work on it. It runs one body at a time on a thread
// of its own; the owner can ask the body to stop (through the std::stop_token the body is
// handed), and destroying the BackgroundWork asks it to stop and waits for it, so no thread
// outlives its owner and no thread is ever left detached.
//
// Results go back with post(): the function runs later on the receiver's thread (the window
// thread for a widget), as a queued call with the receiver as its context, so it is dropped
// when the receiver is gone by then. Nothing waits for the window thread: a body never blocks
// on it, which is what lets the owner wait for the body on that thread when it goes away.

#include <QObject>
#include <atomic>
#include <chrono>
#include <functional>
#include <stop_token>
#include <thread>

namespace pricewren {

// Runs fn on the receiver's thread later, or never when the receiver is destroyed first. The
// caller must make sure the receiver is not destroyed while this call is under way (owning the
// thread that calls it, as BackgroundWork does, is how).
void postTo(QObject* receiver, std::function<void()> fn);

class BackgroundWork {
public:
    // Results go to the receiver's thread; the receiver must outlive this object.
    explicit BackgroundWork(QObject* receiver);
    ~BackgroundWork();
    BackgroundWork(const BackgroundWork&) = delete;
    BackgroundWork& operator=(const BackgroundWork&) = delete;

    using Body = std::function<void(std::stop_token stop)>;
    // Starts body on a new thread. False, and nothing started, while an earlier body runs.
    bool start(Body body);
    // Whether a body is running now.
    bool running() const { return running_.load(); }
    // Asks the running body to stop; it returns as soon as it notices. Does not wait.
    void requestStop();
    // Asks the running body to stop and waits until it has returned.
    void stopAndWait();

    // From the body: runs fn on the receiver's thread (see postTo).
    void post(std::function<void()> fn) const { postTo(receiver_, std::move(fn)); }

    // How many bodies of every BackgroundWork are running now, program-wide (tests, quitting).
    static int runningCount();

    // Quitting: asks the body of every BackgroundWork there is to stop, then waits until each
    // has returned (a body that calls this is not waited for), at most `bound`, and joins their
    // threads. True when none is left running. Quitting happens on the owners' thread: no
    // owner starts or joins its work meanwhile.
    static bool stopAllAndWait(std::chrono::milliseconds bound);

private:
    QObject* receiver_;
    std::jthread thread_;
    std::atomic<bool> running_{false};
};

} // namespace pricewren
