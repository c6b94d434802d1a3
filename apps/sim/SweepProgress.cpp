/*
 * Keeps one terminal line up to date with a sweep's count, its rate and an estimate of the time
 * left. The constructor draws it for zero runs, Done redraws it as the count grows, and End erases
 * it. The calls share `written` and `shownAt`, which tell whether a line stands and when it was
 * last drawn.
 */
#include "sim/SweepProgress.h"

#include <fmt/format.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string_view>

namespace TheGame::Sim {

SweepProgress::SweepProgress(std::ostream* out, std::size_t total)
    : out(out), total(total), started(Clock::now()), shownAt(started) {
    Done(0);
}

bool SweepProgress::Shown() {
    const char* term = std::getenv("TERM");
    return ::isatty(STDERR_FILENO) == 1 && std::getenv("CI") == nullptr &&
           (term == nullptr || std::string_view(term) != "dumb");
}

void SweepProgress::Done(std::size_t done) {
    if (out == nullptr) {
        return;
    }
    const Clock::time_point now = Clock::now();
    // A skipped call loses nothing, as the next one brings the whole count again.
    if (written && done < total && now - shownAt < std::chrono::milliseconds(100)) {
        return;
    }
    shownAt = now;
    written = true;
    const double seconds = std::chrono::duration<double>(now - started).count();
    std::string line = fmt::format("sweep: {}/{} runs", done, total);
    if (done > 0 && seconds > 0.0) {
        const double rate = static_cast<double>(done) / seconds;
        // `done` must not exceed `total`, as the difference is unsigned. With 50 of 200 runs done
        // after 10 s the rate is 5.0 and 30 s are left. Flooring shows 119.6 s as 1 min 59 s,
        // where rounding the minutes would give 2.
        const double left = static_cast<double>(total - done) / rate;
        line += fmt::format(", {:.1f} runs a second, {} left", rate,
                            left >= 60.0 ? fmt::format("{:.0f} min {:02.0f} s", std::floor(left / 60.0),
                                                       std::fmod(std::floor(left), 60.0))
                                         : fmt::format("{:.0f} s", std::ceil(left)));
    }
    // Back to the line's start, the line, and the rest of the old one cleared.
    *out << '\r' << line << "\x1b[K" << std::flush;
}

void SweepProgress::End() {
    if (out != nullptr && written) {
        *out << "\r\x1b[K" << std::flush;
        written = false;
    }
}

}  // namespace TheGame::Sim
