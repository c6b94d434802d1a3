#pragma once

// "Did you mean" hints for misspelt names in data files: scene types and fields, configuration members.

#include <string>
#include <string_view>
#include <vector>

namespace Engine {

/// The candidate closest to `misspelt` (case-insensitive edit distance), or empty when none is close
/// enough to be a slip of the keys.
std::string ClosestName(std::string_view misspelt, const std::vector<std::string_view>& candidates);

}  // namespace Engine
