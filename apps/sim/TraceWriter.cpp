/*
 * Turns each run event into one line of JSON on the output stream. Write builds the line in a
 * local string, first frame, time and type, then the event's fields in the order they are held,
 * and sends it out in one piece. Names and strings pass through AppendString, values through
 * AppendValue, which picks the JSON form by the type held. Nothing is kept between events.
 */
#include "sim/TraceWriter.h"

#include <fmt/format.h>

#include <cmath>

namespace TheGame::Sim {

namespace {

void AppendString(std::string& line, std::string_view text) {
    line += '"';
    for (const char c : text) {
        switch (c) {
            case '"':
                line += "\\\"";
                break;
            case '\\':
                line += "\\\\";
                break;
            case '\n':
                line += "\\n";
                break;
            case '\t':
                line += "\\t";
                break;
            case '\r':
                line += "\\r";
                break;
            default:
                // The cast matters where char is signed: the byte 0xC3 of a UTF-8 "é" would count
                // as -61 and be escaped as a control character. Bytes from 0x80 up are copied as
                // they are.
                if (static_cast<unsigned char>(c) < 0x20) {
                    line += fmt::format("\\u{:04x}", static_cast<unsigned>(static_cast<unsigned char>(c)));
                } else {
                    line += c;
                }
        }
    }
    line += '"';
}

// JSON has no infinities or NaNs; a value that is not finite is written as null.
std::string Number(double value) {
    return std::isfinite(value) ? fmt::format("{}", value) : "null";
}
// Widened to double, 0.1f would print as 0.10000000149011612; formatted as a float it stays 0.1.
std::string Number(float value) {
    return std::isfinite(value) ? fmt::format("{}", value) : "null";
}

void AppendValue(std::string& line, const RunEvent::Value& value) {
    std::visit(
        [&](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::int64_t>) {
                line += fmt::format("{}", v);
            } else if constexpr (std::is_same_v<V, bool>) {
                line += v ? "true" : "false";
            } else if constexpr (std::is_same_v<V, float> || std::is_same_v<V, double>) {
                line += Number(v);
            } else if constexpr (std::is_same_v<V, std::string>) {
                AppendString(line, v);
            } else if constexpr (std::is_same_v<V, glm::vec2>) {
                line += fmt::format("[{},{}]", Number(v.x), Number(v.y));
            } else {
                // Takes whatever the branches above do not, so a new alternative without x, y and
                // z fails to compile here.
                line += fmt::format("[{},{},{}]", Number(v.x), Number(v.y), Number(v.z));
            }
        },
        value);
}

}  // namespace

void TraceWriter::Write(const RunEvent& event) {
    std::string line = fmt::format("{{\"frame\":{},\"time\":{:.6f},\"type\":", event.frame, event.time);
    AppendString(line, event.type);
    for (const auto& [name, value] : event.fields) {
        line += ',';
        AppendString(line, name);
        line += ':';
        AppendValue(line, value);
    }
    line += "}\n";
    out << line;
}

}  // namespace TheGame::Sim
