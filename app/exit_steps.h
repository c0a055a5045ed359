#pragma once
// What the program still does on its way out, after its background work has stopped. The
// process ends without destroying its objects, so whatever must be left tidy (a database
// closed, its marker removed) registers a step here for as long as it lives.

#include <chrono>
#include <functional>

namespace pricewren {

class ExitStep {
public:
    // The step gets the time it may take.
    using Step = std::function<void(std::chrono::milliseconds bound)>;
    explicit ExitStep(Step step);
    ~ExitStep();
    ExitStep(const ExitStep&) = delete;
    ExitStep& operator=(const ExitStep&) = delete;

    // Runs every registered step, in the order they were made, each within what is left of
    // `bound`. Called once, by the exit routine, on the thread that ends the program.
    static void runAll(std::chrono::milliseconds bound);

private:
    Step step_;
};

} // namespace pricewren
