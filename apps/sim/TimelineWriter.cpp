/*
 * Turns records into lines of text as they arrive, in one of two modes. The story prints a record
 * at once if its kind has words for it; the timeline holds a message back in `messages` to count
 * its repeats, so Finish must follow the last Write or that message is lost.
 */
#include "sim/TimelineWriter.h"

#include <fmt/format.h>

namespace TheGame::Sim {

void TimelineWriter::Print(const RecordKind& kind, double time, const std::string& text) {
    if (kind.timed) {
        out << fmt::format("{:9.3f}  {}\n", time, text);
    } else {
        out << text << '\n';
    }
}

void TimelineWriter::FlushMessages() {
    if (!messages) {
        return;
    }
    out << fmt::format(
        "{:9.3f}  {}\n", messages->time,
        messages->count > 1 ? fmt::format("{} (x{})", messages->line, messages->count) : messages->line);
    messages.reset();
}

void TimelineWriter::Write(const RunEvent& event) {
    const RecordKind* kind = FindRecordKind(event.type);
    const RecordFields fields{event};
    if (story) {
        if (kind != nullptr && kind->story != nullptr) {
            if (const std::optional<std::string> line = kind->story(fields, memory)) {
                Print(*kind, event.time, *line);
            }
        }
        return;
    }
    if (kind != nullptr && kind->type == RecordType::Message) {
        const std::string name = fields["name"];
        if (messages && messages->frame == event.frame && messages->name == name) {
            ++messages->count;
            return;
        }
        FlushMessages();
        messages = Repeated{event.frame, event.time, name, kind->timeline(fields).value_or(name), 1};
        return;
    }
    // Leaves before the flush, so a record that prints nothing does not split a run of equal
    // messages: two in one frame with such a record between them still give one line with (x2).
    if (kind != nullptr && kind->timeline == nullptr) {
        return;
    }
    // The message held back came earlier, so it has to be printed before this record.
    FlushMessages();
    if (kind == nullptr) {
        // A record of no known type: its fields as they are.
        std::string text = event.type;
        for (const auto& [name, value] : event.fields) {
            text += fmt::format(" {}={}", name, RecordFields::TextOf(value));
        }
        out << fmt::format("{:9.3f}  {}\n", event.time, text);
        return;
    }
    if (const std::optional<std::string> line = kind->timeline(fields)) {
        Print(*kind, event.time, *line);
    }
}

void TimelineWriter::Finish() {
    FlushMessages();
    out.flush();
}

}  // namespace TheGame::Sim
