#pragma once

// The trace: one JSON object per line, each with "frame", "time" and "type" first. Numbers are
// written by {fmt} in their shortest exact form and times with six decimals, so the same run gives
// the same bytes.

#include <ostream>

#include "sim/RunEvent.h"

namespace TheGame::Sim {

class TraceWriter final : public RunSink {
public:
    explicit TraceWriter(std::ostream& out) : out(out) {}
    void Write(const RunEvent& event) override;
    void Finish() override { out.flush(); }

private:
    std::ostream& out;
};

}  // namespace TheGame::Sim
