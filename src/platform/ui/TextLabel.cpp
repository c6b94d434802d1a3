/*
 * Stores a label's text and, only when it differs, tells the context's WidgetWatch if there is
 * one.
 */
#include "platform/ui/TextLabel.h"

#include "platform/core/Context.h"
#include "platform/ui/WidgetWatch.h"

namespace Engine {

void TextLabel::SetText(std::string value) {
    if (value == text) {
        return;
    }
    text = std::move(value);
    if (const WidgetWatch* watch = GetContext().FindService<WidgetWatch>()) {
        watch->TellText(*this);
    }
}

}  // namespace Engine
