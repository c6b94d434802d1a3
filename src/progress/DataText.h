#pragma once

// The stored text of a progress record: one compact JSON object with the record's fields in
// order, each observable as {"value":...}. Reading is forgiving: what cannot be read keeps the
// value of a fresh record, and the reader says what that was.

#include <string>
#include <string_view>
#include <vector>

#include "progress/Data.h"

namespace TheGame::Data {

/// Writes and reads the text kept under the preference "DATA".
class DataText {
public:
    /// What reading found. `lost` lists the stored values that did not make it into the record
    /// (text that is not JSON, a member of the wrong type, a member the record does not have);
    /// `missing` names the members that were absent, which lose nothing.
    struct Report {
        /// False when the text is not a JSON object at all: nothing of it is in the record.
        bool readable = true;
        std::vector<std::string> lost;
        std::vector<std::string> missing;

        bool KeptEverything() const { return lost.empty(); }
    };

    /// {"currentPass":0,...,"currentUpgradeIncome":{"value":0}}
    static std::string Write(const Data& data);
    /// Reads `text` into a fresh record `into`; every field that cannot be read keeps its value.
    static Report Read(std::string_view text, Data& into);
};

}  // namespace TheGame::Data
