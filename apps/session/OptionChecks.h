#pragma once

// The checks the command lines of thegame-sim and thegame-play share, for flags whose plain reading
// by the library would mislead: numbers it reads as octal or hex, and names that may be empty.

#include <CLI/CLI.hpp>
#include <cstdint>
#include <string>

namespace TheGame::Session {

/// A whole number in [0, max], written in decimal digits only. The library reads "010" as octal
/// and "0x10" as hex, so the text is checked and rewritten without leading zeros first; digits
/// beyond every 64-bit number are refused, not read as 0. `what` says in words what is wanted.
CLI::Validator DecimalIn(std::uint64_t max, std::string what);

/// A number in [min, max]: a NaN, an infinity or a text that is no number is refused with a message
/// that says in words what is wanted.
CLI::Validator NumberIn(double min, double max, std::string what);

/// A path or name that is given must not be empty: an empty --data-dir would silently mean the
/// player's own data directory, an empty --scene the saved level.
CLI::Validator NotEmpty(std::string what);

}  // namespace TheGame::Session
