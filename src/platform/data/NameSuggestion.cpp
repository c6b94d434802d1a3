/*
 * Picks the candidate with the fewest single-character edits from a misspelt name, then accepts it
 * only if that count is small for the name's length. The result is a copy, independent of the
 * candidates' storage.
 */
#include "platform/data/NameSuggestion.h"

#include <algorithm>
#include <cctype>

namespace Engine {

namespace {

// Levenshtein distance, case-insensitive, so that "unitview" finds "UnitView".
std::size_t EditDistance(std::string_view a, std::string_view b) {
    // One row of the distance table is enough: before row i is filled, row[j] holds the distance
    // from the first i - 1 characters of a to the first j of b.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // Keeps the upper-left value, which the write to row[j] would otherwise destroy before the
        // next column needs it.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            // The casts matter because tolower is undefined for negative char values.
            const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                              std::tolower(static_cast<unsigned char>(b[j - 1]));
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0u : 1u)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

}  // namespace

std::string ClosestName(std::string_view misspelt, const std::vector<std::string_view>& candidates) {
    std::string_view best;
    std::size_t bestDistance = 0;
    for (std::string_view candidate : candidates) {
        const std::size_t distance = EditDistance(misspelt, candidate);
        // The strict comparison lets the earlier candidate win a tie.
        if (best.empty() || distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    // Close means a slip of a few keys, not a different word.
    const std::size_t allowed = std::max<std::size_t>(2, misspelt.size() / 3);
    return !best.empty() && bestDistance <= allowed ? std::string(best) : std::string();
}

}  // namespace Engine
