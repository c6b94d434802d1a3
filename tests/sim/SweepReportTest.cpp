// The balance report: a page that takes nothing from elsewhere and escapes what it was given, and
// that a real browser (headless Chromium) renders with the charts' bars in it and the very numbers
// of the text table.

#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "sim/SimProgram.h"
#include "sim/SvgHistogram.h"
#include "sim/SweepPlan.h"
#include "sim/SweepReport.h"
#include "sim/SweepShard.h"
#include "support/TempDirectory.h"

namespace {
namespace THEGAME_FILE_ID {

using SimTests::Quoted;
using SimTests::RunSimProgram;
using TestSupport::TempDirectory;
using TheGame::Sim::RunSummary;
using TheGame::Sim::SweepPlan;
using TheGame::Sim::SweepSet;

/// Runs spread over a few minutes of game time; the second configuration's are slower, and each has
/// a few seeds that did not complete the level.
SweepSet MadeUpRuns(int configuration, int seeds) {
    SweepSet set;
    for (int seed = 1; seed <= seeds; ++seed) {
        RunSummary::Result result;
        result.seed = static_cast<std::uint32_t>(seed);
        const double slow = 1.0 + 0.3 * configuration;
        result.firstArrest = slow * (10.0 + (seed * 7 % 11));
        result.tutorialEnd = slow * (50.0 + (seed * 5 % 13));
        result.stages = {{1, *result.tutorialEnd}, {2, slow * (100.0 + (seed * 3 % 17))}};
        result.deaths = seed % 3;
        result.coins = 10 + seed % 5;
        result.coinsEarned = 70 + seed % 9;
        result.purchases[{"POWER", 1}] = slow * 14.0 + seed % 4;
        if (seed % 2 == 0) {
            result.purchases[{"SPEED", 1}] = slow * 30.0 + seed % 6;
        }
        result.played = slow * 150.0 + seed % 10;
        result.lastProgress = result.played;
        if (seed % 9 == configuration) {
            result.stage = 2;  // out of time on the third stage
        } else {
            result.stages[3] = result.played;
            result.levelComplete = result.played - 1.0;
            result.passed = result.played;
        }
        set.results.push_back(result);
    }
    set.failures.push_back({static_cast<std::uint32_t>(seeds + 1), "exit code 1: out of memory"});
    return set;
}

SweepPlan MadeUpPlan(const std::vector<std::string>& configs) {
    SweepPlan plan;
    plan.seedsText = "1-31";
    for (std::uint32_t seed = 1; seed <= 31; ++seed) {
        plan.seeds.push_back(seed);
    }
    plan.configs = configs;
    plan.player = "the autopilot plays";
    plan.command = "thegame-sim --seconds 600 --data-dir \"$(mktemp -d)\" --reset --autopilot";
    return plan;
}

TEST(SweepReport, ThePageFetchesNothingAndEscapesEveryNameItWasGiven) {
    SweepPlan plan = MadeUpPlan({"<script>alert(1)</script>.json", "a&b \"c\" 'd'.json"});
    plan.player = "scripted input <i>.json";
    SweepSet first = MadeUpRuns(0, 4);
    first.failures = {{5, "exit code 2: <b>bad</b> & worse"}};
    const std::string page = TheGame::Sim::SweepReport::Page(plan, {first, MadeUpRuns(1, 4)});
    for (const char* never :
         {"<script", "<i>", "<b>", "a&b", "\"c\"", "'d'", "href=", "src=", "url(", "@import"}) {
        EXPECT_EQ(page.find(never), std::string::npos) << never;
    }
    for (const char* escaped :
         {"&lt;script&gt;alert(1)&lt;/script&gt;.json", "a&amp;b &quot;c&quot; &#39;d&#39;.json",
          "scripted input &lt;i&gt;.json", "exit code 2: &lt;b&gt;bad&lt;/b&gt; &amp; worse",
          "--config &#39;&lt;script&gt;alert(1)&lt;/script&gt;.json&#39; --seed 5"}) {
        EXPECT_NE(page.find(escaped), std::string::npos) << escaped;
    }
    EXPECT_NE(page.find("<svg"), std::string::npos);
    EXPECT_EQ(TheGame::Sim::HtmlEscape("<&>\"'x"), "&lt;&amp;&gt;&quot;&#39;x");
}

/// What a headless Chromium made of a page.
class Browser {
public:
    explicit Browser(const TempDirectory& files) : files(files) {}

    /// The page as the browser parsed it, or its screenshot as a PNG file; false when it failed.
    bool Run(const std::filesystem::path& page, const std::string& what, const std::filesystem::path& out) {
        std::filesystem::create_directories(files.Path() / "profile");
        std::filesystem::create_directories(files.Path() / "home");
        // Nothing but the page: no first-run, sync, update or background connections, a profile and
        // a home of its own (the tester's is never touched); the sandbox needs a user other than root.
        const std::string command =
            "HOME=" + Quoted(files.Path() / "home") +
            " XDG_CONFIG_HOME=" + Quoted(files.Path() / "home/config") +
            " XDG_CACHE_HOME=" + Quoted(files.Path() / "home/cache") +
            std::string(" timeout 120 chromium --headless --disable-gpu --disable-quic --no-first-run ") +
            "--disable-background-networking --disable-component-update --disable-sync --hide-scrollbars " +
            "--user-data-dir=" + Quoted(files.Path() / "profile") +
            (::geteuid() == 0 ? " --no-sandbox" : "") + " --window-size=1000,1400 " + what + " " +
            Quoted("file://" + page.string()) + " >" + Quoted(out) + " 2>" +
            Quoted(files.Path() / "chromium.err");
        const int status = std::system(command.c_str());
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    std::string Errors() const { return TempDirectory::ReadFile(files.Path() / "chromium.err"); }

private:
    const TempDirectory& files;
};

/// The text table's rows of numbers, by configuration and name: their cells.
using Rows = std::map<std::pair<int, std::string>, std::vector<std::string>>;

Rows TableRows(const std::string& table) {
    Rows rows;
    std::istringstream in(table);
    int set = -1;
    bool inTable = false;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("configuration ")) {
            ++set;
        } else if (line.ends_with("     max")) {
            inTable = true;
        } else if (line.starts_with("not complete")) {
            inTable = false;
        } else if (inTable) {
            std::string name = line.substr(0, 22);
            name.erase(name.find_last_not_of(' ') + 1);
            std::istringstream cells(line.substr(22));
            std::vector<std::string>& row = rows[{set, name}];
            for (std::string cell; cells >> cell;) {
                row.push_back(cell);
            }
        }
    }
    return rows;
}

Rows PageRows(const std::string& dom) {
    Rows rows;
    const std::regex row(R"re(<tr data-row="([^"]*)" data-set="(\d+)">((?:<td>[^<]*</td>)+)</tr>)re");
    const std::regex cell(R"(<td>([^<]*)</td>)");
    for (auto found = std::sregex_iterator(dom.begin(), dom.end(), row); found != std::sregex_iterator();
         ++found) {
        std::vector<std::string>& cells = rows[{std::stoi((*found)[2]), (*found)[1]}];
        const std::string within = (*found)[3];
        for (auto c = std::sregex_iterator(within.begin(), within.end(), cell); c != std::sregex_iterator();
             ++c) {
            cells.push_back((*c)[1]);
        }
    }
    return rows;
}

TEST(SweepReport, ABrowserRendersTheChartsSideBySideWithTheNumbersOfTheTextTable) {
    TempDirectory files;
    const SweepPlan plan = MadeUpPlan({"cheap.json", "dear.json"});
    const SweepSet sets[] = {MadeUpRuns(0, 30), MadeUpRuns(1, 30)};
    // One shard of the whole sweep, merged by the program as a designer would.
    std::string shard = TheGame::Sim::SweepShard::Header(plan, {1, 1}) + "\n";
    for (std::size_t set = 0; set < 2; ++set) {
        for (const RunSummary::Result& result : sets[set].results) {
            shard += TheGame::Sim::SweepShard::RunLine(set, result, {}, false) + "\n";
        }
        shard += TheGame::Sim::SweepShard::RunLine(set, std::nullopt, sets[set].failures[0], false) + "\n";
    }
    TempDirectory::WriteFile(files.Path() / "shard.jsonl", shard);
    const std::filesystem::path report = files.Path() / "report.html";
    ASSERT_EQ(
        RunSimProgram("--sweep-merge " + Quoted(files.Path() / "shard.jsonl") + " --report " + Quoted(report),
                      files.Path() / "table", files.Path() / "err"),
        1)  // a run failed
        << TempDirectory::ReadFile(files.Path() / "err");
    const std::string table = TempDirectory::ReadFile(files.Path() / "table");

    Browser browser(files);
    ASSERT_TRUE(browser.Run(report, "--dump-dom", files.Path() / "dom.html")) << browser.Errors();
    const Rows inTable = TableRows(table);
    const Rows onPage = PageRows(TempDirectory::ReadFile(files.Path() / "dom.html"));
    ASSERT_GE(inTable.size(), 2u * 11u) << table;  // milestones, per run and purchases of both
    ASSERT_TRUE(inTable.contains({1, "SPEED 1"})) << table;
    EXPECT_EQ(onPage, inTable);

    const std::filesystem::path shot = files.Path() / "shot.png";
    ASSERT_TRUE(browser.Run(report, "--screenshot=" + Quoted(shot), files.Path() / "screenshot.out"))
        << browser.Errors();
    int width = 0;
    int height = 0;
    int channels = 0;
    const std::unique_ptr<unsigned char, void (*)(void*)> pixels{
        stbi_load(shot.c_str(), &width, &height, &channels, 3), stbi_image_free};
    ASSERT_NE(pixels, nullptr) << "no PNG at " << shot;
    ASSERT_EQ(width, 1000);
    // The bars' own colour, in the left column of charts and in the right one.
    const auto bar = static_cast<unsigned>(
        std::stoul(std::string(TheGame::Sim::SvgHistogram::kBarColour + 1), nullptr, 16));
    int left = 0;
    int right = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = pixels.get() + 3 * (y * width + x);
            if (((unsigned{p[0]} << 16) | (unsigned{p[1]} << 8) | p[2]) == bar) {
                (x < 400 ? left : right)++;
            }
        }
    }
    EXPECT_GT(left, 2000);
    EXPECT_GT(right, 2000);
}

}  // namespace THEGAME_FILE_ID
}  // namespace
