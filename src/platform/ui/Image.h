#pragma once

// A picture on the screen that can fill part way: progress bars, the loading bar, upgrade icons and
// level pips.
#include <string>

#include "platform/render/Color.h"
#include "platform/ui/Widget.h"

namespace Engine {

/// An image widget: a sprite by name, tinted by its colour, filled from the left edge to the share
/// `FillAmount()` of its width (1 shows it whole, 0 shows nothing). The sprite shown is the override
/// when one is set, else the image's own sprite; an empty name shows a plain rectangle of the colour.
class Image : public Widget {
public:
    const std::string& Sprite() const { return sprite; }
    void SetSprite(std::string name) { sprite = std::move(name); }
    const std::string& OverrideSprite() const { return overrideSprite; }
    /// An empty name removes the override.
    void SetOverrideSprite(std::string name) { overrideSprite = std::move(name); }
    const std::string& ShownSprite() const { return overrideSprite.empty() ? sprite : overrideSprite; }

    const Color& GetColor() const { return color; }
    void SetColor(const Color& value) { color = value; }

    float FillAmount() const { return fillAmount; }
    /// Kept in 0..1: values outside are clamped, and a value that is not a number (0 ÷ 0) empties it.
    /// A change is told to the context's WidgetWatch.
    void SetFillAmount(float value);

private:
    std::string sprite;
    std::string overrideSprite;
    Color color;
    float fillAmount = 1.0f;
};

}  // namespace Engine
