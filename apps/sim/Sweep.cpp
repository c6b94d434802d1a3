/*
 * Plays a set of seeds on one or more configurations, each run in a forked child, so that a crash
 * costs one run and not the sweep. The parent checks the configurations, queues the jobs, keeps a
 * limited number of children going and reads each one's text message from its own pipe. The
 * message and the exit status together become a result or a failure, filed under its
 * configuration. A whole sweep ends in a table and perhaps a report; a shard writes a line for
 * each run instead. A single seed can also be played without a fork, by the same code the children
 * use.
 */
#include "sim/Sweep.h"

#include <fmt/format.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <map>
#include <optional>
#include <sstream>
#include <utility>

#include "platform/core/Context.h"
#include "platform/data/JsonDocument.h"
#include "platform/storage/ScratchDirectory.h"
#include "progress/DataManager.h"
#include "session/LevelLoader.h"
#include "sim/SweepProgress.h"
#include "sim/SweepReport.h"
#include "sim/SweepShard.h"
#include "sim/SweepTable.h"

namespace TheGame::Sim {

namespace {

/// The most lines of a failed run's standard error the sweep passes on.
constexpr int kErrorLines = 3;

SweepRun PlaySeedIn(const Engine::ScratchDirectory& data, const SimOptions& base, const SweepOptions& sweep,
                    std::uint32_t seed, const ExtraTypes& extra);

/// One seed's run, in a child process, in the data directory its parent made for it (and removes
/// once the child has ended, however it ended). What it sends back through `out`: its exit code on
/// the first line, its result on the second, then its first lines of standard error.
[[noreturn]] void PlayOne(const SimOptions& options, const SweepOptions& sweep, std::uint32_t seed,
                          const Engine::ScratchDirectory& data, int out, const ExtraTypes& extra) {
    const SweepRun run = PlaySeedIn(data, options, sweep, seed, extra);
    // The result has to be a single line of JSON, because Collect takes the second line as the
    // whole of it.
    std::string message = fmt::format("{}\n{}\n", run.code, run.result.ToJson());
    std::istringstream lines(run.errors);
    std::string line;
    for (int i = 0; i < kErrorLines && std::getline(lines, line); ++i) {
        message += line + '\n';
    }
    // A pipe may take only part of the message, so writing goes on from where it stopped. A write
    // that fails for good exits with 1, which Collect reports as a missing result.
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

/// One run of the sweep: a seed on one configuration.
struct Job {
    // Index of the configuration, used for plan.configs (when there are any) and for the sets in
    // RunSweep.
    std::size_t set = 0;
    std::uint32_t seed = 0;
};

// A child as the parent sees it. The descriptor is the read end of its pipe and has to be closed
// by hand; the directory belongs to this object, so a worker may be dropped only once its child
// has ended.
struct Worker {
    pid_t pid = -1;
    int fd = -1;
    Job job;
    Engine::ScratchDirectory data;
    std::string received;
};

/// What one worker's message and exit status say: a result, or a failure (`refused` when the run
/// refused its input).
struct Collected {
    // Set only for a run that finished with code 0; otherwise the failure holds the reason.
    std::optional<RunSummary::Result> result;
    SweepFailure failure;
    bool refused = false;
};

// Reads the message in the order PlayOne wrote it. A child exits with 0 even when its run failed,
// since the run's own code travels in the first line; any other exit status means that the message
// cannot be relied on. Death by a signal is looked at first, whatever text had arrived.
Collected Collect(const Worker& worker, int status) {
    Collected collected;
    SweepFailure& failure = collected.failure;
    failure.seed = worker.job.seed;
    if (WIFSIGNALED(status)) {
        failure.reason =
            fmt::format("the run ended on signal {} ({})", WTERMSIG(status), strsignal(WTERMSIG(status)));
        return collected;
    }
    std::istringstream in(worker.received);
    std::string codeLine;
    std::string resultLine;
    std::getline(in, codeLine);
    std::getline(in, resultLine);
    std::string errors;
    // Several lines of errors are joined into one: "a" and "b" become "a / b".
    for (std::string line; std::getline(in, line);) {
        errors += (errors.empty() ? "" : " / ") + line;
    }
    const Engine::JsonDocument json = Engine::JsonDocument::Parse(resultLine, "a worker's result");
    std::vector<Engine::JsonError> faults;
    std::optional<RunSummary::Result> result;
    if (json.Ok()) {
        result = RunSummary::Result::FromJson(json.Root(), faults);
    }
    // A child that ended before writing leaves codeLine empty, which matches none of the codes.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !result ||
        (codeLine != "0" && codeLine != "1" && codeLine != "2")) {
        failure.reason = "the worker sent no result";
    } else if (codeLine != "0") {
        failure.reason = fmt::format("exit code {}{}{}", codeLine, errors.empty() ? "" : ": ", errors);
        collected.refused = codeLine == "2";
    } else {
        collected.result = std::move(result);
    }
    return collected;
}

/// Each configuration the sweep plays, loaded once with the assets before any run: a bad one is
/// said once, not by every run.
bool CheckConfigurations(const SimOptions& options, const SweepPlan& plan, std::ostream& err,
                         const ExtraTypes& extra) {
    bool good = true;
    for (std::size_t set = 0; set < plan.Sets(); ++set) {
        Session::LevelLoader loader("thegame-sim", options.assets, err);
        loader.SetConfigFile(plan.configs.empty() ? options.config : plan.configs[set]);
        const std::unique_ptr<Engine::Context> context = loader.MakeContext(0, extra);
        // `good` stands last so that the assets of later configurations are still loaded, and
        // their faults told, after one has failed.
        good = context && loader.LoadAssets(*context) && good;
        if (!context) {
            break;  // the project settings: the same fault for every configuration
        }
    }
    return good;
}

// Plays one seed in the calling process, inside a directory the caller keeps alive. It works on a
// copy of the options, stripped of what belongs to the sweep or to a run's own output, so that Run
// sees one plain run. The summary takes the events as the sink and also answers, after each frame,
// whether to stop.
SweepRun PlaySeedIn(const Engine::ScratchDirectory& data, const SimOptions& base, const SweepOptions& sweep,
                    std::uint32_t seed, const ExtraTypes& extra) {
    SweepRun run;
    RunSummary summary(seed);
    if (!data.Made()) {
        run.errors = fmt::format("thegame-sim: no temporary data directory: {}\n", data.Error());
        run.result = summary.Get();
        return run;
    }
    SimOptions options = base;
    options.sweepSeeds.clear();
    options.sweepText.clear();
    options.sweepConfigs.clear();
    options.report.clear();
    options.shard.reset();
    options.seed = seed;
    options.dataDir = data.Path().string();
    options.reset = options.startSave.empty();  // a start save is stored afresh in each run's directory
    options.trace.clear();
    options.watch.clear();
    options.printSave = false;
    options.until.clear();
    options.story = false;
    // The autopilot plays only when there is no scripted input.
    options.autopilot = options.input.empty();
    // A length given in frames or seconds wins over the sweep's default.
    if (!options.frames && !options.seconds) {
        options.seconds = sweep.defaultSeconds;
    }
    RunHooks hooks;
    hooks.sink = &summary;
    // The figures are stored before the question is answered, so the summary also holds those of
    // the frame that ends the run.
    hooks.done = [&summary, &sweep](Engine::Context& context) {
        summary.SetCoins(Data::DataManager::Current(context).currentCoins.Value());
        summary.SetPlayed(context.Time().time);
        summary.SetStage(Data::DataManager::Current(context).currentStage);
        return summary.Done() || summary.Get().Stuck(sweep.stuckAfter);
    };
    std::ostringstream runOut;
    std::ostringstream runErr;
    run.code = Run(options, runOut, runErr, extra, hooks);
    run.errors = runErr.str();
    // A stuck autopilot is an outcome to be counted, not a failure. Left at 3, the code would be
    // turned down by Collect and the result lost.
    if (run.code == 3 && options.autopilot) {
        summary.GaveUp();  // the autopilot saw nothing move on for its own stuck time
        run.code = 0;
    }
    run.result = summary.Get();
    return run;
}

}  // namespace

SweepRun PlaySeed(const SimOptions& base, const SweepOptions& sweep, std::uint32_t seed,
                  const ExtraTypes& extra) {
    const Engine::ScratchDirectory data("thegame-sweep");
    return PlaySeedIn(data, base, sweep, seed, extra);
}

// Returns 2 for a bad configuration or for a report or output that cannot be written, and 1 when
// waiting fails; otherwise the exit code follows from the counts of failed and refused runs. One
// loop both starts the children and reads their pipes.
int RunSweep(const SimOptions& options, const SweepOptions& sweep, std::ostream& out, std::ostream& err,
             const ExtraTypes& extra, std::ostream* progressOut) {
    const SweepPlan plan = SweepPlan::Of(options, sweep);
    if (!CheckConfigurations(options, plan, err, extra)) {
        return 2;
    }
    std::vector<Job> queue;
    // All configurations of a seed come before the next seed: with two of them, index 5 is
    // configuration 1 of the third seed. Shards pick by this same index, so they fit together only
    // when made from the same plan.
    for (std::size_t index = 0; index < plan.seeds.size() * plan.Sets(); ++index) {
        if (!options.shard || SweepShard::Plays(*options.shard, index)) {
            queue.push_back({index % plan.Sets(), plan.seeds[index / plan.Sets()]});
        }
    }
    // With 0 allowed, no worker would start and the queue would never empty.
    const unsigned jobs = std::max(1u, options.jobs);
    std::vector<SweepSet> sets(plan.Sets());
    int failed = 0;
    int refused = 0;
    std::vector<Worker> running;
    std::size_t next = 0;
    std::size_t done = 0;
    if (options.shard) {
        out << SweepShard::Header(plan, *options.shard) << '\n';
    }
    // Text still buffered at a fork would be copied into the child along with the rest of memory.
    out.flush();
    err.flush();
    SweepProgress progress(progressOut, queue.size());
    // Every job ends here once, also one that could not be started, which keeps the progress count
    // right. Results are added in the order the runs end, which need not be the order of the
    // queue.
    const auto finished = [&](const Job& job, const Collected& collected) {
        ++done;
        if (collected.result) {
            sets[job.set].results.push_back(*collected.result);
        } else {
            sets[job.set].failures.push_back(collected.failure);
            ++failed;
            refused += collected.refused ? 1 : 0;
        }
        if (options.shard) {
            out << SweepShard::RunLine(job.set, collected.result, collected.failure, collected.refused)
                << '\n';
            // Lines of finished runs are out even if the shard is stopped midway.
            out.flush();
        }
        progress.Done(done);
    };
    while (next < queue.size() || !running.empty()) {
        while (running.size() < jobs && next < queue.size()) {
            const Job job = queue[next++];
            SimOptions played = options;
            if (!plan.configs.empty()) {
                played.config = plan.configs[job.set];
            }
            // Made before the fork, so that the parent owns it; when the pipe or the fork fails,
            // it goes at the `continue`.
            Engine::ScratchDirectory data("thegame-sweep");
            int pipeEnds[2];
            if (::pipe(pipeEnds) != 0) {
                finished(job, {std::nullopt,
                               {job.seed, fmt::format("no pipe to a worker: {}", std::strerror(errno))}});
                continue;
            }
            // Each side then closes the end it does not use. The parent has to close its write
            // end: while that is open, read never reports the end of the message, which is how the
            // loop learns that a child is done.
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::close(pipeEnds[0]);
                // The child inherits the read ends of the other workers and would hold those pipes
                // open after the parent has closed them.
                for (const Worker& other : running) {
                    ::close(other.fd);
                }
                // Does not return, so the child never runs the parent's code below.
                PlayOne(played, sweep, job.seed, data, pipeEnds[1], extra);
            }
            ::close(pipeEnds[1]);
            if (pid < 0) {
                ::close(pipeEnds[0]);
                finished(job, {std::nullopt,
                               {job.seed, fmt::format("no worker process: {}", std::strerror(errno))}});
                continue;
            }
            running.push_back({pid, pipeEnds[0], job, std::move(data), {}});
        }
        // Built afresh in the order of `running`, so that one index serves both lists.
        std::vector<pollfd> watched;
        for (const Worker& worker : running) {
            watched.push_back({worker.fd, POLLIN, 0});
        }
        // An interrupted wait is no fault: revents starts at 0, so the pass below finds nothing to
        // do and the loop waits again.
        if (::poll(watched.data(), watched.size(), -1) < 0 && errno != EINTR) {
            progress.End();
            err << "thegame-sim: the sweep cannot wait for its workers: " << std::strerror(errno) << '\n';
            return 1;
        }
        // Goes backwards because a finished worker is erased: taking out index 2 moves index 3
        // down to 2, and that one has been handled already.
        for (std::size_t i = watched.size(); i-- > 0;) {
            if (watched[i].revents == 0) {
                continue;
            }
            Worker& worker = running[i];
            char buffer[4096];
            // One read a turn; what is left over wakes the next poll. Reading while the children
            // run also keeps a long message from blocking on a full pipe.
            const ssize_t n = ::read(worker.fd, buffer, sizeof buffer);
            if (n > 0) {
                worker.received.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) {
                continue;
            }
            ::close(worker.fd);
            // Reached at the end of the message or on a read fault. The child is waited for before
            // the erase below lets go of its directory, and `worker` must not be used after that
            // erase.
            int status = 0;
            while (::waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {
            }
            finished(worker.job, Collect(worker, status));
            running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    progress.End();
    for (std::size_t set = 0; set < sets.size(); ++set) {
        // Failures are told only after the progress display has ended, one configuration after
        // another.
        for (const SweepFailure& failure : SweepStats::Of(sets[set], plan.stuckAfter).failures) {
            const std::string config = plan.ConfigOf(set);
            err << fmt::format("thegame-sim: seed {}{}: {}\n", failure.seed,
                               config.empty() ? "" : " (configuration " + config + ")", failure.reason);
        }
    }
    // A shard has already written its lines as its runs ended.
    if (!options.shard) {
        PrintSweepTable(plan, sets, out);
        if (!options.report.empty() && !SweepReport::Write(plan, sets, options.report, err)) {
            return 2;
        }
    }
    out.flush();
    // Looked at after the flush, since a failed write of buffered text may show only then.
    if (!out) {
        err << "thegame-sim: the output cannot be written\n";
        return 2;
    }
    return SweepShard::ExitCode(failed, refused, queue.size());
}

}  // namespace TheGame::Sim
