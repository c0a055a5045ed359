/*
 * Keeps a mutex-guarded list of the live ExitStep objects, each adding itself when made and
 * removing itself when destroyed; runAll copies their functions under the lock, then calls them
 * outside it against one shared deadline.
 */
#include "app/exit_steps.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace pricewren {

namespace {

std::mutex stepsMutex;
std::vector<ExitStep*>& steps() {
    static std::vector<ExitStep*> registered;
    return registered;
}

} // namespace

ExitStep::ExitStep(Step step) : step_(std::move(step)) {
    std::lock_guard lock(stepsMutex);
    steps().push_back(this);
}

ExitStep::~ExitStep() {
    std::lock_guard lock(stepsMutex);
    auto& all = steps();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void ExitStep::runAll(std::chrono::milliseconds bound) {
    std::vector<Step> toRun;
    {
        std::lock_guard lock(stepsMutex);
        for (const ExitStep* step : steps()) {
            toRun.push_back(step->step_);
        }
    }
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (const Step& step : toRun) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // With a 500 ms bound and a first step taking 300 ms, the second gets about 200 ms; once
        // the deadline has passed, each later step gets 0.
        step(std::max(left, std::chrono::milliseconds(0)));
    }
}

} // namespace pricewren
