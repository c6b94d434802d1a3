/*
 * Turns the results of a sweep into one self-contained HTML page and writes it to a file. Write
 * asks Page for the whole text; Page first reduces each set of runs to its SweepStats, then
 * appends the sections in order: totals, charts, purchases and the runs that did not complete. The
 * sections share one index, so that stats[i], the plan's configuration i and the i-th chart of a
 * row belong together. Rows are matched between sets by name, because a set may lack a row that
 * another has. Text from the plan and the runs goes through HtmlEscape on its way into the markup.
 */
#include "sim/SweepReport.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "sim/SvgHistogram.h"

namespace TheGame::Sim {

namespace {

// The style is part of the page because the page's policy blocks style sheets from elsewhere. It
// is joined on as a plain string and must stay out of fmt::format, which would read its braces as
// replacement fields.
constexpr const char* kStyle = R"(
body { font: 14px/1.4 sans-serif; color: #222; margin: 24px; background: #fff; }
h1 { font-size: 22px; margin: 0 0 4px; }
h2 { font-size: 18px; margin: 28px 0 8px; border-bottom: 1px solid #ccc; }
h3 { font-size: 15px; margin: 16px 0 4px; }
.charts { display: flex; flex-wrap: wrap; gap: 18px; }
figure { margin: 0; }
figcaption { font-weight: bold; margin-bottom: 2px; }
svg text { font: 11px sans-serif; fill: #444; }
svg text.mark { font-weight: bold; }
table { border-collapse: collapse; margin: 4px 0; }
th, td { padding: 2px 8px; text-align: right; border-bottom: 1px solid #e4e4e4; }
th:first-child, td:first-child { text-align: left; }
td.what, td.command { text-align: left; }
code { font: 12px monospace; background: #f4f4f4; padding: 1px 4px; }
.note { color: #555; }
)";

std::string SetName(const SweepPlan& plan, std::size_t set) {
    return plan.configs.empty() ? std::string("this sweep") : "configuration " + plan.ConfigOf(set);
}

/// The rows of one kind of every set, in order, by name: a stage some set never reached is a row too.
std::vector<std::string> RowNames(const std::vector<SweepStats>& stats,
                                  std::vector<SweepRow> SweepStats::*rows) {
    // `at` is the place just after the last name matched or inserted, so a new name lands behind
    // its predecessor in its own set. With the sets [A, C] and [A, B, C], A is found and sets `at`
    // to 1, B goes in at 1, and C is found at 2: the result is A, B, C. Each name is listed once.
    std::vector<std::string> names;
    for (const SweepStats& one : stats) {
        std::size_t at = 0;
        for (const SweepRow& row : one.*rows) {
            const auto found = std::find(names.begin(), names.end(), row.name);
            if (found == names.end()) {
                names.insert(names.begin() + static_cast<std::ptrdiff_t>(at), row.name);
                ++at;
            } else {
                at = static_cast<std::size_t>(found - names.begin()) + 1;
            }
        }
    }
    return names;
}

// The pointer leads into `rows` and is good only while that vector stays unchanged. Null means
// that the set has no row of this name, which callers replace with an empty row.
const SweepRow* FindRow(const std::vector<SweepRow>& rows, const std::string& name) {
    for (const SweepRow& row : rows) {
        if (row.name == name) {
            return &row;
        }
    }
    return nullptr;
}

/// A row's numbers as the text table shows them, in a table of one row under its chart.
std::string NumbersTable(const SweepRow& row, std::size_t set, bool withReached) {
    std::string html = "<table class=\"numbers\"><tr>";
    html += withReached ? "<th>reached</th>" : "";
    // These five headings stand over the cells of the loop below, so they have to agree with
    // SweepRow::kPercentiles in number and order.
    html += "<th>min</th><th>p10</th><th>p50</th><th>p90</th><th>max</th></tr>";
    html += fmt::format("<tr data-row=\"{}\" data-set=\"{}\">", HtmlEscape(row.name), set);
    if (withReached) {
        html += "<td>" + row.Reached() + "</td>";
    }
    for (double p : SweepRow::kPercentiles) {
        html += "<td>" + row.Cell(p) + "</td>";
    }
    return html + "</tr></table>";
}

// Each row name takes two passes over the sets: the first gathers the values of all sets to get
// one common scale, the second draws a chart per set on that scale. Charts side by side can
// therefore be compared by eye.
std::string ChartSection(const SweepPlan& plan, const std::vector<SweepStats>& stats,
                         std::vector<SweepRow> SweepStats::*rows, const std::string& title,
                         bool withReached) {
    std::string html = "<h2>" + HtmlEscape(title) + "</h2>\n";
    for (const std::string& name : RowNames(stats, rows)) {
        std::vector<std::vector<double>> values;
        for (const SweepStats& one : stats) {
            const SweepRow* row = FindRow(one.*rows, name);
            // A set without the row adds an empty list instead of being skipped, which keeps
            // values[set] in step with stats[set].
            values.push_back(row != nullptr ? row->values : std::vector<double>{});
        }
        const SvgHistogram::Scale scale = SvgHistogram::ScaleOf(values);
        html += "<h3>" + HtmlEscape(name) + "</h3>\n<div class=\"charts\">\n";
        for (std::size_t set = 0; set < stats.size(); ++set) {
            SweepRow row{name, values[set], stats[set].runs, true};
            if (const SweepRow* found = FindRow(stats[set].*rows, name)) {
                row = *found;
            }
            double marks[3] = {0.0, 0.0, 0.0};
            // The marks are the p10, p50 and p90 of the row. Percentiles are not asked of an empty
            // row, whose marks stay at zero.
            if (!row.values.empty()) {
                marks[0] = row.At(10.0);
                marks[1] = row.At(50.0);
                marks[2] = row.At(90.0);
            }
            html += "<figure>";
            if (stats.size() > 1) {
                html += "<figcaption>" + HtmlEscape(SetName(plan, set)) + "</figcaption>";
            }
            html += SvgHistogram::Draw(row.values, scale, marks, row.seconds ? "s" : "");
            html += NumbersTable(row, set, withReached);
            html += "</figure>\n";
        }
        html += "</div>\n";
    }
    return html;
}

// The rows are collected apart from the heading, because only after the last set is it known
// whether a table is needed at all. Within a set, runs that ended without completing the level
// come first, then those that failed.
std::string UnfinishedSection(const SweepPlan& plan, const std::vector<SweepStats>& stats) {
    std::string html = "<h2>Seeds that did not complete the level</h2>\n";
    bool any = false;
    std::string rows;
    for (std::size_t set = 0; set < stats.size(); ++set) {
        // This is a whole cell, already escaped, or nothing. It depends on the same test as the
        // configuration heading below; if the two differed, the columns would shift.
        const std::string where =
            plan.configs.empty() ? "" : "<td>" + HtmlEscape(plan.ConfigOf(set)) + "</td>";
        for (const SweepUnfinished& run : stats[set].unfinished) {
            rows += fmt::format(
                "<tr><td>{}</td>{}<td class=\"what\">{}</td><td "
                "class=\"command\"><code>{}</code></td></tr>\n",
                run.seed, where, HtmlEscape(run.Describe()), HtmlEscape(plan.CommandFor(set, run.seed)));
            any = true;
        }
        for (const SweepFailure& failure : stats[set].failures) {
            rows += fmt::format(
                "<tr><td>{}</td>{}<td class=\"what\">failed: {}</td><td "
                "class=\"command\"><code>{}</code></td></tr>\n",
                failure.seed, where, HtmlEscape(failure.reason),
                HtmlEscape(plan.CommandFor(set, failure.seed)));
            any = true;
        }
    }
    if (!any) {
        return html + "<p>Every run completed the level.</p>\n";
    }
    html += "<table class=\"unfinished\"><tr><th>seed</th>";
    html += plan.configs.empty() ? "" : "<th>configuration</th>";
    html += "<th>what happened</th><th>played alone by</th></tr>\n" + rows + "</table>\n";
    return html;
}

std::string PurchaseSection(const SweepPlan& plan, const std::vector<SweepStats>& stats) {
    std::string html =
        "<h2>Purchases</h2>\n<p class=\"note\">For each level of each upgrade row: how many runs "
        "bought it, and the game seconds when (p50 of those that did).</p>\n";
    const std::vector<std::string> names = RowNames(stats, &SweepStats::purchases);
    if (names.empty()) {
        return html + "<p>No run bought anything.</p>\n";
    }
    html += "<table class=\"purchases\"><tr><th>row and level</th>";
    // Each set adds two columns, in the order in which the loop over `stats` below fills them.
    for (std::size_t set = 0; set < stats.size(); ++set) {
        const std::string name = stats.size() > 1 ? " (" + HtmlEscape(SetName(plan, set)) + ")" : "";
        html += "<th>bought" + name + "</th><th>p50" + name + "</th>";
    }
    html += "</tr>\n";
    for (const std::string& name : names) {
        html += "<tr><td>" + HtmlEscape(name) + "</td>";
        for (const SweepStats& one : stats) {
            const SweepRow* row = FindRow(one.purchases, name);
            // A set that never bought this row still needs both of its cells, or the cells of
            // later sets would slide under the wrong headings.
            const SweepRow none{name, {}, one.runs, true};
            html += "<td>" + (row ? *row : none).Reached() + "</td><td>" + (row ? *row : none).Cell(50.0) +
                    "</td>";
        }
        html += "</tr>\n";
    }
    html += "</table>\n";
    return html + ChartSection(plan, stats, &SweepStats::purchases, "Game seconds to buy each upgrade", true);
}

}  // namespace

// Both kinds of quote are replaced as well, so the result also fits inside an attribute such as
// data-row. The text is read once and the output is never read again, so the ampersands added here
// are not escaped twice: a<b&c becomes a&lt;b&amp;c. Escaping a string that is already escaped
// would change it.
std::string HtmlEscape(const std::string& text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&#39;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

// `sets` must be in the order of the plan's configurations and, where there are any, no longer
// than their list, since a set is named by its position.
std::string SweepReport::Page(const SweepPlan& plan, const std::vector<SweepSet>& sets) {
    std::vector<SweepStats> stats;
    for (const SweepSet& set : sets) {
        stats.push_back(SweepStats::Of(set, plan.stuckAfter));
    }
    std::string html = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    // Nothing is fetched: no script, no image, no font, no style from elsewhere.
    html +=
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src "
        "'unsafe-inline'\">\n";
    html += "<title>Balance sweep, seeds " + HtmlEscape(plan.seedsText) + "</title>\n<style>" + kStyle +
            "</style>\n</head>\n<body>\n";
    html += "<h1>Balance sweep</h1>\n<p>Seeds " + HtmlEscape(plan.seedsText) + "; " +
            HtmlEscape(plan.player) +
            ". A run ends when its first level is complete, when nothing advanced for " +
            SweepNumber(plan.stuckAfter) + " s of game time (stuck), or when its time is up.</p>\n";
    html +=
        "<table class=\"sets\"><tr><th></th><th>runs</th><th>failed</th><th>not "
        "complete</th><th>stuck</th></tr>\n";
    for (std::size_t set = 0; set < stats.size(); ++set) {
        html += fmt::format("<tr><td>{}</td><td>{}</td><td>{}</td><td>{}</td><td>{}</td></tr>\n",
                            HtmlEscape(SetName(plan, set)), stats[set].runs, stats[set].failures.size(),
                            stats[set].unfinished.size(), stats[set].Stuck());
    }
    html += "</table>\n";
    html += ChartSection(plan, stats, &SweepStats::milestones, "Game seconds to each milestone", true);
    html += ChartSection(plan, stats, &SweepStats::perRun, "Per run", false);
    html += PurchaseSection(plan, stats);
    html += UnfinishedSection(plan, stats);
    return html + "</body>\n</html>\n";
}

bool SweepReport::Write(const SweepPlan& plan, const std::vector<SweepSet>& sets, const std::string& file,
                        std::ostream& err) {
    // Opening empties an existing report before the new page is built, so a failure later on does
    // not leave the old one in place.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << Page(plan, sets);
    out.close();
    // One check is enough for opening, writing and closing, as the stream keeps its failed state.
    // It has to come after close, which flushes what is still buffered: a full disk may show only
    // then.
    if (!out) {
        err << "thegame-sim: " << file << ": the report cannot be written: " << std::strerror(errno) << '\n';
        return false;
    }
    return true;
}

}  // namespace TheGame::Sim
