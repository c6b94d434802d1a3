#pragma once

// One histogram of the balance report as inline SVG: how many runs fell in each bin of a value (game
// seconds, deaths, coins), with the 10th, 50th and 90th percentiles marked. Charts set side by side
// share one scale, so that two configurations can be compared at a glance.

#include <string>
#include <vector>

namespace TheGame::Sim {

class SvgHistogram {
public:
    /// The bins and the heights shared by the charts of one row.
    struct Scale {
        double lo = 0.0;
        double width = 1.0;  // of a bin
        int bins = 1;
        int tallest = 1;     // runs in the fullest bin of any chart
        bool whole = false;  // whole numbers, a bin each
    };
    /// The scale of charts of these values: a bin per whole number when all are whole and few, else
    /// twenty bins from the least to the greatest.
    static Scale ScaleOf(const std::vector<std::vector<double>>& charts);

    /// The chart of `values` on `scale`, each percentile's value given (p10, p50, p90); `unit` follows
    /// the axis' numbers ("s", or empty).
    static std::string Draw(const std::vector<double>& values, const Scale& scale, const double (&marks)[3],
                            const std::string& unit);

    static constexpr int kWidth = 360;
    static constexpr int kHeight = 170;
    /// The bars' colour, which the report's test looks for in a screenshot.
    static constexpr const char* kBarColour = "#3b6fd4";

private:
    static int BinOf(double value, const Scale& scale);
};

}  // namespace TheGame::Sim
