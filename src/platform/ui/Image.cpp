/*
 * Stores the fill share and, only when it changes, tells the context's WidgetWatch if there is
 * one.
 */
#include "platform/ui/Image.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Context.h"
#include "platform/ui/WidgetWatch.h"

namespace Engine {

void Image::SetFillAmount(float value) {
    // std::clamp would let NaN through, and NaN never equals itself, so the check below would
    // always see a change.
    const float next = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    if (next == fillAmount) {
        return;
    }
    fillAmount = next;
    if (const WidgetWatch* watch = GetContext().FindService<WidgetWatch>()) {
        watch->TellFill(*this);
    }
}

}  // namespace Engine
