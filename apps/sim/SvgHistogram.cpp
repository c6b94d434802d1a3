/*
 * Turns lists of numbers into bar charts written as SVG text. The scale comes first: it is worked
 * out from all the lists that will stand in one row, and holds both the bin layout and the highest
 * count. Drawing then sorts a list into bins by the same rule the scale used, so a list that took
 * part in the scale cannot have a bar taller than the plot. Nothing is kept between calls but the
 * scale the caller passes on.
 */
#include "sim/SvgHistogram.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace TheGame::Sim {

namespace {

// Margins around the plot: a chart of 360 by 170 leaves 316 by 124 for the bars.
constexpr int kLeft = 34;
constexpr int kRight = 10;
constexpr int kTop = 22;
constexpr int kBottom = 24;
// The spread must stay below this for a bin per whole number: 0 to 39 gives 40 bins, 0 to 40 falls
// back to kBins.
constexpr int kMostWholeBins = 40;
constexpr int kBins = 20;

std::string AxisNumber(double value) {
    return value == std::floor(value) && std::abs(value) < 1e15 ? fmt::format("{:.0f}", value)
                                                                : fmt::format("{:.1f}", value);
}

}  // namespace

// The clamp matters for the greatest value, which lies on the upper edge: with lo 0, width 5 and
// 20 bins, 100 gives bin 20 and is put in bin 19.
int SvgHistogram::BinOf(double value, const Scale& scale) {
    const int bin = static_cast<int>(std::floor((value - scale.lo) / scale.width));
    return std::clamp(bin, 0, scale.bins - 1);
}

SvgHistogram::Scale SvgHistogram::ScaleOf(const std::vector<std::vector<double>>& charts) {
    Scale scale;
    bool any = false;
    double lo = 0.0;
    double hi = 0.0;
    bool whole = true;
    for (const std::vector<double>& values : charts) {
        for (double value : values) {
            // The first value sets both bounds, so the zeros they start with never stretch the
            // scale.
            lo = any ? std::min(lo, value) : value;
            hi = any ? std::max(hi, value) : value;
            any = true;
            whole = whole && value == std::floor(value);
        }
    }
    if (!any) {
        // The default scale has one bin, width 1 and tallest 1, so nothing in Draw divides by
        // zero.
        return scale;
    }
    if (whole && hi - lo < kMostWholeBins) {
        scale.whole = true;
        scale.lo = lo;
        scale.width = 1.0;
        // Both ends have a bin: 3 to 7 makes five.
        scale.bins = static_cast<int>(hi - lo) + 1;
    } else {
        scale.lo = lo;
        scale.bins = kBins;
        // Equal values that are not whole, such as all 2.5, would give width 0 and a division by
        // zero in BinOf.
        scale.width = hi > lo ? (hi - lo) / kBins : 1.0;
    }
    // Each chart is counted by itself: 3 runs in a bin of one chart and 5 in the same bin of
    // another make tallest 5, not 8.
    for (const std::vector<double>& values : charts) {
        std::vector<int> counts(static_cast<std::size_t>(scale.bins), 0);
        for (double value : values) {
            scale.tallest = std::max(scale.tallest, ++counts[static_cast<std::size_t>(BinOf(value, scale))]);
        }
    }
    return scale;
}

std::string SvgHistogram::Draw(const std::vector<double>& values, const Scale& scale,
                               const double (&marks)[3], const std::string& unit) {
    const double plotWidth = kWidth - kLeft - kRight;
    const double plotHeight = kHeight - kTop - kBottom;
    std::string svg = fmt::format(
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="{}" height="{}" viewBox="0 0 {} {}" role="img">)",
        kWidth, kHeight, kWidth, kHeight);
    // In SVG y grows downwards, so the base line has the larger y and a bar starts at axisY minus
    // its height.
    const double axisY = kTop + plotHeight;
    svg += fmt::format(R"(<line x1="{}" y1="{}" x2="{}" y2="{}" stroke="#555"/>)", kLeft, axisY,
                       kLeft + plotWidth, axisY);
    svg += fmt::format(R"(<line x1="{}" y1="{}" x2="{}" y2="{}" stroke="#555"/>)", kLeft, kTop, kLeft, axisY);
    svg += fmt::format(R"(<text x="{}" y="{}" class="tick" text-anchor="end">{}</text>)", kLeft - 4, kTop + 4,
                       scale.tallest);
    svg += fmt::format(R"(<text x="{}" y="{}" class="tick" text-anchor="end">0</text>)", kLeft - 4, axisY);
    // Without values the axes are still drawn at full size, and the marks are not read.
    if (values.empty()) {
        svg +=
            fmt::format(R"(<text x="{}" y="{}" class="none" text-anchor="middle">no run reached it</text>)",
                        kLeft + plotWidth / 2, kTop + plotHeight / 2);
        return svg + "</svg>";
    }
    const double binWidth = plotWidth / scale.bins;
    // A value's place on the axis: whole numbers at the middle of their bin.
    const auto xOf = [&](double value) {
        // With lo 3, a whole 5 sits 2.5 bin widths from the left, the middle of the third bin.
        const double offset = scale.whole ? 0.5 : 0.0;
        return kLeft +
               std::clamp((value - scale.lo) / scale.width + offset, 0.0, double(scale.bins)) * binWidth;
    };
    std::vector<int> counts(static_cast<std::size_t>(scale.bins), 0);
    for (double value : values) {
        ++counts[static_cast<std::size_t>(BinOf(value, scale))];
    }
    for (int bin = 0; bin < scale.bins; ++bin) {
        const int count = counts[static_cast<std::size_t>(bin)];
        if (count == 0) {
            continue;
        }
        // Heights follow the shared tallest, not this chart's own: 5 runs where tallest is 10 fill
        // half the plot.
        const double height = plotHeight * count / scale.tallest;
        const double from = scale.lo + bin * scale.width;
        const std::string range =
            scale.whole ? AxisNumber(from) : AxisNumber(from) + "–" + AxisNumber(from + scale.width);
        svg += fmt::format(
            R"(<rect x="{:.1f}" y="{:.1f}" width="{:.1f}" height="{:.1f}" fill="{}"><title>{}{}: {} run{}</title></rect>)",
            kLeft + bin * binWidth + 1, axisY - height, std::max(binWidth - 2, 1.0), height, kBarColour,
            range, unit.empty() ? "" : " " + unit, count, count == 1 ? "" : "s");
    }
    const char* names[] = {"p10", "p50", "p90"};
    const char* colours[] = {"#d9822b", "#c0392b", "#d9822b"};
    bool raised = false;
    for (int i = 0; i < 3; ++i) {
        const double x = xOf(marks[i]);
        svg += fmt::format(
            R"(<line x1="{:.1f}" y1="{}" x2="{:.1f}" y2="{}" stroke="{}" stroke-width="2"{}><title>{}: {}</title></line>)",
            x, kTop - 2, x, axisY, colours[i], i == 1 ? "" : R"( stroke-dasharray="4 3")", names[i],
            AxisNumber(marks[i]));
        // A label that would overlap the one before goes up a line, or back down.
        const bool crowded = i > 0 && std::abs(x - xOf(marks[i - 1])) < 26;
        raised = crowded && !raised;
        svg += fmt::format(R"(<text x="{:.1f}" y="{}" class="mark" text-anchor="middle" fill="{}">{}</text>)",
                           x, raised ? kTop - 13 : kTop - 4, colours[i], names[i]);
    }
    // For whole numbers the axis ends on the last bin's own number: lo 3 with five bins reads 7,
    // not 8.
    const double hi = scale.lo + scale.width * (scale.whole ? scale.bins - 1 : scale.bins);
    svg += fmt::format(R"(<text x="{}" y="{}" class="tick" text-anchor="start">{}</text>)", kLeft, axisY + 15,
                       AxisNumber(scale.lo));
    svg += fmt::format(R"(<text x="{}" y="{}" class="tick" text-anchor="end">{}{}</text>)", kLeft + plotWidth,
                       axisY + 15, AxisNumber(hi), unit.empty() ? "" : " " + unit);
    return svg + "</svg>";
}

}  // namespace TheGame::Sim
