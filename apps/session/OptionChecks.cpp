/*
 * Builds validators for the command-line library, in which an empty result accepts the text and
 * any other result is the message of refusal.
 */
#include "session/OptionChecks.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <system_error>

namespace TheGame::Session {

CLI::Validator DecimalIn(std::uint64_t max, std::string what) {
    return CLI::Validator(
        [max, what](std::string& text) -> std::string {
            const bool digits = !text.empty() && std::all_of(text.begin(), text.end(),
                                                             [](char c) { return c >= '0' && c <= '9'; });
            std::uint64_t value = 0;
            const char* end = text.data() + text.size();
            // Digits beyond every 64-bit number read to the end but leave the value as it was.
            const std::from_chars_result read = std::from_chars(text.data(), end, value);
            // The digit test refuses signs, spaces and "0x", and the error code catches overflow.
            // With a max of 100, "007" passes and "101" is refused.
            if (!digits || read.ec != std::errc() || read.ptr != end || value > max) {
                return fmt::format("{} is not {}", text, what);
            }
            // The text is taken by reference, so the option goes on to read this rewritten form:
            // "010" becomes "10".
            text = std::to_string(value);
            return {};
        },
        what);
}

CLI::Validator NumberIn(double min, double max, std::string what) {
    return CLI::Validator(
        [min, max, what](std::string& text) -> std::string {
            double value = 0.0;
            // The range test is negated so that a NaN, for which both comparisons are false, is
            // refused.
            if (!CLI::detail::lexical_cast(text, value) || !(value >= min && value <= max)) {
                return fmt::format("{} is not {}", text, what);
            }
            return {};
        },
        what);
}

CLI::Validator NotEmpty(std::string what) {
    return CLI::Validator(
        [what](std::string& text) -> std::string {
            return text.empty() ? "an empty " + what : std::string();
        },
        what);
}

}  // namespace TheGame::Session
