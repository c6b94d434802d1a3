#pragma once

// The balance sweep's progress on a terminal: runs done of all, runs a second and the time left, on
// one line of standard error rewritten in place. Piped or in CI the sweep shows none (the caller
// passes no stream).

#include <chrono>
#include <cstddef>
#include <ostream>

namespace TheGame::Sim {

class SweepProgress {
public:
    /// Shows the progress of `total` runs on `out`; no stream shows nothing.
    SweepProgress(std::ostream* out, std::size_t total);
    /// `done` runs have finished. The line is rewritten at most ten times a second, and for the last.
    void Done(std::size_t done);
    /// Clears the line, so that what follows starts on a clean one.
    void End();

    /// Whether standard error is a terminal that a line may be rewritten on, outside CI.
    static bool Shown();

private:
    using Clock = std::chrono::steady_clock;

    std::ostream* out;
    std::size_t total;
    Clock::time_point started;
    Clock::time_point shownAt;
    bool written = false;
};

}  // namespace TheGame::Sim
