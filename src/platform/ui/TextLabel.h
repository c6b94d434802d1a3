#pragma once

// A line of text on the screen: the coin balance, the tutor text, an upgrade row's price.
#include <string>

#include "platform/render/Color.h"
#include "platform/ui/Widget.h"

namespace Engine {

/// A text label: its text, drawn centred in its rectangle, in its colour and font size (the height
/// of a line in screen units).
class TextLabel : public Widget {
public:
    const std::string& Text() const { return text; }
    /// A change is told to the context's WidgetWatch.
    void SetText(std::string value);
    const Color& GetColor() const { return color; }
    void SetColor(const Color& value) { color = value; }
    float FontSize() const { return fontSize; }
    /// Sizes below 1 are taken as 1.
    void SetFontSize(float value) { fontSize = value >= 1.0f ? value : 1.0f; }

private:
    std::string text;
    Color color;
    float fontSize = 36.0f;
};

}  // namespace Engine
