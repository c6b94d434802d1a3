#include "sim/Sweep.h"

#include <fmt/format.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <system_error>

#include "platform/core/Context.h"
#include "progress/DataManager.h"

namespace TheGame::Sim {

namespace {

/// The most lines of a failed run's standard error the sweep passes on.
constexpr int kErrorLines = 3;

/// One seed's run, in a child process. What it sends back through `out`: its exit code on the first
/// line, its result on the second, then its first lines of standard error.
[[noreturn]] void PlayOne(const SimOptions& options, const SweepOptions& sweep, std::uint32_t seed, int out,
                          const ExtraTypes& extra) {
    const SweepRun run = PlaySeed(options, sweep, seed, extra);
    std::string message = fmt::format("{}\n{}\n", run.code, run.result.ToLine());
    std::istringstream lines(run.errors);
    std::string line;
    for (int i = 0; i < kErrorLines && std::getline(lines, line); ++i) {
        message += line + '\n';
    }
    for (std::size_t sent = 0; sent < message.size();) {
        const ssize_t n = ::write(out, message.data() + sent, message.size() - sent);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            ::_exit(1);
        }
        sent += static_cast<std::size_t>(n);
    }
    // No destructors of the parent's objects, no flush of its buffers: they are the parent's.
    ::_exit(0);
}

struct Worker {
    pid_t pid = -1;
    int fd = -1;
    std::uint32_t seed = 0;
    std::string received;
};

/// What one worker's message and exit status say: a result, or a failure.
void Collect(const Worker& worker, int status, std::vector<RunSummary::Result>& results,
             std::vector<SweepFailure>& failures, int& refused) {
    SweepFailure failure;
    failure.seed = worker.seed;
    if (WIFSIGNALED(status)) {
        failure.reason =
            fmt::format("the run ended on signal {} ({})", WTERMSIG(status), strsignal(WTERMSIG(status)));
        failures.push_back(std::move(failure));
        return;
    }
    std::istringstream in(worker.received);
    std::string codeLine;
    std::string resultLine;
    std::getline(in, codeLine);
    std::getline(in, resultLine);
    std::string errors;
    for (std::string line; std::getline(in, line);) {
        errors += (errors.empty() ? "" : " / ") + line;
    }
    const std::optional<RunSummary::Result> result = RunSummary::Result::FromLine(resultLine);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !result ||
        (codeLine != "0" && codeLine != "1" && codeLine != "2")) {
        failure.reason = "the worker sent no result";
    } else if (codeLine != "0") {
        failure.reason = fmt::format("exit code {}{}{}", codeLine, errors.empty() ? "" : ": ", errors);
        refused += codeLine == "2" ? 1 : 0;
    } else {
        results.push_back(*result);
        return;
    }
    failures.push_back(std::move(failure));
}

std::string Seconds(double value) {
    return fmt::format("{:.1f}", value);
}

std::string SweepNumber(double value) {
    return value == std::floor(value) ? fmt::format("{:.0f}", value) : fmt::format("{:.1f}", value);
}

/// A row of the table: the values' percentiles, or dashes when there are none.
std::string Row(const std::string& name, const std::string& reached, const std::vector<double>& values,
                std::string (*show)(double)) {
    std::string row = fmt::format("{:<22}{:>9}", name, reached);
    for (double p : {0.0, 10.0, 50.0, 90.0, 100.0}) {
        std::string cell = "-";
        if (!values.empty()) {
            cell = show(p == 0.0 ? *std::min_element(values.begin(), values.end()) : Percentile(values, p));
        }
        row += fmt::format("{:>9}", cell);
    }
    return row + '\n';
}

std::string SeedList(std::vector<std::uint32_t> seeds) {
    std::sort(seeds.begin(), seeds.end());
    std::string list;
    for (std::uint32_t seed : seeds) {
        list += (list.empty() ? "" : " ") + std::to_string(seed);
    }
    return list;
}

}  // namespace

SweepRun PlaySeed(const SimOptions& base, const SweepOptions& sweep, std::uint32_t seed,
                  const ExtraTypes& extra) {
    SweepRun run;
    RunSummary summary(seed);
    std::string pattern = (std::filesystem::temp_directory_path() / "thegame-sweep-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        run.errors = fmt::format("thegame-sim: no temporary data directory: {}\n", std::strerror(errno));
        run.result = summary.Get();
        return run;
    }
    SimOptions options = base;
    options.sweepSeeds.clear();
    options.seed = seed;
    options.dataDir = pattern;
    options.reset = options.startSave.empty();  // a start save is stored afresh in each run's directory
    options.trace.clear();
    options.watch.clear();
    options.printSave = false;
    options.until.clear();
    options.story = false;
    options.autopilot = options.input.empty();
    if (!options.frames && !options.seconds) {
        options.seconds = sweep.defaultSeconds;
    }
    RunHooks hooks;
    hooks.sink = &summary;
    hooks.done = [&summary, &sweep](Engine::Context& context) {
        summary.SetCoins(Data::DataManager::Current(context).currentCoins.Value());
        summary.SetPlayed(context.Time().time);
        return summary.Done() || summary.Get().Stuck(sweep.stuckAfter);
    };
    std::ostringstream runOut;
    std::ostringstream runErr;
    run.code = Run(options, runOut, runErr, extra, hooks);
    run.errors = runErr.str();
    if (run.code == 3 && options.autopilot) {
        summary.GaveUp();  // the autopilot saw nothing move on for its own stuck time
        run.code = 0;
    }
    run.result = summary.Get();
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
    return run;
}

double Percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

void PrintSweepTable(const SimOptions& options, const SweepOptions& sweep,
                     const std::vector<RunSummary::Result>& results,
                     const std::vector<SweepFailure>& failures, std::ostream& out) {
    const std::size_t runs = results.size();
    out << fmt::format("{} runs, {} failed; {}\n", runs, failures.size(),
                       !options.input.empty() ? "scripted input " + options.input
                       : options.pilotStyle == Autopilot::Autopilot::Style::Strong
                           ? std::string("the autopilot plays")
                           : fmt::format("the autopilot plays, in the {} style",
                                         Autopilot::Autopilot::StyleName(options.pilotStyle)));
    out << fmt::format("{:<22}{:>9}{:>9}{:>9}{:>9}{:>9}{:>9}\n", "game seconds to", "reached", "min", "p10",
                       "p50", "p90", "max");
    const auto milestone = [&](const std::string& name, auto pick) {
        std::vector<double> times;
        for (const RunSummary::Result& result : results) {
            if (const std::optional<double> time = pick(result)) {
                times.push_back(*time);
            }
        }
        out << Row(name, fmt::format("{}/{}", times.size(), runs), times, Seconds);
    };
    milestone("first arrest", [](const RunSummary::Result& r) { return r.firstArrest; });
    milestone("end of the tutorial", [](const RunSummary::Result& r) { return r.tutorialEnd; });
    int lastStage = 0;
    for (const RunSummary::Result& result : results) {
        if (!result.stages.empty()) {
            lastStage = std::max(lastStage, result.stages.rbegin()->first);
        }
    }
    for (int stage = 1; stage <= lastStage; ++stage) {
        milestone(fmt::format("stage {}", stage),
                  [stage](const RunSummary::Result& r) -> std::optional<double> {
                      const auto found = r.stages.find(stage);
                      return found != r.stages.end() ? std::optional<double>(found->second) : std::nullopt;
                  });
    }
    milestone("level complete", [](const RunSummary::Result& r) { return r.levelEnd; });

    out << fmt::format("{:<22}{:>9}{:>9}{:>9}{:>9}{:>9}{:>9}\n", "per run", "", "min", "p10", "p50", "p90",
                       "max");
    const auto spread = [&](const std::string& name, auto pick, std::string (*show)(double)) {
        std::vector<double> values;
        for (const RunSummary::Result& result : results) {
            values.push_back(static_cast<double>(pick(result)));
        }
        out << Row(name, "", values, show);
    };
    spread(
        "deaths", [](const RunSummary::Result& r) { return r.deaths; }, SweepNumber);
    spread(
        "coins at the end", [](const RunSummary::Result& r) { return r.coins; }, SweepNumber);
    spread(
        "coins earned", [](const RunSummary::Result& r) { return r.coinsEarned; }, SweepNumber);
    spread(
        "game seconds played", [](const RunSummary::Result& r) { return r.played; }, Seconds);

    std::vector<std::uint32_t> stuck;
    for (const RunSummary::Result& result : results) {
        if (result.Stuck(sweep.stuckAfter)) {
            stuck.push_back(result.seed);
        }
    }
    out << fmt::format(
        "stuck (level not complete; nothing advanced for {} s, or the autopilot gave up): {}{}\n",
        SweepNumber(sweep.stuckAfter), stuck.size(), stuck.empty() ? "" : ": seeds " + SeedList(stuck));
    std::vector<SweepFailure> sorted = failures;
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.seed < b.seed; });
    for (const SweepFailure& failure : sorted) {
        out << fmt::format("failed: seed {}: {}\n", failure.seed, failure.reason);
    }
}

int RunSweep(const SimOptions& options, const SweepOptions& sweep, std::ostream& out, std::ostream& err,
             const ExtraTypes& extra) {
    const unsigned jobs = std::max(1u, options.jobs);
    std::vector<RunSummary::Result> results;
    std::vector<SweepFailure> failures;
    int refused = 0;
    std::vector<Worker> running;
    std::size_t next = 0;
    out.flush();
    err.flush();
    while (next < options.sweepSeeds.size() || !running.empty()) {
        while (running.size() < jobs && next < options.sweepSeeds.size()) {
            const std::uint32_t seed = options.sweepSeeds[next++];
            int pipeEnds[2];
            if (::pipe(pipeEnds) != 0) {
                failures.push_back({seed, fmt::format("no pipe to a worker: {}", std::strerror(errno))});
                continue;
            }
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::close(pipeEnds[0]);
                for (const Worker& other : running) {
                    ::close(other.fd);
                }
                PlayOne(options, sweep, seed, pipeEnds[1], extra);
            }
            ::close(pipeEnds[1]);
            if (pid < 0) {
                ::close(pipeEnds[0]);
                failures.push_back({seed, fmt::format("no worker process: {}", std::strerror(errno))});
                continue;
            }
            running.push_back({pid, pipeEnds[0], seed, {}});
        }
        std::vector<pollfd> watched;
        for (const Worker& worker : running) {
            watched.push_back({worker.fd, POLLIN, 0});
        }
        if (::poll(watched.data(), watched.size(), -1) < 0 && errno != EINTR) {
            err << "thegame-sim: the sweep cannot wait for its workers: " << std::strerror(errno) << '\n';
            return 1;
        }
        for (std::size_t i = watched.size(); i-- > 0;) {
            if (watched[i].revents == 0) {
                continue;
            }
            Worker& worker = running[i];
            char buffer[4096];
            const ssize_t n = ::read(worker.fd, buffer, sizeof buffer);
            if (n > 0) {
                worker.received.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) {
                continue;
            }
            ::close(worker.fd);
            int status = 0;
            while (::waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {
            }
            Collect(worker, status, results, failures, refused);
            running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    std::sort(results.begin(), results.end(), [](const auto& a, const auto& b) { return a.seed < b.seed; });
    for (const SweepFailure& failure : failures) {
        err << fmt::format("thegame-sim: seed {}: {}\n", failure.seed, failure.reason);
    }
    PrintSweepTable(options, sweep, results, failures, out);
    out.flush();
    if (failures.empty()) {
        return 0;
    }
    return refused == static_cast<int>(options.sweepSeeds.size()) ? 2 : 1;
}

}  // namespace TheGame::Sim
