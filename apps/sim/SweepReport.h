#pragma once

// The balance sweep's report (--report FILE.html): one self-contained HTML page, with no script and
// nothing fetched, for a designer to look at. For each milestone of the first level, the hero's
// deaths and the coins, a histogram over the seeds with the percentiles marked and the table's own
// numbers beneath it, the charts of each configuration side by side; the purchases of each upgrade
// row; the seeds that did not complete the level or whose run failed, each with the command that
// plays it alone. Everything that comes from the command line is escaped.

#include <ostream>
#include <string>
#include <vector>

#include "sim/SweepPlan.h"
#include "sim/SweepStats.h"

namespace TheGame::Sim {

class SweepReport {
public:
    /// The page of `sets` (one per configuration of `plan`).
    static std::string Page(const SweepPlan& plan, const std::vector<SweepSet>& sets);
    /// Writes the page to `file`; false, with a line on `err`, when it cannot be written.
    static bool Write(const SweepPlan& plan, const std::vector<SweepSet>& sets, const std::string& file,
                      std::ostream& err);
};

/// `text` with &, <, >, " and ' written as HTML entities, fit for an element's text or an attribute.
std::string HtmlEscape(const std::string& text);

}  // namespace TheGame::Sim
