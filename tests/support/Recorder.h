#pragma once

#include <string>
#include <vector>

namespace TestSupport {

/// Collects the events a test fixture's objects report, in the order they happen.
struct Recorder {
    std::vector<std::string> events;

    void Add(std::string event) { events.push_back(std::move(event)); }
    void Clear() { events.clear(); }
};

}  // namespace TestSupport
