/*
 * Stamps each line with the clock's current frame and time, stores it, then passes the stored line
 * to the listener, if one is set.
 */
#include "platform/diagnostics/Log.h"

#include "platform/core/Clock.h"

namespace Engine {

void Log::Write(std::string text) {
    lines.push_back(Line{clock.frame, clock.time, std::move(text)});
    if (listener) {
        listener(lines.back());
    }
}

}  // namespace Engine
